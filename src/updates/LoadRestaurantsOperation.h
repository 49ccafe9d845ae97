// The copy-in screen's attempt loop: asks the database object, once a second, to open a guide
// that a person copied into Documents, until it is ready; then posts "RestaurantsLoaded" with
// the operation as its object.
//
// Each round reads the readiness flag and, when not ready, makes one attempt (CopyInWatch.h:
// only a file whose size held still since the last attempt, opened throughout); both run on
// the operation's thread, so checking a large guide never holds up the main thread. Then the
// thread sleeps 1.0 s on the process clock and ends, posting nothing, when the operation was
// cancelled meanwhile. A database object that is ready at the start is announced at once,
// without an attempt. The attempt observer (set before the operation is queued) hears each
// attempt's outcome on the main thread, through the main queue.
// Operations run on copyInQueue(), a concurrent queue of their own that lives as long as the
// process, so an earlier, cancelled operation may finish its pause while a new one starts. A
// test reset cancels every operation still running.
// Thread contract: construction and cancel on any thread; main() on the queue's thread.
// Ownership: shares the database object; the queue keeps the operation until it ends.
#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/NSOperationQueue.h"
#include "updates/CopyInWatch.h"

class Restaurants;

class LoadRestaurantsOperation final : public platform::NSOperation {
 public:
  static constexpr const char* kLoadedNotification = "RestaurantsLoaded";
  static constexpr double kPause = 1.0;

  // Over the shared database object (created when the process has none yet).
  LoadRestaurantsOperation();
  explicit LoadRestaurantsOperation(std::shared_ptr<Restaurants> restaurants);
  ~LoadRestaurantsOperation() override;

  // REQUIRES: called before the operation is queued.
  void setAttemptObserver(std::function<void(const CopyInWatch::Outcome&)> observer) {
    observer_ = std::move(observer);
  }

  const std::shared_ptr<Restaurants>& restaurants() const { return restaurants_; }

 protected:
  void main() override;

 private:
  const std::shared_ptr<Restaurants> restaurants_;
  std::function<void(const CopyInWatch::Outcome&)> observer_;
  CopyInWatch watch_;  // used on the operation's thread only
};

// The queue of the copy-in operations.
platform::NSOperationQueue& copyInQueue();
