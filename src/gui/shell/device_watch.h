// Programmer arrival and removal: the programmers appear and disappear as
// sockets in the device directory, so a change of that directory is a device
// event. The watch reports it on the user-interface thread.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <filesystem>

namespace brenvo::gui {

class DeviceWatch final : public QObject {
  Q_OBJECT

 public:
  explicit DeviceWatch(const std::filesystem::path& device_dir, QObject* parent = nullptr);

 Q_SIGNALS:
  // One signal per burst of changes: an unplug followed by a plug within
  // the settling time re-opens the slots once.
  void DevicesChanged();

 private:
  QFileSystemWatcher watcher_;
  QTimer settle_;
};

}  // namespace brenvo::gui
