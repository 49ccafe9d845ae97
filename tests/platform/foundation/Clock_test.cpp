/*
 * Tests the process-wide clock: a manual clock that moves only through advanceBy, setNow, advance
 * or a sleep on the main thread, the real wall clock, and an injected Clock. It also tests NSDate
 * arithmetic relative to that clock. Worker threads that sleep on the manual clock stay blocked
 * until the main thread moves time past their deadline or replaces the clock.
 */
#include "platform/foundation/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/foundation/RunLoop.h"

#include "support/Patience.h"

namespace platform {
namespace {

TEST(Clock, ManualClockMovesOnlyWhenTold) {
  useManualClock(1000);
  EXPECT_TRUE(isManualClock());
  EXPECT_EQ(now(), 1000);
  manualClock()->advanceBy(2.5);
  EXPECT_EQ(NSDate::now().timeIntervalSince1970, 1002.5);
  manualClock()->setNow(10);
  EXPECT_EQ(now(), 10);
}

TEST(Clock, RealClockIsTheWallClock) {
  useRealClock();
  EXPECT_FALSE(isManualClock());
  EXPECT_EQ(manualClock(), nullptr);
  EXPECT_GT(now(), 1'600'000'000.0);  // later than 2020
}

TEST(Clock, InjectedClock) {
  struct Fixed final : Clock {
    double now() const override { return 42; }
  };
  useClock(std::make_shared<Fixed>());
  EXPECT_EQ(now(), 42);
  EXPECT_FALSE(isManualClock());
}

TEST(NSDate, Arithmetic) {
  NSDate a = NSDate::dateWithTimeIntervalSince1970(100);
  NSDate b = a.addingTimeInterval(-40);
  EXPECT_EQ(a.timeIntervalSinceDate(b), 40);
  EXPECT_EQ(b.timeIntervalSinceDate(a), -40);
  EXPECT_LT(b, a);
  EXPECT_EQ(b, NSDate{60});
  EXPECT_LT(NSDate::distantPast(), b);
  EXPECT_LT(a, NSDate::distantFuture());
  // This relies on each test starting on a manual clock at kManualClockStart, as the reset between
  // tests leaves it.
  EXPECT_EQ(NSDate{kManualClockStart + 5}.timeIntervalSinceNow(), 5);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(Clock, SleepOnTheMainThreadMovesTheManualClock) {
  // On the main thread the sleep returns at once after moving the manual clock 1.5 seconds.
  sleepForTimeInterval(1.5);
  EXPECT_EQ(now(), kManualClockStart + 1.5);
}

// Waits (real time, bounded) until a worker thread is asleep on the manual clock.
bool waitForSleeper(const std::shared_ptr<ManualClock>& clock) {
  auto giveUp = std::chrono::steady_clock::now() + test::kThreadWait;
  // If the clock were advanced before the worker waits, its deadline would start from the later
  // time, and join would block.
  while (clock->waiterCount() == 0) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(Clock, WorkerSleepEndsWhenTheMainThreadAdvancesTheClock) {
  std::atomic<bool> woke{false};
  std::thread worker([&] {
    sleepForTimeInterval(1);
    woke = true;
  });
  ASSERT_TRUE(waitForSleeper(manualClock()));
  // Half the sleep leaves the worker waiting. The second half reaches its deadline of start + 1,
  // and only then does join return.
  advance(0.5);
  EXPECT_FALSE(woke.load());
  advance(0.5);
  worker.join();
  EXPECT_TRUE(woke.load());
}

TEST(Clock, ReplacingTheManualClockWakesSleepers) {
  std::thread worker([] { sleepForTimeInterval(3600); });
  ASSERT_TRUE(waitForSleeper(manualClock()));
  // The worker would otherwise wait an hour of manual time, so join returning shows that replacing
  // the clock released it.
  useManualClock();  // what the reset between tests does
  worker.join();
}

}  // namespace
}  // namespace platform
