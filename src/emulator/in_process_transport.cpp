#include "emulator/in_process_transport.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <map>
#include <utility>

namespace brenvo::emu {

namespace {
constexpr const char* kPathPrefix = "inproc/";
}

class InProcessTransport final : public Transport {
 public:
  explicit InProcessTransport(InProcessEmulator& emu) : emu_(emu) {}

  int Enumerate(std::vector<std::string>& paths, std::size_t limit) override {
    std::lock_guard lock(emu_.mutex_);
    paths.clear();
    int index = 0;
    for (const auto& e : emu_.programmers_) {
      if (!e.plugged) continue;
      if (index == emu_.fail_enumeration_at_ || paths.size() >= limit) break;
      paths.push_back(kPathPrefix + e.name);
      ++index;
    }
    return kEnumOk;
  }

  int Open(const std::string& path, int& error) override {
    std::lock_guard lock(emu_.mutex_);
    for (std::size_t i = 0; i < emu_.programmers_.size(); ++i) {
      const auto& e = emu_.programmers_[i];
      if (e.plugged && path == kPathPrefix + e.name) {
        const int handle = next_handle_++;
        connections_[handle] = {i, e.plug_generation, {}};
        return handle;
      }
    }
    error = ENOENT;
    return -1;
  }

  void Close(int handle) override {
    std::lock_guard lock(emu_.mutex_);
    connections_.erase(handle);
  }

  bool Write(int handle, std::span<const std::uint8_t> block, int& error) override {
    std::lock_guard lock(emu_.mutex_);
    Connection* c = Live(handle);
    if (c == nullptr) {
      error = EPIPE;
      return false;
    }
    auto& entry = emu_.programmers_[c->index];
    Response r = entry.programmer.Handle(block);
    if (r.reply) c->replies.push_back(std::move(*r.reply));
    for (TimedReply& more : r.more) c->replies.push_back(std::move(more.bytes));
    if (r.vanish) UnplugLocked(c->index);
    // A reset programmer comes back at once here: nothing in-process waits.
    if (r.rejoin_after) PlugLocked(c->index);
    return true;
  }

  int Read(int handle, std::span<std::uint8_t> buffer, std::uint32_t, int& error) override {
    std::lock_guard lock(emu_.mutex_);
    Connection* c = Live(handle);
    if (c == nullptr) {
      error = ECONNRESET;
      return -1;
    }
    if (c->replies.empty()) {
      error = ETIMEDOUT;
      return -1;
    }
    const auto reply = std::move(c->replies.front());
    c->replies.pop_front();
    const std::size_t n = std::min(reply.size(), buffer.size());
    std::copy_n(reply.begin(), n, buffer.begin());
    return static_cast<int>(n);
  }

  std::unique_ptr<DeviceWatch> Watch() override;

  void PlugLocked(std::size_t index) {
    auto& e = emu_.programmers_[index];
    if (e.plugged) return;
    e.plugged = true;
    ++e.plug_generation;
    emu_.Notify({DeviceEvent::Kind::kArrival, e.name});
  }

  void UnplugLocked(std::size_t index) {
    auto& e = emu_.programmers_[index];
    if (!e.plugged) return;
    e.plugged = false;
    emu_.Notify({DeviceEvent::Kind::kRemoval, e.name});
  }

 private:
  struct Connection {
    std::size_t index = 0;
    std::uint64_t generation = 0;
    std::deque<std::vector<std::uint8_t>> replies;
  };
  // A connection whose programmer was unplugged since it opened is dead.
  Connection* Live(int handle) {
    auto it = connections_.find(handle);
    if (it == connections_.end()) return nullptr;
    const auto& e = emu_.programmers_[it->second.index];
    return e.plugged && e.plug_generation == it->second.generation ? &it->second : nullptr;
  }

  InProcessEmulator& emu_;
  std::map<int, Connection> connections_;
  int next_handle_ = 1;
};

namespace {

class InProcessWatch final : public DeviceWatch {
 public:
  InProcessWatch(InProcessEmulator& emu, std::mutex& mutex, std::vector<int>& fds,
                 std::vector<std::vector<DeviceEvent>*>& queues)
      : mutex_(mutex), fds_(fds), queues_(queues), fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    (void)emu;
    std::lock_guard lock(mutex_);
    fds_.push_back(fd_);
    queues_.push_back(&events_);
  }
  ~InProcessWatch() override {
    std::lock_guard lock(mutex_);
    fds_.erase(std::find(fds_.begin(), fds_.end(), fd_));
    queues_.erase(std::find(queues_.begin(), queues_.end(), &events_));
    ::close(fd_);
  }
  int fd() const override { return fd_; }
  std::vector<DeviceEvent> TakeEvents() override {
    std::lock_guard lock(mutex_);
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(fd_, &count, sizeof count);
    return std::exchange(events_, {});
  }

 private:
  std::mutex& mutex_;
  std::vector<int>& fds_;
  std::vector<std::vector<DeviceEvent>*>& queues_;
  int fd_;
  std::vector<DeviceEvent> events_;
};

}  // namespace

std::unique_ptr<DeviceWatch> InProcessTransport::Watch() {
  return std::make_unique<InProcessWatch>(emu_, emu_.mutex_, emu_.watch_fds_, emu_.watch_queues_);
}

InProcessEmulator::InProcessEmulator(int count, EmulatedIdentity identity, std::optional<SelectedChip> chip) {
  for (int i = 1; i <= count; ++i) {
    EmulatedIdentity id = identity;
    id.serial = identity.serial.substr(0, std::min<std::size_t>(identity.serial.size(), 21)) + "-" + std::to_string(i);
    programmers_.push_back({(i < 10 ? "emu-0" : "emu-") + std::to_string(i), EmulatedProgrammer(id, chip), true, 0});
  }
}

std::shared_ptr<Transport> InProcessEmulator::transport() {
  auto t = transport_.lock();
  if (!t) {
    t = std::make_shared<InProcessTransport>(*this);
    transport_ = t;
  }
  return t;
}

void InProcessEmulator::Notify(DeviceEvent event) {
  const std::uint64_t one = 1;
  for (std::size_t i = 0; i < watch_fds_.size(); ++i) {
    watch_queues_[i]->push_back(event);
    [[maybe_unused]] const ssize_t n = ::write(watch_fds_[i], &one, sizeof one);
  }
}

void InProcessEmulator::Unplug(int n) {
  std::lock_guard lock(mutex_);
  auto& e = programmers_.at(static_cast<std::size_t>(n - 1));
  if (!e.plugged) return;
  e.plugged = false;
  Notify({DeviceEvent::Kind::kRemoval, e.name});
}

std::uint64_t InProcessEmulator::Violations() {
  std::lock_guard lock(mutex_);
  std::uint64_t n = 0;
  for (const auto& e : programmers_) n += e.programmer.violations();
  return n;
}

std::string InProcessEmulator::ViolationReport() {
  std::lock_guard lock(mutex_);
  std::string text;
  for (const auto& e : programmers_) {
    for (const std::string& why : e.programmer.violation_log()) text += e.name + ": " + why + "\n";
  }
  return text;
}

void InProcessEmulator::Plug(int n) {
  std::lock_guard lock(mutex_);
  auto& e = programmers_.at(static_cast<std::size_t>(n - 1));
  if (e.plugged) return;
  e.plugged = true;
  ++e.plug_generation;
  e.programmer.PowerUp();
  Notify({DeviceEvent::Kind::kArrival, e.name});
}

}  // namespace brenvo::emu
