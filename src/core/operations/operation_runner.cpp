#include "core/operations/operation_runner.h"

namespace brenvo {

bool OperationRunner::Start(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  if (running_.load()) return false;
  // A finished worker may not have been joined yet.
  if (thread_.joinable()) thread_.join();
  running_ = true;
  thread_ = std::thread([this, work = std::move(work)] {
    work();
    running_ = false;
  });
  return true;
}

void OperationRunner::Join() {
  std::lock_guard lock(mutex_);
  if (thread_.joinable()) thread_.join();
}

}  // namespace brenvo
