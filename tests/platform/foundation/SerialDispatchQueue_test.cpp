/*
 * Tests SerialDispatchQueue. Blocks posted with async run one at a time, in posting order, on a
 * single thread that is not the main one. sync waits for its block and passes on the block's
 * exception. asyncAfter goes by the clock that advance() moves. Because the queue is serial, the
 * tests use sync as a barrier: once a sync block has run, every block posted before it has run
 * too.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "support/Gate.h"

namespace platform {
namespace {

TEST(SerialDispatchQueue, RunsBlocksOneAtATimeInOrderOnItsOwnThread) {
  SerialDispatchQueue queue("order");
  std::vector<int> order;
  std::set<std::thread::id> threads;
  int active = 0, maxActive = 0;
  for (int i = 0; i < 300; ++i) {
    queue.async([&, i] {
      // active counts blocks running at the same moment, so maxActive staying at 1 shows no two
      // blocks overlapped.
      maxActive = std::max(maxActive, ++active);
      order.push_back(i);
      threads.insert(std::this_thread::get_id());
      --active;
    });
  }
  bool onQueue = false;
  // This sync block runs after the 300 async blocks, so the results below are complete when it
  // returns.
  queue.sync([&] { onQueue = queue.isCurrent() && !isMainThread(); });
  ASSERT_EQ(order.size(), 300u);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(order[i], i);
  EXPECT_EQ(maxActive, 1);
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_TRUE(onQueue);
  EXPECT_FALSE(queue.isCurrent());
}

TEST(SerialDispatchQueue, PostsFromManyThreadsAllRun) {
  SerialDispatchQueue queue;
  int count = 0;  // touched only on the queue
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t) {
    posters.emplace_back([&] {
      for (int i = 0; i < 250; ++i) queue.async([&] { ++count; });
    });
  }
  for (auto& p : posters) p.join();
  int seen = 0;
  queue.sync([&] { seen = count; });
  EXPECT_EQ(seen, 1000);
}

TEST(SerialDispatchQueue, SyncFromItsOwnBlockIsReportedNotDeadlocked) {
  LogCapture console;
  SerialDispatchQueue queue("db");
  bool threw = false;
  queue.sync([&] {
    try {
      // The inner sync would wait for the block that is waiting on it, so the queue logs and
      // throws logic_error instead of hanging.
      queue.sync([] {});
    } catch (const std::logic_error&) {
      threw = true;
    }
  });
  EXPECT_TRUE(threw);
  EXPECT_EQ(console.text(),
            "SerialDispatchQueue \"db\": sync() called from a block of the same queue would "
            "deadlock");
}

TEST(SerialDispatchQueue, SyncRethrowsTheBlocksException) {
  SerialDispatchQueue queue;
  EXPECT_THROW(queue.sync([] { throw std::runtime_error("inside"); }), std::runtime_error);
  int after = 0;
  queue.sync([&] { after = 1; });  // the queue still works
  EXPECT_EQ(after, 1);
}

TEST(SerialDispatchQueue, DestructionRunsTheBlocksAlreadyQueued) {
  testsupport::Gate gate;
  int ran = 0;
  {
    SerialDispatchQueue queue;
    // This block holds the queue until gate.open(), so the ten increments are still waiting when
    // the queue's scope ends.
    queue.async([&] { gate.wait(); });
    for (int i = 0; i < 10; ++i) queue.async([&] { ++ran; });
    gate.open();
  }
  EXPECT_EQ(ran, 10);
}

TEST(SerialDispatchQueue, DestroyedFromItsOwnBlock) {
  auto queue = std::make_shared<SerialDispatchQueue>();
  testsupport::Gate done;
  int after = 0;
  // keep is a second reference, so the queue outlives queue.reset() until this block drops it on
  // the queue's own thread.
  queue->async([&, keep = queue]() mutable { keep.reset(); });
  queue->async([&] {
    ++after;
    done.open();
  });
  queue.reset();  // the block above now holds the last reference
  EXPECT_TRUE(done.wait());
  EXPECT_EQ(after, 1);
}

TEST(SerialDispatchQueue, AsyncAfterWaitsForTheClock) {
  SerialDispatchQueue queue;
  testsupport::Gate ran;
  bool onQueue = false;
  queue.asyncAfter(2, [&] {
    onQueue = queue.isCurrent();
    ran.open();
  });
  advance(1.5);
  // The barrier gives the queue a chance to run anything due at 1.5 before checking that the block
  // due at 2 has not run.
  queue.sync([] {});
  EXPECT_FALSE(ran.isOpen());
  advance(0.5);
  EXPECT_TRUE(ran.wait());
  EXPECT_TRUE(onQueue);
}

}  // namespace
}  // namespace platform
