/*
 * Keeps one process-wide clock behind a mutex-guarded shared pointer and routes now() and thread
 * sleeps through it. Readers copy the pointer under the lock and call it outside the lock, so a
 * clock replaced by useClock stays alive for any caller still holding it. ManualClock keeps its
 * time in an atomic for lock-free reads, but changes it under its mutex and notifies a condition
 * variable, so waitUntil sleepers re-check after each set or advance. Replacing a manual clock
 * retires it, which wakes its waiters.
 */
#include "platform/foundation/Clock.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "platform/foundation/WorkerActivity.h"
#include "platform/foundation/WorkerEnd.h"

namespace platform {

Clock::~Clock() = default;

double RealClock::now() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

ManualClock::ManualClock(double start) : now_(start) {}

double ManualClock::now() const {
  return now_.load();
}

void ManualClock::setNow(double seconds) {
  std::lock_guard lock(mutex_);
  now_.store(seconds);
  changed_.notify_all();
}

void ManualClock::advanceBy(double seconds) {
  std::lock_guard lock(mutex_);
  // The read and the store both happen under mutex_, so two advances cannot lose an increment: 100
  // advanced by 5 and by 3 from two threads ends at 108.
  now_.store(now_.load() + seconds);
  changed_.notify_all();
}

bool ManualClock::waitUntil(double seconds) {
  std::unique_lock lock(mutex_);
  ++waiters_;
  // The predicate form re-checks after spurious wake-ups, and retired_ lets waiters leave once the
  // clock is replaced even though its time will never move again.
  changed_.wait(lock, [&] { return retired_ || now_.load() >= seconds; });
  --waiters_;
  // Reads the time again, so a retired clock that had already reached the deadline still answers
  // true.
  return now_.load() >= seconds;
}

size_t ManualClock::waiterCount() const {
  std::lock_guard lock(mutex_);
  return waiters_;
}

void ManualClock::retire() {
  std::lock_guard lock(mutex_);
  retired_ = true;
  changed_.notify_all();
}

namespace {

// The process clock. Guarded by its mutex; readers copy the pointer and ask it outside the lock.
struct ProcessClock {
  std::mutex mutex;
  std::shared_ptr<Clock> clock = std::make_shared<RealClock>();
};

ProcessClock& processClock() {
  static ProcessClock instance;
  static std::once_flag hook;
  // Tests start every test from a fresh manual clock at the same time.
  std::call_once(hook, [] { addResetHook([] { useManualClock(); }); });
  return instance;
}

}  // namespace

std::shared_ptr<Clock> currentClock() {
  ProcessClock& p = processClock();
  std::lock_guard lock(p.mutex);
  return p.clock;
}

double now() {
  return currentClock()->now();
}

void useClock(std::shared_ptr<Clock> clock) {
  std::shared_ptr<Clock> previous;
  {
    ProcessClock& p = processClock();
    std::lock_guard lock(p.mutex);
    // Only the swap happens under the process lock; the old clock is retired after the lock is
    // released.
    previous = std::exchange(p.clock, std::move(clock));
  }
  // Threads sleeping on a manual clock that is going away wake up.
  if (auto manual = std::dynamic_pointer_cast<ManualClock>(previous)) manual->retire();
}

void useManualClock(double start) {
  useClock(std::make_shared<ManualClock>(start));
}
void useRealClock() {
  useClock(std::make_shared<RealClock>());
}

std::shared_ptr<ManualClock> manualClock() {
  return std::dynamic_pointer_cast<ManualClock>(currentClock());
}

bool isManualClock() {
  return manualClock() != nullptr;
}

void sleepForTimeInterval(double seconds) {
  // Zero or negative durations return at once, without advancing or waiting.
  if (seconds <= 0) return;
  std::shared_ptr<ManualClock> manual = manualClock();
  if (!manual) {
    ClockPark park(now() + seconds);
    sleepUnlessWorkersEnd(seconds);
  } else if (isMainThread()) {
    // Waiting here would never end, because the main thread is the one that moves the manual
    // clock, so it moves the clock itself.
    manual->advanceBy(seconds);
  } else {
    // The deadline comes from the manual clock's own time: at 1000 with 2.5 seconds, the thread
    // waits until 1002.5.
    const double deadline = manual->now() + seconds;
    ClockPark park(deadline);
    manual->waitUntil(deadline);
  }
}

NSDate NSDate::now() {
  return NSDate{platform::now()};
}

double NSDate::timeIntervalSinceNow() const {
  // Positive when the date lies ahead of the current clock, e.g. a date at 1010 read at 1000 gives
  // 10.
  return timeIntervalSince1970 - platform::now();
}

}  // namespace platform
