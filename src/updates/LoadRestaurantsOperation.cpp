/*
 * Runs a background operation that retries loading the guide until it is ready, reports each
 * attempt to an observer on the main queue, and posts a notification once loaded. Every live
 * operation is tracked under a mutex so the test reset hook can cancel them all.
 */
#include "updates/LoadRestaurantsOperation.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "database/AppEnding.h"
#include "database/Restaurants.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "platform/foundation/WorkerActivity.h"

namespace {

// The operations alive, for the reset.
struct LiveOperations {
  std::mutex mutex;
  std::vector<LoadRestaurantsOperation*> operations;
};

LiveOperations& live() {
  // Intentionally leaked so it outlives static destruction; the reset hook is registered once, on
  // first use.
  static LiveOperations* instance = [] {
    platform::addResetHook([] {
      LiveOperations& l = live();
      std::lock_guard lock(l.mutex);
      for (LoadRestaurantsOperation* op : l.operations) op->cancel();
    });
    return new LiveOperations;
  }();
  return *instance;
}

}  // namespace

platform::NSOperationQueue& copyInQueue() {
  static auto* queue = [] {
    auto* q = new platform::NSOperationQueue;  // lives as long as the process
    q->setName("copy-in");
    return q;
  }();
  return *queue;
}

LoadRestaurantsOperation::LoadRestaurantsOperation()
    : LoadRestaurantsOperation(Restaurants::shared()) {}

LoadRestaurantsOperation::LoadRestaurantsOperation(std::shared_ptr<Restaurants> restaurants)
    : restaurants_(std::move(restaurants)) {
  // Registration and removal under the mutex keep the reset hook from cancelling a destroyed
  // operation.
  LiveOperations& l = live();
  std::lock_guard lock(l.mutex);
  l.operations.push_back(this);
}

LoadRestaurantsOperation::~LoadRestaurantsOperation() {
  LiveOperations& l = live();
  std::lock_guard lock(l.mutex);
  l.operations.erase(std::find(l.operations.begin(), l.operations.end(), this));
}

void LoadRestaurantsOperation::main() {
  // A cancelled operation ends without trying and without posting kLoadedNotification.
  if (isCancelled()) return;
  // The attempts run here, off the main thread: checking a whole guide takes a while.
  while (!restaurants_->ready()) {
    const CopyInWatch::Outcome outcome = watch_.attempt(*restaurants_);
    if (observer_) {
      // The main-queue block captures a copy of the observer, not the operation.
      platform::mainQueue().async([observer = observer_, outcome] { observer(outcome); });
    }
    platform::sleepForTimeInterval(kPause);
    // The app's end cancels the operation and ends the pause at once.
    if (isCancelled() || AppEnding::hasBegun()) return;
  }
  platform::NSNotificationCenter::defaultCenter().post(kLoadedNotification, this);
}
