#include "gui/shell/device_watch.h"

#include <system_error>

#include "core/common/paths.h"
#include "core/link/usb_transport.h"

namespace brenvo::gui {

DeviceWatch::DeviceWatch(const std::filesystem::path& device_dir, QObject* parent) : QObject(parent) {
  std::error_code ignored;
  std::filesystem::create_directories(device_dir, ignored);
  settle_.setSingleShot(true);
  settle_.setInterval(100);
  connect(&settle_, &QTimer::timeout, this, &DeviceWatch::DevicesChanged);
  // USB programmers (libusb's hot-plug thread) and the emulator's sockets:
  // both reach the window as the same event.
  watch_ = MakeProgrammerTransport(ApplicationDir(), MakeSocketTransport(device_dir.string()))->Watch();
  if (!watch_) return;  // the platform refused the watch: the slots follow no events
  notifier_ = new QSocketNotifier(watch_->fd(), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &DeviceWatch::TakeEvents);
}

DeviceWatch::~DeviceWatch() {
  // The notifier goes before the descriptor it watches.
  delete notifier_;
}

void DeviceWatch::TakeEvents() {
  if (!watch_->TakeEvents().empty()) settle_.start();
}

}  // namespace brenvo::gui
