#include "platform/foundation/RunLoop.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NoDestructor.h"
#include "platform/foundation/TestHooks.h"

namespace platform {
namespace {

// A queued main task. Timer firings carry their timer so that a reset can invalidate it.
struct Task {
  std::function<void()> fn;
  std::shared_ptr<NSTimer> timer;
  uint64_t mark = 0;    // its cause (MainTaskMarking), 0 for none
  bool awaited = true;  // false: posted with asyncAfterUnawaited, or a repeating timer's firing
};

// The mark current on this thread: set only on the main thread, by MainTaskMarking (runTask
// makes one for the task it runs, which ends also when the task throws).
thread_local uint64_t tCurrentMark = 0;

using TaskKey = std::pair<double, uint64_t>;  // (deadline, sequence): FIFO at equal deadlines

// The main run loop's queue. Guarded by `mutex`.
struct MainLoop {
  std::mutex mutex;
  std::condition_variable posted;
  std::map<TaskKey, Task> tasks;
  uint64_t nextSequence = 1;
  uint64_t postCount = 0;  // changes on every post and stop request; waiters watch it
  bool stopRequested = false;
};

void resetMainLoop();

MainLoop& mainLoop() {
  // Workers post to it until the process ends: it outlives the static destructors.
  static NoDestructor<MainLoop> instance;
  static std::once_flag hook;
  std::call_once(hook, [] { addResetHook(resetMainLoop); });
  return instance.get();
}

std::atomic<std::thread::id>& mainThreadId() {
  static std::atomic<std::thread::id> id{std::this_thread::get_id()};
  return id;
}
// The process's first thread is the main thread: this runs during static initialisation.
const bool kMainThreadRecorded = (mainThreadId().load(), true);

uint64_t post(double deadline, Task task) {
  MainLoop& loop = mainLoop();
  uint64_t sequence;
  {
    std::lock_guard lock(loop.mutex);
    sequence = loop.nextSequence++;
    loop.tasks.emplace(TaskKey{deadline, sequence}, std::move(task));
    ++loop.postCount;
  }
  loop.posted.notify_all();
  return sequence;
}

// Removes a queued task; returns it so that the caller destroys it outside the lock.
std::optional<Task> cancel(double deadline, uint64_t sequence) {
  MainLoop& loop = mainLoop();
  std::lock_guard lock(loop.mutex);
  auto node = loop.tasks.extract(TaskKey{deadline, sequence});
  if (node.empty()) return std::nullopt;
  return std::move(node.mapped());
}

// The earliest due task, or nothing; with `lastSequence`, only a task queued no later than it.
std::optional<Task> popDue(std::optional<uint64_t> lastSequence = std::nullopt) {
  MainLoop& loop = mainLoop();
  double current = now();
  std::lock_guard lock(loop.mutex);
  auto first = loop.tasks.begin();
  if (lastSequence) {
    while (first != loop.tasks.end() && first->first.second > *lastSequence) ++first;
  }
  if (first == loop.tasks.end() || first->first.first > current) return std::nullopt;
  auto node = loop.tasks.extract(first);
  return std::move(node.mapped());
}

// The sequence number of the task queued last.
uint64_t lastQueued() {
  MainLoop& loop = mainLoop();
  std::lock_guard lock(loop.mutex);
  return loop.nextSequence - 1;
}

// The observer of task times (setMainTaskObserver) and, for the task running now, the time
// spent in tasks that ran inside it. Main thread only.
std::function<void(double, double, const std::type_info&)>& taskObserver() {
  static std::function<void(double, double, const std::type_info&)> observer;
  return observer;
}
double& nestedTaskSeconds() {
  static double seconds = 0;
  return seconds;
}

// Runs one task; with an observer, reports its own time (without the tasks it ran itself).
void runTask(Task& task) {
  const MainTaskMarking mark(task.mark);  // what the task posts carries its mark
  if (!taskObserver()) {
    task.fn();
    return;
  }
  using Steady = std::chrono::steady_clock;
  const double outerNested = std::exchange(nestedTaskSeconds(), 0.0);
  const Steady::time_point start = Steady::now();
  task.fn();
  const double total = std::chrono::duration<double>(Steady::now() - start).count();
  const double own = total - nestedTaskSeconds();
  nestedTaskSeconds() = outerNested + total;
  if (taskObserver()) taskObserver()(own, total, task.fn.target_type());
}

void runDue() {
  while (std::optional<Task> task = popDue()) runTask(*task);
}

void requireMainThread(const char* what) {
  if (!isMainThread()) throw std::logic_error(std::string(what) + " called off the main thread");
}

class MainDispatchQueue final : public DispatchQueue {
 public:
  void async(std::function<void()> fn) override {
    post(now(), Task{std::move(fn), nullptr, tCurrentMark, true});
  }
  void asyncAfter(double seconds, std::function<void()> fn) override {
    post(now() + std::max(seconds, 0.0), Task{std::move(fn), nullptr, tCurrentMark, true});
  }
};

std::chrono::duration<double> secondsUntil(double deadline) {
  return std::chrono::duration<double>(std::max(deadline - now(), 0.0));
}

// Waits on the lock until a post (or stop request), `realDeadline` or the earliest task's
// deadline (real clock only) if sooner. REQUIRES: `lock` holds the loop's mutex and no task is
// due.
void waitForWork(std::unique_lock<std::mutex>& lock, std::optional<double> clockDeadline) {
  MainLoop& loop = mainLoop();
  uint64_t seen = loop.postCount;
  auto woken = [&] { return loop.postCount != seen; };
  if (!isManualClock() && !loop.tasks.empty()) {
    double first = loop.tasks.begin()->first.first;
    clockDeadline = clockDeadline ? std::min(*clockDeadline, first) : first;
  }
  if (clockDeadline) {
    loop.posted.wait_for(lock, secondsUntil(*clockDeadline), woken);
  } else {
    loop.posted.wait(lock, woken);
  }
}

bool hasDueTask(const MainLoop& loop) {
  return !loop.tasks.empty() && loop.tasks.begin()->first.first <= now();
}

void resetMainLoop() {
  MainLoop& loop = mainLoop();
  std::map<TaskKey, Task> dropped;
  {
    std::lock_guard lock(loop.mutex);
    dropped.swap(loop.tasks);
    loop.stopRequested = false;
    ++loop.postCount;
  }
  for (auto& [key, task] : dropped) {
    if (task.timer) invalidateTimerForReset(*task.timer);
  }
}

}  // namespace

DispatchQueue::~DispatchQueue() = default;

DispatchQueue& mainQueue() {
  // Reached from worker threads until the process ends, as the loop is.
  static NoDestructor<MainDispatchQueue> queue;
  return queue.get();
}

uint64_t newMainTaskMark() {
  requireMainThread("newMainTaskMark()");
  static uint64_t last = 0;
  return ++last;
}

uint64_t currentMainTaskMark() {
  return tCurrentMark;
}

MainTaskMarking::MainTaskMarking(uint64_t mark) : outer_(std::exchange(tCurrentMark, mark)) {}

MainTaskMarking::~MainTaskMarking() {
  tCurrentMark = outer_;
}

void asyncAfterUnawaited(double seconds, std::function<void()> fn) {
  post(now() + std::max(seconds, 0.0), Task{std::move(fn), nullptr, tCurrentMark, false});
}

void makeCurrentThreadMain() {
  mainThreadId().store(std::this_thread::get_id());
}

bool isMainThread() {
  return mainThreadId().load() == std::this_thread::get_id();
}

namespace {

// The deadline of the innermost RunUntilIdleDeadline in scope. Main thread only.
std::optional<double>& idleDeadline() {
  static std::optional<double> deadline;
  return deadline;
}

}  // namespace

RunUntilIdleDeadline::RunUntilIdleDeadline(double deadline)
    : outer_((requireMainThread("RunUntilIdleDeadline"), idleDeadline())) {
  idleDeadline() = deadline;
}

RunUntilIdleDeadline::~RunUntilIdleDeadline() {
  idleDeadline() = outer_;
}

void runUntilIdle() {
  requireMainThread("runUntilIdle()");
  if (const std::optional<double> deadline = idleDeadline()) {
    runUntilIdleWithin(*deadline);
    return;
  }
  runDue();
}

void runUntilIdleWithin(double deadline) {
  requireMainThread("runUntilIdleWithin()");
  const uint64_t queued = lastQueued();
  for (;;) {
    std::optional<Task> task =
        now() < deadline ? popDue() : popDue(std::optional<uint64_t>(queued));
    if (!task) return;
    runTask(*task);
  }
}

void advance(double seconds) {
  requireMainThread("advance()");
  MainLoop& loop = mainLoop();
  std::shared_ptr<ManualClock> clock = manualClock();
  double target = now() + std::max(seconds, 0.0);
  if (!clock) {
    for (;;) {
      // A chain of due tasks, each posting the next, does not hold the loop past its time.
      runUntilIdleWithin(target);
      std::unique_lock lock(loop.mutex);
      if (now() >= target) return;
      if (!hasDueTask(loop)) waitForWork(lock, target);
    }
  }
  runDue();
  for (;;) {
    double next;
    {
      std::lock_guard lock(loop.mutex);
      if (loop.tasks.empty()) break;
      next = loop.tasks.begin()->first.first;
    }
    if (next > target) break;
    if (next > clock->now()) clock->setNow(next);
    runDue();
  }
  if (clock->now() < target) clock->setNow(target);
  runDue();
}

void runMainLoop() {
  requireMainThread("runMainLoop()");
  MainLoop& loop = mainLoop();
  for (;;) {
    {
      std::unique_lock lock(loop.mutex);
      if (loop.stopRequested) {
        loop.stopRequested = false;
        return;
      }
      if (!hasDueTask(loop)) {
        waitForWork(lock, std::nullopt);
        continue;
      }
    }
    if (std::optional<Task> task = popDue()) runTask(*task);
  }
}

void stopMainLoop() {
  MainLoop& loop = mainLoop();
  {
    std::lock_guard lock(loop.mutex);
    loop.stopRequested = true;
    ++loop.postCount;
  }
  loop.posted.notify_all();
}

bool runMainLoopUntil(const std::function<bool()>& done, double timeoutSeconds) {
  requireMainThread("runMainLoopUntil()");
  MainLoop& loop = mainLoop();
  auto giveUp = std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(std::max(timeoutSeconds, 0.0)));
  for (;;) {
    runDue();
    if (done()) return true;
    std::unique_lock lock(loop.mutex);
    if (hasDueTask(loop)) continue;
    uint64_t seen = loop.postCount;
    if (!loop.posted.wait_until(lock, giveUp, [&] { return loop.postCount != seen; })) {
      lock.unlock();
      runDue();
      return done();
    }
  }
}

void setMainTaskObserver(
    std::function<void(double own, double span, const std::type_info& task)> observer) {
  requireMainThread("setMainTaskObserver()");
  taskObserver() = std::move(observer);
}

size_t pendingMainTasks() {
  MainLoop& loop = mainLoop();
  std::lock_guard lock(loop.mutex);
  return loop.tasks.size();
}

std::optional<double> nextMainDeadline() {
  MainLoop& loop = mainLoop();
  std::lock_guard lock(loop.mutex);
  if (loop.tasks.empty()) return std::nullopt;
  return loop.tasks.begin()->first.first;
}

std::optional<double> latestAwaitedDeadline(uint64_t mark) {
  if (mark == 0) return std::nullopt;
  MainLoop& loop = mainLoop();
  std::lock_guard lock(loop.mutex);
  for (auto it = loop.tasks.rbegin(); it != loop.tasks.rend(); ++it) {
    if (it->second.mark == mark && it->second.awaited) return it->first.first;
  }
  return std::nullopt;
}

std::optional<double> earliestAwaitedDeadline(uint64_t mark) {
  if (mark == 0) return std::nullopt;
  MainLoop& loop = mainLoop();
  std::lock_guard lock(loop.mutex);
  for (const auto& [key, task] : loop.tasks) {
    if (task.mark == mark && task.awaited) return key.first;
  }
  return std::nullopt;
}

// ---- NSTimer ----

NSTimer::NSTimer(Private, double interval, bool repeats, Callback fn)
    : interval_(interval > 0 ? interval : 0.0001), repeats_(repeats), fn_(std::move(fn)) {}

std::shared_ptr<NSTimer> NSTimer::scheduledTimer(double interval, bool repeats, Callback fn) {
  auto timer = std::make_shared<NSTimer>(Private{}, interval, repeats, std::move(fn));
  timer->fireDate_ = now() + timer->interval_;
  timer->mark_ = tCurrentMark;
  timer->schedule();
  return timer;
}

void NSTimer::schedule() {
  std::shared_ptr<NSTimer> self = shared_from_this();
  pendingTask_ = post(fireDate_, Task{[self] { self->fire(); }, self, mark_, !repeats_});
}

void NSTimer::fire() {
  pendingTask_ = 0;
  if (!valid_.load()) return;
  Callback fn = std::move(fn_);
  fn_ = nullptr;
  firing_ = true;
  try {
    fn(*this);
  } catch (...) {
    firing_ = false;
    valid_.store(false);
    throw;
  }
  firing_ = false;
  if (!valid_.load()) return;
  if (!repeats_) {
    valid_.store(false);
    return;
  }
  fn_ = std::move(fn);
  double current = now();
  do {
    fireDate_ += interval_;
  } while (fireDate_ <= current);
  schedule();
}

void NSTimer::invalidate() {
  std::shared_ptr<NSTimer> keepAlive = shared_from_this();
  valid_.store(false);
  std::optional<Task> queued;
  if (pendingTask_ != 0) queued = cancel(fireDate_, pendingTask_);
  pendingTask_ = 0;
  Callback released = std::move(fn_);
  fn_ = nullptr;
}

void invalidateTimerForReset(NSTimer& timer) {
  timer.valid_.store(false);
  timer.pendingTask_ = 0;
  timer.fn_ = nullptr;
}

}  // namespace platform
