// The process clock and the date value.
//
// Models the platform's notion of "now" (NSDate): seconds since 1970-01-01 UTC. One process-wide
// clock answers every question about the time: the real clock (the system's wall clock) in the
// interactive program, or a manual clock that only moves when told to (tests, scripted runs).
// The main run loop (RunLoop.h) moves the manual clock in advance(); nothing else needs to.
// Not modelled: time zones and calendars (see CivilDate.h), leap seconds, clock changes by the
// user.
// Thread contract: any thread. Switching clocks is meant for start-up and tests, while no other
// thread depends on the time.
#pragma once

#include <atomic>
#include <compare>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

namespace platform {

// A source of the current time.
class Clock {
 public:
  virtual ~Clock();
  // Seconds since 1970-01-01 UTC.
  virtual double now() const = 0;
};

// The system's wall clock.
class RealClock final : public Clock {
 public:
  double now() const override;
};

// A clock that stands still until set or advanced. Any thread.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(double start);
  double now() const override;
  void setNow(double seconds);
  void advanceBy(double seconds);
  // Blocks until the clock reaches `seconds` or the clock is retired. Returns whether it
  // reached it.
  bool waitUntil(double seconds);
  // Wakes every waiter for good (the clock is being replaced).
  void retire();
  // Test inspection: threads inside waitUntil() now.
  size_t waiterCount() const;

 private:
  std::atomic<double> now_;
  // Guarded by `mutex_`; writers of `now_` take it too, so that waiters miss no change.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool retired_ = false;
  size_t waiters_ = 0;
};

// Where the manual clock starts unless told otherwise (2027-01-15T08:00:00Z).
inline constexpr double kManualClockStart = 1'800'000'000.0;

// Seconds since 1970-01-01 UTC from the current clock.
double now();

// Replaces the current clock with a fresh manual clock at `start`.
void useManualClock(double start = kManualClockStart);
// Replaces the current clock with the real clock.
void useRealClock();
// Replaces the current clock with any clock (tests injecting a clock of their own).
void useClock(std::shared_ptr<Clock> clock);
bool isManualClock();
// The current clock.
std::shared_ptr<Clock> currentClock();
// The current manual clock, or nullptr when the clock is not a ManualClock.
std::shared_ptr<ManualClock> manualClock();

// Blocks the calling thread for `seconds` of the process clock (the platform's thread sleep).
// Real clock: sleeps. Manual clock: off the main thread, waits until someone (the main thread's
// advance(), usually) moves the clock past the end, or the clock is replaced; on the main
// thread, where nobody else would move it, moves the manual clock forward by itself (running no
// main tasks). Off the main thread, the end of the workers (WorkerEnd.h) ends the sleep.
void sleepForTimeInterval(double seconds);

// A point in time. A value type; compare and subtract freely.
struct NSDate {
  double timeIntervalSince1970 = 0;

  // The current clock's time.
  static NSDate now();
  static NSDate dateWithTimeIntervalSince1970(double seconds) { return NSDate{seconds}; }
  static NSDate distantPast() { return NSDate{-62'135'769'600.0}; }   // 0001-01-01
  static NSDate distantFuture() { return NSDate{64'092'211'200.0}; }  // 4001-01-01

  // Seconds from `other` to this date (positive when this date is later).
  double timeIntervalSinceDate(NSDate other) const {
    return timeIntervalSince1970 - other.timeIntervalSince1970;
  }
  // Seconds from the current time to this date (negative when this date is in the past).
  double timeIntervalSinceNow() const;
  NSDate addingTimeInterval(double seconds) const {
    return NSDate{timeIntervalSince1970 + seconds};
  }
  auto operator<=>(const NSDate&) const = default;
};

}  // namespace platform
