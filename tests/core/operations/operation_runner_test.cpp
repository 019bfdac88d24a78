// One operation at a time, and the worker is joined, never left behind.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "core/operations/operation_runner.h"

namespace brenvo {
namespace {

TEST(OperationRunner, RefusesASecondOperationWhileOneRuns) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::atomic<int> runs{0};
  OperationRunner runner;
  ASSERT_TRUE(runner.Start([&] {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return release; });
    ++runs;
  }));
  EXPECT_TRUE(runner.Running());
  EXPECT_FALSE(runner.Start([&] { ++runs; }));
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  runner.Join();
  EXPECT_FALSE(runner.Running());
  EXPECT_EQ(runs, 1);
  ASSERT_TRUE(runner.Start([&] { ++runs; }));  // free again once finished
  runner.Join();
  EXPECT_EQ(runs, 2);
}

TEST(OperationRunner, DestructionWaitsForTheWorker) {
  std::atomic<bool> finished{false};
  {
    OperationRunner runner;
    runner.Start([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      finished = true;
    });
  }
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace brenvo
