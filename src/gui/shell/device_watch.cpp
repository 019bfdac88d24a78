#include "gui/shell/device_watch.h"

#include <system_error>

namespace brenvo::gui {

DeviceWatch::DeviceWatch(const std::filesystem::path& device_dir, QObject* parent) : QObject(parent) {
  std::error_code ignored;
  std::filesystem::create_directories(device_dir, ignored);
  watcher_.addPath(QString::fromStdString(device_dir.string()));
  settle_.setSingleShot(true);
  settle_.setInterval(100);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, &settle_, qOverload<>(&QTimer::start));
  connect(&settle_, &QTimer::timeout, this, &DeviceWatch::DevicesChanged);
}

}  // namespace brenvo::gui
