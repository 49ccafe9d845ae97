#include "platform/foundation/Clock.h"

#include <chrono>
#include <mutex>

#include "platform/foundation/TestHooks.h"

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
  now_.store(seconds);
}
void ManualClock::advanceBy(double seconds) {
  double current = now_.load();
  while (!now_.compare_exchange_weak(current, current + seconds)) {
  }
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
  ProcessClock& p = processClock();
  std::lock_guard lock(p.mutex);
  p.clock = std::move(clock);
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

NSDate NSDate::now() {
  return NSDate{platform::now()};
}

double NSDate::timeIntervalSinceNow() const {
  return timeIntervalSince1970 - platform::now();
}

}  // namespace platform
