// Programmer arrival and removal: USB programmers come and go through
// libusb's hot-plug events, emulated ones as sockets in the device directory.
// The core's watches report only programmer interfaces (a USB stick, a plain
// file, a folder or a hidden name is never one); this object hands their
// events to the user-interface thread.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "core/link/transport.h"

namespace brenvo::gui {

class DeviceWatch final : public QObject {
  Q_OBJECT

 public:
  explicit DeviceWatch(const std::filesystem::path& device_dir, QObject* parent = nullptr);
  ~DeviceWatch() override;

 Q_SIGNALS:
  // One signal per burst of programmer events: an unplug followed by a plug
  // within the settling time re-opens the slots once.
  void DevicesChanged();

 private:
  void TakeEvents();

  std::unique_ptr<brenvo::DeviceWatch> watch_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer settle_;
};

}  // namespace brenvo::gui
