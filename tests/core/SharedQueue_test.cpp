#include "core/SharedQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/Patience.h"

namespace {

TEST(SharedQueue, RunsOperationsConcurrently) {
  platform::NSOperationQueue& queue = sharedOperationQueue();
  EXPECT_EQ(queue.maxConcurrentOperationCount(),
            platform::NSOperationQueue::kDefaultMaxConcurrentOperationCount);
  // Two operations that each wait for the other can only both see the other when they run at
  // once (each gives up after a while, so a serial queue fails instead of hanging).
  std::atomic<int> arrived{0};
  std::atomic<int> sawBoth{0};
  for (int i = 0; i < 2; ++i) {
    queue.addOperation([&arrived, &sawBoth] {
      ++arrived;
      auto deadline = std::chrono::steady_clock::now() + test::kThreadWait;
      while (arrived < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
      if (arrived == 2) ++sawBoth;
    });
  }
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(sawBoth, 2);
}

}  // namespace
