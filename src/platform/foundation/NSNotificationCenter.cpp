/*
 * Keeps a centre's observations in a mutex-guarded list of id/observer pairs that the tokens
 * returned by addObserver also reach. A token's closure holds only a weak reference to that list,
 * and removes its entry if the centre still exists. post copies the matching observers under the
 * lock and calls them after releasing it, so blocks may add, remove or post. Each Observer has its
 * own mutex, a removed flag and a list of the threads running its block. Removal uses these to
 * stop later deliveries and to wait for deliveries on other threads to return.
 */
#include "platform/foundation/NSNotificationCenter.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/TestHooks.h"

namespace platform {
// Named, not unnamed: NSNotificationCenter::State, a class of the header, holds observers.
namespace notification_delivery {

// One observation. `removed` and `runningOn` are guarded by `mutex`.
struct Observer {
  Observer(std::string n, const void* o, NSNotificationCenter::Block b)
      : name(std::move(n)), object(o), block(std::move(b)) {}

  // Constant after construction.
  const std::string name;
  const void* const object;
  const NSNotificationCenter::Block block;
  // Guarded by `mutex`.
  std::mutex mutex;
  std::condition_variable idle;
  bool removed = false;
  std::vector<std::thread::id> runningOn;  // threads inside `block` now

  // An empty name or a null object is a wildcard: an observer added with an empty name and nullptr
  // matches every post.
  bool matches(const NSNotification& n) const {
    return (name.empty() || name == n.name) && (object == nullptr || object == n.object);
  }

  // Calls the block unless the observation has been removed.
  void deliver(const NSNotification& notification) {
    std::thread::id self = std::this_thread::get_id();
    {
      std::lock_guard lock(mutex);
      if (removed) return;
      // Recorded under the same mutex that remove() sets `removed` under, so remove() either stops
      // this delivery above or waits for it to end.
      runningOn.push_back(self);
    }
    // Leave's destructor takes this thread off runningOn even when the block throws. It erases one
    // entry only, so a nested delivery on the same thread stays counted until it returns.
    struct Leave {
      Observer& o;
      std::thread::id self;
      ~Leave() {
        {
          std::lock_guard lock(o.mutex);
          o.runningOn.erase(std::find(o.runningOn.begin(), o.runningOn.end(), self));
        }
        o.idle.notify_all();
      }
    } leave{*this, self};
    block(notification);
  }

  // Marks the observation removed, then waits until no other thread is inside its block.
  void remove() {
    std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(mutex);
    removed = true;
    // Entries equal to this thread are ignored, so a removal from inside the observer's own block
    // returns at once instead of waiting on itself.
    idle.wait(lock, [&] {
      return std::all_of(runningOn.begin(), runningOn.end(),
                         [&](std::thread::id id) { return id == self; });
    });
  }
};

}  // namespace notification_delivery

struct NSNotificationCenter::State {
  // Guarded by `mutex`.
  mutable std::mutex mutex;
  std::vector<std::pair<uint64_t, std::shared_ptr<notification_delivery::Observer>>>
      observers;  // in registration order
  uint64_t nextId = 1;

  // Takes the observation out of the list; returns it (nullptr when already gone).
  std::shared_ptr<notification_delivery::Observer> take(uint64_t id) {
    std::lock_guard lock(mutex);
    auto it = std::find_if(observers.begin(), observers.end(),
                           [id](const auto& entry) { return entry.first == id; });
    if (it == observers.end()) return nullptr;
    // Handed back so that remove() runs after this lock is released: remove() may wait on a block
    // that is itself posting, and posting needs this lock.
    std::shared_ptr<notification_delivery::Observer> observer = std::move(it->second);
    observers.erase(it);
    return observer;
  }
};

NSNotificationCenter::NSNotificationCenter() : state_(std::make_shared<State>()) {}

NSNotificationCenter::~NSNotificationCenter() {
  removeAllObservers();
}

NSNotificationCenter& NSNotificationCenter::defaultCenter() {
  static NSNotificationCenter center;
  static std::once_flag hook;
  std::call_once(hook, [] { addResetHook([] { center.removeAllObservers(); }); });
  return center;
}

ObserverToken NSNotificationCenter::addObserver(std::string name, const void* object, Block block) {
  auto observer =
      std::make_shared<notification_delivery::Observer>(std::move(name), object, std::move(block));
  uint64_t id;
  {
    std::lock_guard lock(state_->mutex);
    id = state_->nextId++;
    state_->observers.emplace_back(id, std::move(observer));
  }
  // Weak, so a token that outlives its centre finds lock() empty and does nothing.
  std::weak_ptr<State> weak = state_;
  return ObserverToken([weak, id] {
    std::shared_ptr<State> state = weak.lock();
    if (!state) return;
    if (std::shared_ptr<notification_delivery::Observer> observer = state->take(id))
      observer->remove();
  });
}

void NSNotificationCenter::post(const std::string& name, const void* object, std::any userInfo) {
  post(NSNotification{name, object, std::move(userInfo)});
}

void NSNotificationCenter::post(const NSNotification& notification) {
  std::vector<std::shared_ptr<notification_delivery::Observer>> snapshot;
  {
    std::lock_guard lock(state_->mutex);
    for (const auto& [id, observer] : state_->observers) {
      // Observers added during the delivery are not in the copy; they are first called on the next
      // post.
      if (observer->matches(notification)) snapshot.push_back(observer);
    }
  }
  for (const std::shared_ptr<notification_delivery::Observer>& observer : snapshot)
    observer->deliver(notification);
}

size_t NSNotificationCenter::observerCount(const std::string& name) const {
  std::lock_guard lock(state_->mutex);
  if (name.empty()) return state_->observers.size();
  return static_cast<size_t>(
      std::count_if(state_->observers.begin(), state_->observers.end(),
                    [&](const auto& entry) { return entry.second->name == name; }));
}

void NSNotificationCenter::removeAllObservers() {
  std::vector<std::pair<uint64_t, std::shared_ptr<notification_delivery::Observer>>> removed;
  {
    std::lock_guard lock(state_->mutex);
    removed.swap(state_->observers);
  }
  // Each removal runs outside the list lock, for the same reason as in the token's closure.
  for (auto& [id, observer] : removed) observer->remove();
}

}  // namespace platform
