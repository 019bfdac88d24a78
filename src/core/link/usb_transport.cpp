#include "core/link/usb_transport.h"

#include <libusb.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace brenvo {

namespace {

int ErrnoOf(int libusb_error) {
  switch (libusb_error) {
    case LIBUSB_ERROR_IO:
      return EIO;
    case LIBUSB_ERROR_INVALID_PARAM:
      return EINVAL;
    case LIBUSB_ERROR_ACCESS:
      return EACCES;
    case LIBUSB_ERROR_NO_DEVICE:
      return ENODEV;
    case LIBUSB_ERROR_NOT_FOUND:
      return ENOENT;
    case LIBUSB_ERROR_BUSY:
      return EBUSY;
    case LIBUSB_ERROR_TIMEOUT:
      return ETIMEDOUT;
    case LIBUSB_ERROR_OVERFLOW:
      return EOVERFLOW;
    case LIBUSB_ERROR_PIPE:
      return EPIPE;
    case LIBUSB_ERROR_INTERRUPTED:
      return EINTR;
    case LIBUSB_ERROR_NO_MEM:
      return ENOMEM;
    case LIBUSB_ERROR_NOT_SUPPORTED:
      return ENOTSUP;
    default:
      return EIO;
  }
}

int ErrnoOfStatus(libusb_transfer_status status) {
  switch (status) {
    case LIBUSB_TRANSFER_TIMED_OUT:
      return ETIMEDOUT;
    case LIBUSB_TRANSFER_NO_DEVICE:
      return ENODEV;
    case LIBUSB_TRANSFER_STALL:
      return EPIPE;
    case LIBUSB_TRANSFER_OVERFLOW:
      return EOVERFLOW;
    case LIBUSB_TRANSFER_CANCELLED:
      return ECANCELED;
    default:
      return EIO;
  }
}

bool Matches(const std::vector<UsbId>& ids, libusb_device* device) {
  libusb_device_descriptor d{};
  if (libusb_get_device_descriptor(device, &d) != 0) return false;
  return std::find(ids.begin(), ids.end(), UsbId{d.idVendor, d.idProduct}) != ids.end();
}

// Bus, then the port chain: the order in which the slots are filled.
using BusPosition = std::vector<std::uint8_t>;

BusPosition PositionOf(libusb_device* device) {
  BusPosition pos{libusb_get_bus_number(device)};
  std::uint8_t ports[8];
  const int n = libusb_get_port_numbers(device, ports, sizeof ports);
  if (n > 0) {
    pos.insert(pos.end(), ports, ports + n);
  } else {
    // No port chain known: the address keeps devices apart on one bus.
    pos.push_back(0);
    pos.push_back(libusb_get_device_address(device));
  }
  return pos;
}

std::string PathOf(libusb_device* device) {
  const BusPosition pos = PositionOf(device);
  std::string path = kUsbPathPrefix + std::to_string(pos[0]);
  if (pos.size() == 3 && pos[1] == 0) return path + "@" + std::to_string(pos[2]);
  for (std::size_t i = 1; i < pos.size(); ++i) path += (i == 1 ? "-" : ".") + std::to_string(pos[i]);
  return path;
}

// One libusb context, shared by the transport and its watches.
struct UsbContext {
  libusb_context* ctx = nullptr;
  UsbContext() {
    if (libusb_init(&ctx) != 0) ctx = nullptr;
  }
  ~UsbContext() {
    if (ctx != nullptr) libusb_exit(ctx);
  }
  UsbContext(const UsbContext&) = delete;
  UsbContext& operator=(const UsbContext&) = delete;
};

void LIBUSB_CALL MarkDone(libusb_transfer* transfer) { *static_cast<int*>(transfer->user_data) = 1; }

// One synchronous bulk transfer. The zero-length packet flag only matters
// for OUT transfers. Returns the bytes moved or -1 with `error`.
int BulkTransfer(libusb_context* ctx, libusb_device_handle* handle, std::uint8_t endpoint, std::uint8_t* data,
                 std::size_t length, unsigned timeout_ms, bool zero_packet, int& error) {
  libusb_transfer* transfer = libusb_alloc_transfer(0);
  if (transfer == nullptr) {
    error = ENOMEM;
    return -1;
  }
  int done = 0;
  libusb_fill_bulk_transfer(transfer, handle, endpoint, data, static_cast<int>(length), MarkDone, &done,
                            timeout_ms);
  if (zero_packet) transfer->flags = LIBUSB_TRANSFER_ADD_ZERO_PACKET;
  if (const int r = libusb_submit_transfer(transfer); r != 0) {
    libusb_free_transfer(transfer);
    error = ErrnoOf(r);
    return -1;
  }
  while (done == 0) {
    const int r = libusb_handle_events_completed(ctx, &done);
    if (r < 0 && r != LIBUSB_ERROR_INTERRUPTED) {
      // Event handling itself broke: take the transfer back before its
      // buffer goes away, then wait for the cancellation to complete.
      libusb_cancel_transfer(transfer);
      while (done == 0) {
        if (libusb_handle_events_completed(ctx, &done) < 0) break;
      }
      if (done == 0) {
        // Not even the cancellation can be seen: leak the transfer rather
        // than free what libusb may still write into.
        error = ErrnoOf(r);
        return -1;
      }
    }
  }
  const libusb_transfer_status status = transfer->status;
  const int moved = transfer->actual_length;
  libusb_free_transfer(transfer);
  if (status == LIBUSB_TRANSFER_COMPLETED) return moved;
  // A time-out after part of a reply came still hands over what came, as a
  // driver's read does; nothing at all is the time-out.
  if (status == LIBUSB_TRANSFER_TIMED_OUT && moved > 0 && endpoint == kUsbEndpointIn) return moved;
  error = ErrnoOfStatus(status);
  return -1;
}

class UsbWatch final : public DeviceWatch {
 public:
  UsbWatch(std::shared_ptr<UsbContext> context, std::vector<UsbId> ids)
      : context_(std::move(context)), ids_(std::move(ids)) {}

  bool Start() {
    fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd_ < 0) return false;
    const int r = libusb_hotplug_register_callback(
        context_->ctx,
        static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED |
                                          LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
        static_cast<libusb_hotplug_flag>(0), LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
        LIBUSB_HOTPLUG_MATCH_ANY, &UsbWatch::OnHotplug, this, &callback_);
    if (r != LIBUSB_SUCCESS) return false;
    registered_ = true;
    // libusb runs hot-plug callbacks only while someone handles its events;
    // this thread does so for as long as the watch lives.
    thread_ = std::thread([this] {
      while (stop_.load() == 0) {
        timeval tv{0, 200000};
        int completed = 0;
        libusb_handle_events_timeout_completed(context_->ctx, &tv, &completed);
      }
    });
    return true;
  }

  ~UsbWatch() override {
    // Our thread first (it may be inside a callback), then the callback, and
    // only then the descriptor a callback writes to.
    stop_.store(1);
    libusb_interrupt_event_handler(context_->ctx);
    if (thread_.joinable()) thread_.join();
    if (registered_) libusb_hotplug_deregister_callback(context_->ctx, callback_);
    if (fd_ >= 0) ::close(fd_);
  }

  int fd() const override { return fd_; }

  std::vector<DeviceEvent> TakeEvents() override {
    std::uint64_t count = 0;
    while (::read(fd_, &count, sizeof count) > 0) {
    }
    std::lock_guard lock(mutex_);
    std::vector<DeviceEvent> events;
    events.swap(pending_);
    return events;
  }

 private:
  // Called from whichever thread handles libusb's events (ours, or one
  // waiting for a transfer): only queues the event.
  static int LIBUSB_CALL OnHotplug(libusb_context*, libusb_device* device, libusb_hotplug_event event,
                                   void* self_ptr) {
    auto* self = static_cast<UsbWatch*>(self_ptr);
    if (!Matches(self->ids_, device)) return 0;  // a USB stick is no programmer
    DeviceEvent e;
    e.kind = event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED ? DeviceEvent::Kind::kArrival
                                                          : DeviceEvent::Kind::kRemoval;
    e.name = PathOf(device);
    {
      std::lock_guard lock(self->mutex_);
      self->pending_.push_back(std::move(e));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(self->fd_, &one, sizeof one);
    return 0;
  }

  std::shared_ptr<UsbContext> context_;
  std::vector<UsbId> ids_;
  int fd_ = -1;
  libusb_hotplug_callback_handle callback_{};
  bool registered_ = false;
  std::atomic<int> stop_{0};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<DeviceEvent> pending_;  // guarded by mutex_
};

class UsbTransport final : public Transport {
 public:
  explicit UsbTransport(std::vector<UsbId> ids)
      : context_(std::make_shared<UsbContext>()), ids_(std::move(ids)) {}

  ~UsbTransport() override {
    for (auto& [handle, device] : open_) Release(device);
  }

  int Enumerate(std::vector<std::string>& paths, std::size_t limit) override {
    paths.clear();
    if (context_->ctx == nullptr) return kEnumOk;  // no USB here: simply no programmer
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(context_->ctx, &list);
    if (n < 0) return kEnumNoDeviceSet;
    std::vector<std::pair<BusPosition, std::string>> found;
    for (ssize_t i = 0; i < n; ++i) {
      if (Matches(ids_, list[i])) found.emplace_back(PositionOf(list[i]), PathOf(list[i]));
    }
    libusb_free_device_list(list, 1);
    std::sort(found.begin(), found.end());
    for (auto& [pos, path] : found) {
      if (paths.size() >= limit) break;
      paths.push_back(std::move(path));
    }
    return kEnumOk;
  }

  int Open(const std::string& path, int& error) override {
    error = 0;
    if (context_->ctx == nullptr) {
      error = ENODEV;
      return -1;
    }
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(context_->ctx, &list);
    if (n < 0) {
      error = ErrnoOf(static_cast<int>(n));
      return -1;
    }
    libusb_device_handle* handle = nullptr;
    int r = LIBUSB_ERROR_NO_DEVICE;
    for (ssize_t i = 0; i < n; ++i) {
      if (Matches(ids_, list[i]) && PathOf(list[i]) == path) {
        r = libusb_open(list[i], &handle);
        break;
      }
    }
    libusb_free_device_list(list, 1);
    if (r != 0) {
      error = ErrnoOf(r);
      return -1;
    }
    // A kernel driver bound to the interface is set aside while we hold it
    // (not supported everywhere, which is no error).
    libusb_set_auto_detach_kernel_driver(handle, 1);
    // Claiming is what keeps a second program off the programmer: it gets
    // EBUSY, "in use", as with the sockets' lock.
    if (r = libusb_claim_interface(handle, kUsbInterface); r != 0) {
      libusb_close(handle);
      error = ErrnoOf(r);
      return -1;
    }
    std::lock_guard lock(mutex_);
    const int id = next_handle_;
    next_handle_ = next_handle_ == INT_MAX ? 0 : next_handle_ + 1;
    open_[id] = handle;
    return id;
  }

  void Close(int handle) override {
    libusb_device_handle* device = nullptr;
    {
      std::lock_guard lock(mutex_);
      auto it = open_.find(handle);
      if (it == open_.end()) return;
      device = it->second;
      open_.erase(it);
    }
    Release(device);
  }

  bool Write(int handle, std::span<const std::uint8_t> block, int& error) override {
    libusb_device_handle* device = Find(handle, error);
    if (device == nullptr) return false;
    // libusb wants a writable buffer even for OUT; the block is only read.
    std::vector<std::uint8_t> copy(block.begin(), block.end());
    const int n = BulkTransfer(context_->ctx, device, kUsbEndpointOut, copy.data(), copy.size(),
                               kReplyTimeoutMs, true, error);
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) != block.size()) {
      error = EIO;
      return false;
    }
    return true;
  }

  int Read(int handle, std::span<std::uint8_t> buffer, std::uint32_t timeout_ms, int& error) override {
    libusb_device_handle* device = Find(handle, error);
    if (device == nullptr) return -1;
    // libusb reads a time-out of 0 as "wait for ever"; ours means "only what
    // is there already".
    const unsigned wait = timeout_ms == 0 ? 1u : timeout_ms;
    return BulkTransfer(context_->ctx, device, kUsbEndpointIn, buffer.data(), buffer.size(), wait, false,
                        error);
  }

  std::unique_ptr<DeviceWatch> Watch() override {
    if (context_->ctx == nullptr || libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) == 0) return nullptr;
    auto watch = std::make_unique<UsbWatch>(context_, ids_);
    if (!watch->Start()) return nullptr;
    return watch;
  }

 private:
  // Bulk OUT and IN and the handle never outlive each other: the slot locks
  // keep a Close() from running while an exchange uses the handle.
  static constexpr unsigned kReplyTimeoutMs = 5000;

  libusb_device_handle* Find(int handle, int& error) {
    std::lock_guard lock(mutex_);
    auto it = open_.find(handle);
    if (it == open_.end()) {
      error = EBADF;
      return nullptr;
    }
    return it->second;
  }

  static void Release(libusb_device_handle* device) {
    libusb_release_interface(device, kUsbInterface);  // fails harmlessly once unplugged
    libusb_close(device);
  }

  std::shared_ptr<UsbContext> context_;
  std::vector<UsbId> ids_;
  std::mutex mutex_;
  std::map<int, libusb_device_handle*> open_;  // guarded by mutex_
  int next_handle_ = 0;                        // guarded by mutex_
};

// Reports the events of two watches through one descriptor: an epoll set
// over both becomes readable when either has something.
class JoinedWatch final : public DeviceWatch {
 public:
  JoinedWatch(std::unique_ptr<DeviceWatch> a, std::unique_ptr<DeviceWatch> b, int epoll_fd)
      : a_(std::move(a)), b_(std::move(b)), fd_(epoll_fd) {}
  ~JoinedWatch() override { ::close(fd_); }
  int fd() const override { return fd_; }
  std::vector<DeviceEvent> TakeEvents() override {
    std::vector<DeviceEvent> events = a_->TakeEvents();
    for (auto& e : b_->TakeEvents()) events.push_back(std::move(e));
    return events;
  }

 private:
  std::unique_ptr<DeviceWatch> a_, b_;
  int fd_;
};

class JoinedTransport final : public Transport {
 public:
  JoinedTransport(std::shared_ptr<Transport> first, std::shared_ptr<Transport> second)
      : parts_{std::move(first), std::move(second)} {}

  int Enumerate(std::vector<std::string>& paths, std::size_t limit) override {
    paths.clear();
    int status = kEnumOk;
    for (auto& part : parts_) {
      if (paths.size() >= limit) break;
      std::vector<std::string> found;
      const int s = part->Enumerate(found, limit - paths.size());
      // One failing backend does not hide the other's programmers.
      if (s != kEnumOk && status == kEnumOk) status = s;
      std::lock_guard lock(mutex_);
      for (auto& p : found) {
        origin_[p] = static_cast<int>(&part - parts_);
        paths.push_back(std::move(p));
      }
    }
    return paths.empty() ? status : kEnumOk;
  }

  int Open(const std::string& path, int& error) override {
    int part = 1;
    {
      std::lock_guard lock(mutex_);
      if (auto it = origin_.find(path); it != origin_.end()) part = it->second;
    }
    const int inner = parts_[part]->Open(path, error);
    if (inner < 0) return -1;
    std::lock_guard lock(mutex_);
    const int id = next_handle_;
    next_handle_ = next_handle_ == INT_MAX ? 0 : next_handle_ + 1;
    handles_[id] = {part, inner};
    return id;
  }

  void Close(int handle) override {
    std::pair<int, int> inner;
    {
      std::lock_guard lock(mutex_);
      auto it = handles_.find(handle);
      if (it == handles_.end()) return;
      inner = it->second;
      handles_.erase(it);
    }
    parts_[inner.first]->Close(inner.second);
  }

  bool Write(int handle, std::span<const std::uint8_t> block, int& error) override {
    const auto inner = Find(handle);
    if (inner.first < 0) {
      error = EBADF;
      return false;
    }
    return parts_[inner.first]->Write(inner.second, block, error);
  }

  int Read(int handle, std::span<std::uint8_t> buffer, std::uint32_t timeout_ms, int& error) override {
    const auto inner = Find(handle);
    if (inner.first < 0) {
      error = EBADF;
      return -1;
    }
    return parts_[inner.first]->Read(inner.second, buffer, timeout_ms, error);
  }

  std::unique_ptr<DeviceWatch> Watch() override {
    auto a = parts_[0]->Watch();
    auto b = parts_[1]->Watch();
    if (!a) return b;
    if (!b) return a;
    const int fd = ::epoll_create1(EPOLL_CLOEXEC);
    if (fd < 0) return b;
    for (const DeviceWatch* w : {a.get(), b.get()}) {
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.fd = w->fd();
      if (::epoll_ctl(fd, EPOLL_CTL_ADD, w->fd(), &ev) != 0) {
        ::close(fd);
        return b;
      }
    }
    return std::make_unique<JoinedWatch>(std::move(a), std::move(b), fd);
  }

 private:
  std::pair<int, int> Find(int handle) {
    std::lock_guard lock(mutex_);
    auto it = handles_.find(handle);
    return it == handles_.end() ? std::pair{-1, -1} : it->second;
  }

  std::shared_ptr<Transport> parts_[2];
  std::mutex mutex_;
  std::map<int, std::pair<int, int>> handles_;  // ours -> (part, its handle); guarded by mutex_
  std::map<std::string, int> origin_;           // path -> the part that enumerated it; guarded by mutex_
  int next_handle_ = 0;                         // guarded by mutex_
};

}  // namespace

std::vector<UsbId> DefaultUsbIds() { return {{0x1209, 0xB4E0}, {0x1209, 0xB4E1}}; }

std::vector<UsbId> ParseUsbIds(const std::string& text, const std::string& source, std::string* problems) {
  std::vector<UsbId> ids = DefaultUsbIds();
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    const auto last = line.find_last_not_of(" \t\r");
    const std::string entry = line.substr(first, last - first + 1);
    unsigned vendor = 0, product = 0;
    int used = 0;
    const bool ok = entry.size() == 9 && entry[4] == ':' &&
                    std::sscanf(entry.c_str(), "%4x:%4x%n", &vendor, &product, &used) == 2 && used == 9 &&
                    entry.find_first_not_of("0123456789abcdefABCDEF:") == std::string::npos;
    if (!ok) {
      if (problems != nullptr)
        *problems += source + ":" + std::to_string(number) + ": \"" + entry +
                     "\" is not a vendor:product pair like 1209:b4e0; skipped\n";
      continue;
    }
    const UsbId id{static_cast<std::uint16_t>(vendor), static_cast<std::uint16_t>(product)};
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  return ids;
}

std::vector<UsbId> LoadUsbIds(const std::filesystem::path& app_dir, std::string* problems) {
  const std::filesystem::path file = app_dir / kUsbIdsFileName;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return DefaultUsbIds();
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return ParseUsbIds(text.str(), file.string(), problems);
}

bool IsUsbPath(const std::string& path) { return path.rfind(kUsbPathPrefix, 0) == 0; }

std::shared_ptr<Transport> MakeUsbTransport(std::vector<UsbId> ids) {
  return std::make_shared<UsbTransport>(std::move(ids));
}

std::shared_ptr<Transport> MakeJoinedTransport(std::shared_ptr<Transport> first,
                                               std::shared_ptr<Transport> second) {
  return std::make_shared<JoinedTransport>(std::move(first), std::move(second));
}

std::shared_ptr<Transport> MakeProgrammerTransport(const std::filesystem::path& app_dir,
                                                   std::shared_ptr<Transport> sockets,
                                                   std::string* id_problems) {
  return MakeJoinedTransport(MakeUsbTransport(LoadUsbIds(app_dir, id_problems)), std::move(sockets));
}

}  // namespace brenvo
