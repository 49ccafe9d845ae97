// The main run loop, the main queue, timers and serial dispatch queues.
//
// Models the platform's main thread run loop (NSRunLoop/the main dispatch queue) and private
// serial dispatch queues. The main queue holds tasks ordered by deadline (seconds on the process
// clock, Clock.h), first in first out at equal deadlines. Nothing runs by itself: the main thread
// runs due tasks in runUntilIdle(), advance() or runMainLoop(). Work posted to the main queue
// never runs inline, not even when posted from the main thread. A task's exception leaves the
// loop function that ran it (so it reaches the test); the remaining tasks stay queued.
// Not modelled: run loop modes, sources other than tasks and timers, timer tolerance, dispatch
// groups, barriers, target queues, priorities.
// Thread contract: posting (async, asyncAfter, asyncAfterUnawaited) from any thread; running the
// loop (runUntilIdle, advance, runMainLoop, runMainLoopUntil) on the main thread only; stopMainLoop
// from any thread. NSTimer is main-thread only except isValid().
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>

namespace platform {

// A queue of blocks.
class DispatchQueue {
 public:
  virtual ~DispatchQueue();
  // Queues `fn`; it never runs inline.
  virtual void async(std::function<void()> fn) = 0;
  // Queues `fn` once `seconds` have passed on the process clock (at once when <= 0).
  virtual void asyncAfter(double seconds, std::function<void()> fn) = 0;
};

// The main queue: tasks run on the main thread, inside the loop functions below.
DispatchQueue& mainQueue();

// Marks. A main task may carry a mark that names its cause: the command of the device's command
// line whose handling posted it (AnswerRule.h waits for the delayed tasks of the command it
// answers). A task posted on the main thread carries the mark current there: inside a task,
// that task's own, so the mark passes on through every hand-over on the main thread; outside
// any task, the one a MainTaskMarking in scope sets. Off the main thread nothing is current:
// what a worker posts carries no mark (0). A one-shot timer's firing carries the mark current
// when it was scheduled, a repeating timer's too.
// A task is awaited (latestAwaitedDeadline) unless it was posted with asyncAfterUnawaited or is a
// repeating timer's firing; an unawaited task still passes its mark on to what it posts.

// A mark never given before, never 0. REQUIRES: main thread.
uint64_t newMainTaskMark();
// The mark a post from the calling thread carries now (0 for none).
uint64_t currentMainTaskMark();

// While it lives, posts from the main thread outside a task carry `mark` (scopes nest).
// REQUIRES: made and destroyed on the main thread, in reverse order of making.
class MainTaskMarking final {
 public:
  explicit MainTaskMarking(uint64_t mark);
  ~MainTaskMarking();
  MainTaskMarking(const MainTaskMarking&) = delete;
  MainTaskMarking& operator=(const MainTaskMarking&) = delete;

 private:
  uint64_t outer_;
};

// Queues `fn` on the main queue once `seconds` have passed, as mainQueue().asyncAfter does, but
// as a task no answer waits for: a time-out, a look shown only when work is late, the end of an
// animation (whose time settling knows by itself). Any thread.
void asyncAfterUnawaited(double seconds, std::function<void()> fn);

// Makes the calling thread the main thread (the process's first thread is the main thread
// until then). The test runner calls it at start; the program entry need not.
void makeCurrentThreadMain();
// True on the main thread.
bool isMainThread();

// Runs every task that is due now, including tasks they post that are due now, until none is;
// while a RunUntilIdleDeadline is in scope, as runUntilIdleWithin() its deadline.
// REQUIRES: main thread.
void runUntilIdle();

// As runUntilIdle(), but once the process clock has passed `deadline` only the tasks that were
// queued when it was called still run: tasks those post (the next step of work done a step a
// task) wait for the loop's next turn. With the manual clock the clock stands still while tasks
// run, so this differs from runUntilIdle() only when called at or after `deadline`.
// REQUIRES: main thread.
void runUntilIdleWithin(double deadline);

// While one is in scope, runUntilIdle() runs as runUntilIdleWithin(deadline): once the process
// clock has passed the deadline, an input still sets off what it sets off (the tasks queued when
// the loop is run), but a chain of tasks that each post the next (work done a step a task, such
// as a map's pins placed a few thousand at a time) goes on at the loop's next turn instead of
// inside the input. A person's command at the device's command line is handled so, its answer
// due by then (AnswerRule.h). Scopes nest; the innermost holds.
// REQUIRES: main thread.
class RunUntilIdleDeadline final {
 public:
  explicit RunUntilIdleDeadline(double deadline);
  ~RunUntilIdleDeadline();
  RunUntilIdleDeadline(const RunUntilIdleDeadline&) = delete;
  RunUntilIdleDeadline& operator=(const RunUntilIdleDeadline&) = delete;

 private:
  std::optional<double> outer_;
};

// Lets `seconds` pass. With the manual clock: steps the clock deadline by deadline up to now +
// seconds, running the due tasks at each step (and those they post), then sets the clock to the
// end time and runs what is due. With the real clock: runs the loop in real time for `seconds`,
// as runUntilIdleWithin() runs it: a chain of tasks, each posting the next, does not hold it
// past that time.
// REQUIRES: main thread.
void advance(double seconds);

// Runs the loop until stopMainLoop(): due tasks run, and in between the thread sleeps until the
// next deadline (real clock) or until another thread posts. With the manual clock only posts
// wake it, as deadlines never come by themselves. A stop requested while the loop is not
// running ends the next run at once.
// REQUIRES: main thread.
void runMainLoop();
// Asks runMainLoop() to return after the current task. Any thread.
void stopMainLoop();

// Runs due tasks, and waits (in real time, at most `timeoutSeconds`) for other threads to post,
// until `done()` holds. Returns whether it did. For tests whose work finishes on worker threads
// that post back to the main queue. Does not move the manual clock.
// REQUIRES: main thread.
bool runMainLoopUntil(const std::function<bool()>& done, double timeoutSeconds = 10);

// Benchmark inspection: after each main task runs, `observer` hears (on the main thread) the
// seconds the task took itself (`own`: without the tasks that ran inside it, as an input that
// settles runs the loop), from its start to its end (`span`), and the type of the function the
// task ran (for a lambda, a name that tells the code that posted it). An empty function removes
// it (the default: tasks are not timed).
// REQUIRES: main thread.
void setMainTaskObserver(
    std::function<void(double own, double span, const std::type_info& task)> observer);

// Test inspection: the number of queued main tasks (due or not, timers included) and the
// earliest deadline among them.
size_t pendingMainTasks();
std::optional<double> nextMainDeadline();
// The latest deadline among the queued awaited tasks that carry `mark` (not 0); nothing when
// none is queued.
std::optional<double> latestAwaitedDeadline(uint64_t mark);
// The earliest of them.
std::optional<double> earliestAwaitedDeadline(uint64_t mark);

// A timer on the main run loop. The run loop keeps a scheduled timer alive until it is
// invalidated (or, for a one-shot timer, has fired). A repeating timer fires every `interval`
// seconds from its first deadline; it may invalidate itself inside its callback.
// Thread contract: main thread, except isValid() (any thread).
class NSTimer final : public std::enable_shared_from_this<NSTimer> {
 public:
  using Callback = std::function<void(NSTimer&)>;

  // Schedules a timer whose first deadline is now + interval. The callback is released when
  // the timer is invalidated.
  static std::shared_ptr<NSTimer> scheduledTimer(double interval, bool repeats, Callback fn);

  // Stops the timer for good and releases its callback (after the call when invoked from it).
  void invalidate();
  bool isValid() const { return valid_.load(); }
  double timeInterval() const { return interval_; }
  bool repeats() const { return repeats_; }
  // The next deadline on the process clock.
  double fireDate() const { return fireDate_; }

  NSTimer(const NSTimer&) = delete;
  NSTimer& operator=(const NSTimer&) = delete;

  // Use scheduledTimer().
  struct Private {};
  NSTimer(Private, double interval, bool repeats, Callback fn);

 private:
  void schedule();
  void fire();

  // Constant after construction.
  const double interval_;
  const bool repeats_;
  // Main-thread state.
  Callback fn_;
  double fireDate_ = 0;
  uint64_t pendingTask_ = 0;  // the queued firing, 0 when none
  uint64_t mark_ = 0;         // the mark its firings carry (MainTaskMarking)
  bool firing_ = false;
  std::atomic<bool> valid_{true};

  friend void invalidateTimerForReset(NSTimer&);
};

// A serial queue with a thread of its own: blocks run one at a time, in the order queued.
// Destroying the queue runs the blocks already queued, then ends the thread; so does the end of
// the workers (WorkerEnd.h), after which the queue takes no more blocks. An exception escaping
// an async block is a programming error: it is logged and the process terminates.
// Thread contract: any thread.
class SerialDispatchQueue final : public DispatchQueue {
 public:
  explicit SerialDispatchQueue(std::string label = "serial");
  ~SerialDispatchQueue() override;
  SerialDispatchQueue(const SerialDispatchQueue&) = delete;
  SerialDispatchQueue& operator=(const SerialDispatchQueue&) = delete;

  void async(std::function<void()> fn) override;
  // The delay is measured on the process clock by the main run loop, which then queues `fn`
  // here.
  void asyncAfter(double seconds, std::function<void()> fn) override;
  // Runs `fn` on the queue and waits for it; its exception is rethrown here.
  // REQUIRES: not called from a block of this queue (that would wait forever; it throws
  // std::logic_error instead).
  void sync(const std::function<void()>& fn);
  // True when called from a block of this queue.
  bool isCurrent() const;
  const std::string& label() const;

  // The queue's state, shared with its thread (SerialDispatchQueue.cpp).
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace platform
