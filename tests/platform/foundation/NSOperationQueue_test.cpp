/*
 * Exercises the operation queue: pool growth when operations wait on each other, the concurrency
 * cap, first-in-first-out order when serial, cancellation, misuse errors, destruction and the main
 * queue. Operations block on Gate and Counter, so a test can inspect counts while work is held,
 * then release it and wait for the queue to drain. Main-queue work runs only when the test drives
 * the main loop with runUntilIdle or runMainLoopUntil.
 */
#include "platform/foundation/NSOperationQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "support/Gate.h"

namespace platform {
namespace {

using testsupport::Counter;
using testsupport::Gate;

// Tracks how many operations run at once.
struct Concurrency {
  std::atomic<int> active{0};
  std::atomic<int> peak{0};
  void enter() {
    int now = ++active;
    int seen = peak.load();
    // On failure compare_exchange_weak reloads seen, so the loop stops once peak is already at
    // least now. With peak 2, a thread whose now is 1 leaves at once, while one whose now is 3
    // retries until it stores 3.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
  }
  void leave() { --active; }
};

// Each operation waits until all forty have started, so a pool holding fewer than forty threads
// leaves waitFor failing; passing needs one thread per operation.
TEST(NSOperationQueue, OperationsThatWaitForEachOtherAllFinish) {
  // Each operation blocks until all of them have started: only a pool that grows can finish.
  constexpr int kOperations = 40;
  NSOperationQueue queue;
  Counter started;
  std::atomic<int> succeeded{0};
  for (int i = 0; i < kOperations; ++i) {
    queue.addOperation([&] {
      started.increment();
      if (started.waitFor(kOperations)) ++succeeded;
    });
  }
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(succeeded.load(), kOperations);
  EXPECT_EQ(queue.operationCount(), 0u);
  EXPECT_GE(queue.threadCount(), static_cast<size_t>(kOperations));
}

TEST(NSOperationQueue, LimitsConcurrencyToTheMaximum) {
  for (int limit : {1, 2, 3}) {
    NSOperationQueue queue;
    queue.setMaxConcurrentOperationCount(limit);
    EXPECT_EQ(queue.maxConcurrentOperationCount(), limit);
    Gate gate;
    Counter started;
    Concurrency c;
    for (int i = 0; i < 8; ++i) {
      queue.addOperation([&] {
        c.enter();
        started.increment();
        gate.wait();
        c.leave();
      });
    }
    ASSERT_TRUE(started.waitFor(limit)) << limit;
    // Running operations still count, so all eight are reported while only limit of them are
    // parked on the gate.
    EXPECT_EQ(queue.operationCount(), 8u) << limit;
    gate.open();
    queue.waitUntilAllOperationsAreFinished();
    // peak must equal limit exactly: the cap was reached but never passed.
    EXPECT_EQ(c.peak.load(), limit) << limit;
    EXPECT_LE(queue.threadCount(), static_cast<size_t>(limit)) << limit;
  }
}

TEST(NSOperationQueue, SerialQueueRunsInTheOrderAdded) {
  NSOperationQueue queue;
  queue.setMaxConcurrentOperationCount(1);
  std::vector<int> order;  // only touched by the one running operation
  // With a cap of one, each index must land at its own position in order.
  for (int i = 0; i < 500; ++i) queue.addOperation([&order, i] { order.push_back(i); });
  queue.waitUntilAllOperationsAreFinished();
  ASSERT_EQ(order.size(), 500u);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(order[i], i);
}

TEST(NSOperationQueue, CancelAllDropsWaitingOperationsAndFlagsRunningOnes) {
  NSOperationQueue queue;
  queue.setMaxConcurrentOperationCount(1);
  Gate entered, gate;
  std::atomic<bool> sawCancel{false};
  std::shared_ptr<NSBlockOperation> running;
  // The block reads its own cancelled flag through running, which is assigned before addOperation
  // can start it.
  running = NSBlockOperation::make([&] {
    entered.open();
    gate.wait();
    sawCancel = running->isCancelled();
  });
  queue.addOperation(running);
  std::atomic<int> ran{0}, completions{0};
  std::vector<std::shared_ptr<NSBlockOperation>> waiting;
  for (int i = 0; i < 5; ++i) {
    waiting.push_back(NSBlockOperation::make([&] { ++ran; }));
    waiting.back()->setCompletionBlock([&] { ++completions; });
    queue.addOperation(waiting.back());
  }
  ASSERT_TRUE(entered.wait());
  EXPECT_TRUE(running->isExecuting());
  EXPECT_EQ(queue.operationCount(), 6u);
  queue.cancelAllOperations();
  // Cancelling drops the five waiting operations at once; the executing one is only flagged and
  // runs on until the gate opens.
  EXPECT_EQ(queue.operationCount(), 1u);
  gate.open();
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_TRUE(sawCancel.load());
  EXPECT_TRUE(running->isFinished());
  EXPECT_EQ(ran.load(), 0);
  // Their bodies never ran, yet all five completion blocks did.
  EXPECT_EQ(completions.load(), 5);
  for (const auto& op : waiting) {
    EXPECT_TRUE(op->isCancelled());
    EXPECT_TRUE(op->isFinished());
  }
  // The queue still takes new work.
  queue.addOperation([&] { ++ran; });
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(ran.load(), 1);
}

// Cancelled before it is added, the operation is still finished by the queue, so waitUntilFinished
// returns, but its block is skipped.
TEST(NSOperationQueue, OperationCancelledBeforeItStartsNeverRuns) {
  NSOperationQueue queue;
  bool ran = false;
  auto op = NSBlockOperation::make([&] { ran = true; });
  op->cancel();
  queue.addOperation(op);
  op->waitUntilFinished();
  EXPECT_FALSE(ran);
  EXPECT_TRUE(op->isFinished());
}

TEST(NSOperationQueue, MisuseIsReported) {
  NSOperationQueue queue;
  auto op = NSBlockOperation::make([] {});
  queue.addOperation(op);
  EXPECT_THROW(queue.addOperation(op), std::logic_error);
  std::atomic<bool> threw{false};
  // Waiting for the whole queue from inside one of its own operations throws std::logic_error
  // instead of waiting on itself.
  queue.addOperation([&] {
    try {
      queue.waitUntilAllOperationsAreFinished();
    } catch (const std::logic_error&) {
      threw = true;
    }
  });
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_TRUE(threw.load());
}

TEST(NSOperationQueue, DestructionWaitsForRunningWorkAndDropsTheRest) {
  auto queue = std::make_unique<NSOperationQueue>();
  queue->setMaxConcurrentOperationCount(1);
  Gate entered, gate;
  std::atomic<bool> firstDone{false}, secondRan{false};
  queue->addOperation([&] {
    entered.open();
    gate.wait();
    firstDone = true;
  });
  auto second = NSBlockOperation::make([&] { secondRan = true; });
  queue->addOperation(second);
  ASSERT_TRUE(entered.wait());
  // Opens the gate once the destructor has dropped the waiting operation.
  std::thread opener([&] {
    second->waitUntilFinished();
    gate.open();
  });
  // reset must drop second before waiting for the running first operation. opener opens the gate
  // only after second finishes, so the other order would block here.
  queue.reset();
  opener.join();
  EXPECT_TRUE(firstDone.load());
  EXPECT_FALSE(secondRan.load());
  EXPECT_TRUE(second->isCancelled());
}

TEST(NSOperationQueue, ManyPostersManyOperations) {
  NSOperationQueue queue;
  std::atomic<int> ran{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < 4; ++t) {
    posters.emplace_back([&] {
      for (int i = 0; i < 200; ++i) queue.addOperation([&] { ++ran; });
    });
  }
  for (auto& p : posters) p.join();
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(ran.load(), 800);
}

TEST(NSOperationQueue, MainQueueRunsOperationsAsMainTasks) {
  NSOperationQueue& main = NSOperationQueue::mainQueue();
  EXPECT_EQ(main.maxConcurrentOperationCount(), 1);
  std::vector<std::string> history;
  main.addOperation(
      [&] { history.push_back(isMainThread() ? "first on main" : "first off main"); });
  auto cancelled = NSBlockOperation::make([&] { history.push_back("cancelled ran"); });
  main.addOperation(cancelled);
  cancelled->cancel();
  EXPECT_TRUE(history.empty()) << "never inline";
  EXPECT_EQ(main.operationCount(), 2u);
  // On the main thread this wait throws rather than block the loop that must run the operations.
  EXPECT_THROW(main.waitUntilAllOperationsAreFinished(), std::logic_error);
  // Runs the first operation on the main thread; the one cancelled while queued finishes without
  // running.
  runUntilIdle();
  EXPECT_EQ(history, std::vector<std::string>{"first on main"});
  EXPECT_EQ(main.operationCount(), 0u);
  EXPECT_TRUE(cancelled->isFinished());
}

TEST(NSOperationQueue, WorkerOperationsHandResultsToTheMainQueue) {
  NSOperationQueue queue;
  std::vector<int> results;  // main thread only
  for (int i = 0; i < 20; ++i) {
    queue.addOperation([&results, i] {
      NSOperationQueue::mainQueue().addOperation([&results, i] { results.push_back(i * i); });
    });
  }
  // Workers post each square to the main queue, so results is only touched there. The loop runs
  // until all 20 arrive; they come in any order, hence the sort.
  ASSERT_TRUE(runMainLoopUntil([&] { return results.size() == 20; }));
  std::sort(results.begin(), results.end());
  for (int i = 0; i < 20; ++i) EXPECT_EQ(results[i], i * i);
}

TEST(NSOperationQueue, WaitingOffTheMainThreadForTheMainQueue) {
  NSOperationQueue& main = NSOperationQueue::mainQueue();
  std::atomic<bool> ran{false}, waited{false};
  main.addOperation([&] { ran = true; });
  std::thread waiter([&] {
    // Off the main thread the wait is allowed, and it returns only after runUntilIdle has run the
    // operation.
    main.waitUntilAllOperationsAreFinished();
    waited = ran.load();
  });
  runUntilIdle();
  waiter.join();
  EXPECT_TRUE(waited.load());
}

TEST(NSOperationQueue, MainQueueResetDropsWaitingOperations) {
  NSOperationQueue& main = NSOperationQueue::mainQueue();
  bool ran = false;
  main.addOperation([&] { ran = true; });
  // Drops the waiting main-queue operation, so the later runUntilIdle has nothing to run.
  platform::resetForTests();
  EXPECT_EQ(main.operationCount(), 0u);
  runUntilIdle();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace platform
