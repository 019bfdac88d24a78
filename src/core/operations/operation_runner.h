// Owns the worker thread of a chip operation: one at a time, and the thread is
// always joined before its owner goes away (no detached workers).
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace brenvo {

class OperationRunner {
 public:
  OperationRunner() = default;
  ~OperationRunner() { Join(); }
  OperationRunner(const OperationRunner&) = delete;
  OperationRunner& operator=(const OperationRunner&) = delete;

  // Starts `work` on the worker thread; false (and nothing started) while
  // another operation still runs.
  bool Start(std::function<void()> work);
  bool Running() const { return running_.load(); }
  // Waits for the running operation, if any.
  void Join();

 private:
  std::mutex mutex_;
  std::thread thread_;
  std::atomic<bool> running_{false};
};

}  // namespace brenvo
