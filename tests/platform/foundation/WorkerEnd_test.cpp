// The end of the workers: each kind of worker, parked in its work, is let go by the end and
// waited for before endWorkers() returns; after it no work is taken; the reset starts afresh.
#include "platform/foundation/WorkerEnd.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "platform/foundation/WorkerActivity.h"
#include "support/Gate.h"

namespace platform {
namespace {

// What the threads did, in the order they did it.
class EndEvents final {
 public:
  void add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    if (events_.back() == "parked") parked_.open();
  }
  std::vector<std::string> list() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // Waits (bounded) until a worker says it is parked in its work.
  bool waitUntilParked() { return parked_.wait(); }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  testsupport::Gate parked_;
};

// An operation that works a second at a time until it is cancelled.
class EndUntilCancelled final : public NSOperation {
 public:
  explicit EndUntilCancelled(EndEvents& events) : events_(events) {}

 protected:
  void main() override {
    events_.add("parked");
    while (!isCancelled()) sleepForTimeInterval(1);
    events_.add("left");
  }

 private:
  EndEvents& events_;
};

// A worker of one kind, started in a fresh platform, that parks in its work.
struct EndCase {
  const char* name;
  bool realClock;
  // Starts the worker; what it needs lives in `keep` until the case is over.
  std::function<void(EndEvents&, std::vector<std::shared_ptr<void>>& keep)> start;
};

std::vector<EndCase> endCases() {
  auto queueWith = [](std::vector<std::shared_ptr<void>>& keep) {
    auto queue = std::make_shared<NSOperationQueue>();
    keep.push_back(queue);
    return queue;
  };
  return {
      {"an operation asleep on the manual clock", false,
       [queueWith](EndEvents& events, auto& keep) {
         queueWith(keep)->addOperation([&events] {
           events.add("parked");
           sleepForTimeInterval(3600);
           events.add("left");
         });
       }},
      {"an operation asleep on the real clock", true,
       [queueWith](EndEvents& events, auto& keep) {
         queueWith(keep)->addOperation([&events] {
           events.add("parked");
           sleepForTimeInterval(3600);
           events.add("left");
         });
       }},
      {"an operation that runs until it is cancelled", false,
       [queueWith](EndEvents& events, auto& keep) {
         queueWith(keep)->addOperation(std::make_shared<EndUntilCancelled>(events));
       }},
      {"an operation waiting for the main thread", false,
       [queueWith](EndEvents& events, auto& keep) {
         queueWith(keep)->addOperation([&events] {
           events.add("parked");
           const bool ran = runOnMainAndWait([&events] { events.add("main ran"); });
           events.add(ran ? "left after the main thread" : "left");
         });
       }},
      {"a serial queue's block asleep on the clock, and the one queued behind it", false,
       [](EndEvents& events, auto& keep) {
         auto queue = std::make_shared<SerialDispatchQueue>("end test");
         keep.push_back(queue);
         queue->async([&events] {
           events.add("parked");
           sleepForTimeInterval(3600);
           events.add("left");
         });
         queue->async([&events] { events.add("queued block ran"); });
       }},
  };
}

TEST(WorkerEndTest, TheEndLetsEachWorkerGoAndWaitsForIt) {
  for (const EndCase& c : endCases()) {
    resetForTests();
    if (c.realClock) useRealClock();
    EndEvents events;
    std::vector<std::shared_ptr<void>> keep;
    c.start(events, keep);
    ASSERT_TRUE(events.waitUntilParked()) << c.name;
    endWorkers();
    events.add("end returned");
    std::vector<std::string> expected = {"parked", "left"};
    if (std::string(c.name).find("serial") != std::string::npos)
      expected.push_back("queued block ran");
    expected.push_back("end returned");
    EXPECT_EQ(events.list(), expected) << c.name;
    EXPECT_TRUE(activitiesUnderWay().empty()) << c.name;
    // A worker the end did not let go (a fault) wakes now, so the case ends.
    resetForTests();
    keep.clear();
  }
}

TEST(WorkerEndTest, AfterTheEndNoWorkIsTaken) {
  NSOperationQueue queue;
  SerialDispatchQueue serial("after the end");
  endWorkers();
  EXPECT_TRUE(workersEnding());

  bool ran = false;
  auto operation = NSBlockOperation::make([&] { ran = true; });
  queue.addOperation(operation);
  EXPECT_TRUE(operation->isFinished());
  EXPECT_TRUE(operation->isCancelled());
  serial.async([&] { ran = true; });
  EXPECT_EQ(queue.threadCount(), 0u);

  // Off the main thread a sleep ends at once, on either clock, and the main thread is not
  // waited for.
  bool mainRan = false;
  bool answered = true;
  std::thread worker([&] {
    sleepForTimeInterval(3600);
    answered = runOnMainAndWait([&] { mainRan = true; });
  });
  worker.join();
  EXPECT_FALSE(answered);
  EXPECT_FALSE(sleepUnlessWorkersEnd(3600));
  useRealClock();
  std::thread sleeper([] { sleepForTimeInterval(3600); });
  sleeper.join();
  runUntilIdle();
  EXPECT_FALSE(ran);
  EXPECT_FALSE(mainRan);
  EXPECT_TRUE(activitiesUnderWay().empty());
}

TEST(WorkerEndTest, TheResetStartsAfresh) {
  NSOperationQueue queue;
  endWorkers();
  resetForTests();
  EXPECT_FALSE(workersEnding());
  testsupport::Gate ran;
  queue.addOperation([&] { ran.open(); });
  EXPECT_TRUE(ran.wait());
  queue.waitUntilAllOperationsAreFinished();
}

}  // namespace
}  // namespace platform
