// A process-wide slot for one shared instance: created on first use, kept for the rest of the
// process, and dropped by the test reset so each test starts without one.
//
// Thread contract: get() from any thread; the instance is created under the slot's lock, so two
// threads asking first get the same one. Ownership: the slot holds the instance; callers share
// it. Declare a slot as a function-local static so it outlives every caller.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/foundation/TestHooks.h"

namespace platform {

template <typename T>
class SharedSlot {
 public:
  using Factory = std::function<std::shared_ptr<T>()>;
  // Runs on the instance before a test reset drops it (to break cycles it is part of).
  using BeforeReset = std::function<void(T&)>;

  explicit SharedSlot(Factory make, BeforeReset beforeReset = {})
      : make_(std::move(make)), beforeReset_(std::move(beforeReset)) {}
  SharedSlot(const SharedSlot&) = delete;
  SharedSlot& operator=(const SharedSlot&) = delete;

  std::shared_ptr<T> get() {
    std::lock_guard lock(mutex_);
    if (!resetRegistered_) {
      resetRegistered_ = true;
      addResetHook([this] { reset(); });
    }
    if (!instance_) instance_ = make_();
    return instance_;
  }

 private:
  void reset() {
    std::shared_ptr<T> dropped;
    {
      std::lock_guard lock(mutex_);
      if (instance_ && beforeReset_) beforeReset_(*instance_);
      dropped = std::move(instance_);
    }
    // Released outside the lock: the instance's destructor may ask other slots for theirs.
  }

  const Factory make_;
  const BeforeReset beforeReset_;
  std::mutex mutex_;
  std::shared_ptr<T> instance_;
  bool resetRegistered_ = false;
};

}  // namespace platform
