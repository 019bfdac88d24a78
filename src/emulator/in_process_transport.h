// A Transport that calls emulated programmers directly, without sockets or
// threads, so unit tests of the link and the operations run fast. Replies come
// at once (the delays of erase and latency are not simulated); a missing reply
// fails the read with ETIMEDOUT immediately.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/link/transport.h"
#include "emulator/emulated_programmer.h"

namespace brenvo::emu {

class InProcessEmulator {
 public:
  // Programmers named emu-01, emu-02 ... in enumeration order.
  explicit InProcessEmulator(int count = 1, EmulatedIdentity identity = {}, std::optional<SelectedChip> chip = std::nullopt);

  std::shared_ptr<Transport> transport();

  // Runs `fn` on programmer n (1-based) under the emulator's lock.
  template <class Fn>
  auto With(int n, Fn&& fn) {
    std::lock_guard lock(mutex_);
    return fn(programmers_.at(static_cast<std::size_t>(n - 1)).programmer);
  }

  void Unplug(int n);
  void Plug(int n);

  // Commands every programmer refused as protocol violations
  // (protocol_rules.h), and their reasons, one per line: what a test asserts
  // after it has talked to the emulator.
  std::uint64_t Violations();
  std::string ViolationReport();
  // The n-th interface cannot be enumerated (its detail read fails).
  void FailEnumerationAt(int index) { fail_enumeration_at_ = index; }

 private:
  friend class InProcessTransport;
  struct Entry {
    std::string name;
    EmulatedProgrammer programmer;
    bool plugged = true;
    std::uint64_t plug_generation = 0;
  };
  void Notify(DeviceEvent event);

  std::mutex mutex_;
  std::vector<Entry> programmers_;
  int fail_enumeration_at_ = -1;
  std::vector<int> watch_fds_;           // eventfds of live watches
  std::vector<std::vector<DeviceEvent>*> watch_queues_;
  std::weak_ptr<Transport> transport_;
};

}  // namespace brenvo::emu
