#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/TestHooks.h"
#include "support/Gate.h"

namespace platform {
namespace {

// Seconds since the manual clock's start, as text ("0", "1.5").
std::string elapsed() {
  double t = now() - kManualClockStart;
  std::string s = std::to_string(t);
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

// Records "name@elapsed" lines.
struct History {
  std::vector<std::string> lines;
  std::function<void()> mark(std::string name) {
    return [this, name] { lines.push_back(name + "@" + elapsed()); };
  }
  std::string text() const {
    std::string out;
    for (const auto& l : lines) out += (out.empty() ? "" : " ") + l;
    return out;
  }
};

TEST(RunLoop, TestsStartOnTheMainThreadUnderTheManualClock) {
  EXPECT_TRUE(isMainThread());
  EXPECT_TRUE(isManualClock());
  EXPECT_EQ(now(), kManualClockStart);
  EXPECT_EQ(pendingMainTasks(), 0u);
}

TEST(RunLoop, AsyncNeverRunsInlineAndRunsInOrderWhenIdleRuns) {
  History h;
  mainQueue().async(h.mark("a"));
  mainQueue().async([&] {
    h.lines.push_back("b@" + elapsed());
    mainQueue().async(h.mark("posted-by-b"));  // due now: runs in the same runUntilIdle
  });
  mainQueue().async(h.mark("c"));
  EXPECT_EQ(h.text(), "");
  EXPECT_EQ(pendingMainTasks(), 3u);
  runUntilIdle();
  EXPECT_EQ(h.text(), "a@0 b@0 c@0 posted-by-b@0");
  EXPECT_EQ(pendingMainTasks(), 0u);
}

TEST(RunLoop, RunUntilIdleLeavesFutureTasksAlone) {
  History h;
  mainQueue().asyncAfter(0.5, h.mark("later"));
  mainQueue().asyncAfter(0, h.mark("zero"));
  mainQueue().asyncAfter(-3, h.mark("negative"));
  runUntilIdle();
  EXPECT_EQ(h.text(), "zero@0 negative@0");
  EXPECT_EQ(pendingMainTasks(), 1u);
  EXPECT_EQ(nextMainDeadline(), kManualClockStart + 0.5);
}

TEST(RunLoop, AdvanceStepsDeadlineByDeadlineFifoAtEqualTimes) {
  History h;
  mainQueue().asyncAfter(2, h.mark("two-first"));
  mainQueue().asyncAfter(1, [&] {
    h.lines.push_back("one@" + elapsed());
    mainQueue().asyncAfter(1, h.mark("posted-at-one-for-two"));  // same deadline, posted later
    mainQueue().asyncAfter(0.25, h.mark("posted-at-one-for-1.25"));
  });
  mainQueue().asyncAfter(2, h.mark("two-second"));
  mainQueue().asyncAfter(3, h.mark("three"));
  mainQueue().asyncAfter(2.5, h.mark("end-of-window"));
  advance(2.5);
  EXPECT_EQ(h.text(),
            "one@1 posted-at-one-for-1.25@1.25 two-first@2 two-second@2 posted-at-one-for-two@2 "
            "end-of-window@2.5");
  EXPECT_EQ(elapsed(), "2.5");
  EXPECT_EQ(pendingMainTasks(), 1u);
  advance(0.5);
  EXPECT_EQ(h.lines.back(), "three@3");
}

// Work done a step a task: each step takes a tenth of a second (the manual clock moved inside it,
// as the real clock moves while a task runs) and posts the next, due at once.
struct Chain {
  History& history;
  int left;
  void step() {
    history.lines.push_back("step@" + elapsed());
    manualClock()->setNow(now() + 0.1);
    if (--left > 0) mainQueue().async([this] { step(); });
  }
};

TEST(RunLoop, RunUntilIdleWithinLeavesAChainsLaterStepsOnceItsTimeHasPassed) {
  History h;
  Chain chain{h, 6};
  mainQueue().async([&] { chain.step(); });
  mainQueue().async(h.mark("queued"));
  // Before the deadline the steps they post run too; once it has passed, only what was queued
  // when it was called.
  runUntilIdleWithin(now() + 0.25);
  EXPECT_EQ(h.text(), "step@0 queued@0.1 step@0.1 step@0.2");
  EXPECT_EQ(pendingMainTasks(), 1u);
  // Called at its deadline, it runs what is queued and no step that posts.
  runUntilIdleWithin(now());
  EXPECT_EQ(h.lines.size(), 5u);
  EXPECT_EQ(pendingMainTasks(), 1u);
  // The chain ends at the loop's next turns, and runUntilIdle() runs all of it.
  runUntilIdle();
  EXPECT_EQ(h.text(), "step@0 queued@0.1 step@0.1 step@0.2 step@0.3 step@0.4 step@0.5");
  EXPECT_EQ(pendingMainTasks(), 0u);
}

// An input handled at a deadline (a person's command, whose answer is due) runs the loop as
// runUntilIdleWithin() it: what the input queued runs, a chain it finds going on waits.
TEST(RunLoop, RunUntilIdleUnderADeadlineLeavesAChainsLaterStepsOnceItHasPassed) {
  History h;
  Chain chain{h, 6};
  mainQueue().async([&] { chain.step(); });
  {
    const RunUntilIdleDeadline outer(now() + 0.25);
    runUntilIdle();
    EXPECT_EQ(h.text(), "step@0 step@0.1 step@0.2");
    {
      // The innermost scope holds, and its end brings the outer one back.
      const RunUntilIdleDeadline inner(now() + 10);
      mainQueue().async(h.mark("input"));
      runUntilIdle();
      EXPECT_EQ(h.text(), "step@0 step@0.1 step@0.2 step@0.3 input@0.4 step@0.4 step@0.5");
    }
    chain.left = 3;
    mainQueue().async([&] { chain.step(); });
    runUntilIdle();
    EXPECT_EQ(h.lines.size(), 8u);
    EXPECT_EQ(pendingMainTasks(), 1u);
  }
  // Out of every scope, runUntilIdle() runs the whole chain.
  runUntilIdle();
  EXPECT_EQ(h.lines.size(), 10u);
  EXPECT_EQ(pendingMainTasks(), 0u);
}

TEST(RunLoop, AdvanceWithNothingQueuedMovesTheClock) {
  advance(6 * 3600);
  EXPECT_EQ(now(), kManualClockStart + 6 * 3600);
  advance(-1);  // time never goes back
  EXPECT_EQ(now(), kManualClockStart + 6 * 3600);
}

TEST(RunLoop, RepeatingTimerFiresEveryIntervalUntilItInvalidatesItself) {
  History h;
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> captured = token;
  auto timer = NSTimer::scheduledTimer(1, true, [&h, token](NSTimer& t) {
    h.lines.push_back("tick@" + elapsed());
    if (++*token == 3) t.invalidate();
  });
  token.reset();
  EXPECT_TRUE(timer->isValid());
  runUntilIdle();
  EXPECT_EQ(h.text(), "");
  advance(10);
  EXPECT_EQ(h.text(), "tick@1 tick@2 tick@3");
  EXPECT_FALSE(timer->isValid());
  EXPECT_EQ(pendingMainTasks(), 0u);
  EXPECT_TRUE(captured.expired()) << "an invalidated timer releases its callback";
}

TEST(RunLoop, OneShotTimerFiresOnceAndInvalidatedTimerNeverFires) {
  History h;
  auto once = NSTimer::scheduledTimer(0.3, false,
                                      [&](NSTimer&) { h.lines.push_back("once@" + elapsed()); });
  auto never = NSTimer::scheduledTimer(0.2, true, [&](NSTimer&) { h.lines.push_back("never"); });
  auto other = NSTimer::scheduledTimer(0.1, false, [&](NSTimer&) { never->invalidate(); });
  EXPECT_EQ(pendingMainTasks(), 3u);
  advance(5);
  EXPECT_EQ(h.text(), "once@0.3");
  EXPECT_FALSE(once->isValid());
  EXPECT_FALSE(never->isValid());
  EXPECT_FALSE(other->isValid());
  EXPECT_EQ(pendingMainTasks(), 0u);
}

TEST(RunLoop, TimerKeepsItsScheduleWhenTheClockJumps) {
  History h;
  auto timer =
      NSTimer::scheduledTimer(1, true, [&](NSTimer&) { h.lines.push_back("tick@" + elapsed()); });
  manualClock()->setNow(kManualClockStart + 3.5);  // late: one firing, then back on the grid
  runUntilIdle();
  advance(1);
  EXPECT_EQ(h.text(), "tick@3.5 tick@4");
  timer->invalidate();
}

TEST(RunLoop, ExceptionInATaskReachesTheCallerAndLeavesTheRestQueued) {
  History h;
  mainQueue().async(h.mark("before"));
  mainQueue().async([] { throw std::runtime_error("boom"); });
  mainQueue().async(h.mark("after"));
  EXPECT_THROW(runUntilIdle(), std::runtime_error);
  EXPECT_EQ(h.text(), "before@0");
  EXPECT_EQ(pendingMainTasks(), 1u);
  runUntilIdle();
  EXPECT_EQ(h.text(), "before@0 after@0");

  mainQueue().asyncAfter(1, [] { throw std::logic_error("late"); });
  EXPECT_THROW(advance(2), std::logic_error);
  EXPECT_EQ(elapsed(), "1") << "advance stops at the failing deadline";
}

TEST(RunLoop, ThrowingTimerIsInvalidated) {
  auto timer = NSTimer::scheduledTimer(1, true, [](NSTimer&) { throw std::runtime_error("t"); });
  EXPECT_THROW(advance(1), std::runtime_error);
  EXPECT_FALSE(timer->isValid());
  EXPECT_EQ(pendingMainTasks(), 0u);
}

TEST(RunLoop, LoopFunctionsRefuseOtherThreads) {
  std::vector<std::string> failures;
  std::thread worker([&] {
    if (isMainThread()) failures.push_back("worker is main");
    try {
      runUntilIdle();
      failures.push_back("runUntilIdle ran");
    } catch (const std::logic_error&) {
    }
    try {
      advance(1);
      failures.push_back("advance ran");
    } catch (const std::logic_error&) {
    }
  });
  worker.join();
  EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST(RunLoop, WorkerThreadPostsRunOnTheMainThreadInEachThreadsOrder) {
  constexpr int kThreads = 4, kPosts = 200;
  std::vector<std::vector<int>> seen(kThreads);
  int offMain = 0;
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < kPosts; ++i) {
        mainQueue().async([&, t, i] {
          if (!isMainThread()) ++offMain;
          seen[t].push_back(i);
        });
      }
    });
  }
  auto total = [&] {
    size_t n = 0;
    for (const auto& s : seen) n += s.size();
    return n;
  };
  EXPECT_TRUE(runMainLoopUntil([&] { return total() == kThreads * kPosts; }, 20));
  for (auto& w : workers) w.join();
  runUntilIdle();
  EXPECT_EQ(offMain, 0);
  for (const auto& s : seen) {
    ASSERT_EQ(s.size(), static_cast<size_t>(kPosts));
    for (int i = 0; i < kPosts; ++i) ASSERT_EQ(s[i], i);
  }
}

TEST(RunLoop, RunMainLoopRunsUntilStoppedFromAnotherThread) {
  testsupport::Gate ran;
  int count = 0;
  std::thread worker([&] {
    mainQueue().async([&] { ++count; });
    mainQueue().async([&] {
      ++count;
      ran.open();
    });
    ASSERT_TRUE(ran.wait());
    stopMainLoop();
  });
  runMainLoop();
  worker.join();
  EXPECT_EQ(count, 2);
}

TEST(RunLoop, RunMainLoopStoppedByATask) {
  History h;
  mainQueue().async(h.mark("a"));
  mainQueue().async([] { stopMainLoop(); });
  mainQueue().async(h.mark("b"));
  runMainLoop();
  EXPECT_EQ(h.text(), "a@0");
  EXPECT_EQ(pendingMainTasks(), 1u);
}

// The one test on the real clock: the loop sleeps until the next deadline (tens of milliseconds).
TEST(RunLoop, RealClockSleepsUntilTheNextDeadline) {
  useRealClock();
  double start = now();
  std::vector<double> firedAfter;
  auto timer = NSTimer::scheduledTimer(0.01, true, [&](NSTimer& t) {
    firedAfter.push_back(now() - start);
    if (firedAfter.size() == 2) {
      t.invalidate();
      stopMainLoop();
    }
  });
  runMainLoop();
  ASSERT_EQ(firedAfter.size(), 2u);
  EXPECT_GE(firedAfter[0], 0.01);
  EXPECT_GE(firedAfter[1], 0.02);

  start = now();
  mainQueue().asyncAfter(0.03, [] { stopMainLoop(); });
  runMainLoop();
  EXPECT_GE(now() - start, 0.03);

  start = now();
  advance(0.02);
  EXPECT_GE(now() - start, 0.02);
}

// A command's handling marks what it posts; the mark goes on with every hand-over on the main
// thread (a task posts, a timer fires, an unawaited task posts), never with a worker's post or a
// post outside the marking. Only the awaited tasks count for the latest deadline.
TEST(RunLoop, MarksPassOnThroughEveryHandOverOnTheMainThread) {
  const uint64_t mark = newMainTaskMark();
  const uint64_t other = newMainTaskMark();
  EXPECT_NE(mark, 0u);
  EXPECT_NE(other, mark);
  History h;
  // Records the task's name, time and whether it runs under the mark.
  auto note = [&h, mark](const std::string& name) {
    h.lines.push_back(name + "@" + elapsed() + (currentMainTaskMark() == mark ? "+" : "-"));
  };
  {
    const MainTaskMarking marking(mark);
    EXPECT_EQ(currentMainTaskMark(), mark);
    mainQueue().async([&] {
      note("a");
      mainQueue().asyncAfter(1, [&] {
        note("b");
        mainQueue().asyncAfter(2, [&] { note("c"); });
      });
    });
    asyncAfterUnawaited(5, [&] {
      note("unawaited");
      mainQueue().asyncAfter(1, [&] { note("after-unawaited"); });
    });
    std::thread worker([&] {
      EXPECT_EQ(currentMainTaskMark(), 0u);
      mainQueue().asyncAfter(4, [&] { note("worker"); });
    });
    worker.join();
    {
      const MainTaskMarking inner(other);
      mainQueue().asyncAfter(8, [&] { note("other"); });
    }
    EXPECT_EQ(currentMainTaskMark(), mark);
  }
  EXPECT_EQ(currentMainTaskMark(), 0u);
  mainQueue().asyncAfter(7, [&] { note("outside"); });

  // The latest awaited deadline of the mark as the clock moves on.
  std::vector<std::optional<double>> latest{latestAwaitedDeadline(mark)};
  for (const double step : {0.0, 1.0, 2.0, 1.0, 1.0, 1.0, 1.0, 1.0}) {
    advance(step);
    latest.push_back(latestAwaitedDeadline(mark));
  }
  EXPECT_EQ(h.text(),
            "a@0+ b@1+ c@3+ worker@4- unawaited@5+ after-unawaited@6+ outside@7- other@8-");
  const double t = kManualClockStart;
  EXPECT_EQ(latest,
            (std::vector<std::optional<double>>{t, t + 1, t + 3, std::nullopt, std::nullopt, t + 6,
                                                std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(latestAwaitedDeadline(0), std::nullopt);

  // A task that throws leaves no mark behind it.
  {
    const MainTaskMarking marking(mark);
    mainQueue().async([] { throw std::runtime_error("boom"); });
  }
  EXPECT_THROW(runUntilIdle(), std::runtime_error);
  EXPECT_EQ(currentMainTaskMark(), 0u);
}

// A one-shot timer scheduled under a mark is awaited as a delayed task is; a repeating one is
// not (it never ends by itself), but what it posts carries the mark.
TEST(RunLoop, OneShotTimersAreAwaitedAndRepeatingOnesPassTheirMarkOn) {
  const uint64_t mark = newMainTaskMark();
  History h;
  std::shared_ptr<NSTimer> once;
  std::shared_ptr<NSTimer> every;
  {
    const MainTaskMarking marking(mark);
    once = NSTimer::scheduledTimer(2, false, [&](NSTimer&) { h.lines.push_back("once"); });
    every = NSTimer::scheduledTimer(1, true, [&](NSTimer& timer) {
      h.lines.push_back("tick@" + elapsed());
      if (h.lines.size() < 3) return;
      mainQueue().asyncAfter(0.5, h.mark("posted-by-tick"));
      timer.invalidate();
    });
  }
  EXPECT_EQ(latestAwaitedDeadline(mark), kManualClockStart + 2);
  advance(2);
  EXPECT_EQ(h.text(), "tick@1 once tick@2");
  EXPECT_EQ(latestAwaitedDeadline(mark), kManualClockStart + 2.5);
  advance(1);
  EXPECT_EQ(h.lines.back(), "posted-by-tick@2.5");
  EXPECT_EQ(latestAwaitedDeadline(mark), std::nullopt);
}

TEST(RunLoop, ResetClearsTasksTimersAndTheClock) {
  int ran = 0;
  mainQueue().async([&] { ++ran; });
  auto timer = NSTimer::scheduledTimer(1, true, [&](NSTimer&) { ++ran; });
  advance(30);
  resetForTests();
  EXPECT_EQ(pendingMainTasks(), 0u);
  EXPECT_FALSE(timer->isValid());
  EXPECT_EQ(now(), kManualClockStart);
  runUntilIdle();
  advance(5);
  EXPECT_EQ(ran, 31);
}

}  // namespace
}  // namespace platform
