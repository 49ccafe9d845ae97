// Test helpers for genuinely threaded tests: a one-shot gate and a counter to wait on.
// Waits are bounded (real time) so that a fault fails the test instead of hanging it.
// Thread contract: any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "support/Patience.h"

namespace testsupport {

inline constexpr std::chrono::seconds kThreadTestTimeout = test::kThreadWait;

// Closed until open(); waiters block until then.
class Gate final {
 public:
  // Notifies under the lock, so that a waiter that owns the gate may destroy it on waking.
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Returns whether the gate opened in time.
  bool wait() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kThreadTestTimeout, [this] { return open_; });
  }
  bool isOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// A counter that threads raise and others wait on.
class Counter final {
 public:
  int increment() {
    std::lock_guard lock(mutex_);
    changed_.notify_all();
    return ++value_;
  }
  int value() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  // Returns whether the counter reached `target` in time.
  bool waitFor(int target) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kThreadTestTimeout, [&] { return value_ >= target; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int value_ = 0;
};

}  // namespace testsupport
