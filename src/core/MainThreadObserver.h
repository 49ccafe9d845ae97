// Observers for objects that live on the main thread (the screens): each holds its owner weakly
// and runs an action of the owner on the main thread, and does nothing once the owner is gone.
//
// A notification posted on the main thread reaches the action at once; one posted on another
// thread reaches it through the main queue. With Delivery::queued the action always runs as a
// main-queue task of its own, after what is already queued.
// The owner is an object shared from a std::shared_ptr (weak_from_this()); the action is a
// member function of the owner (`&Screen::localize`) or a callable taking `Owner&`.
// Thread contract: observe on any thread; the action runs on the main thread.
// Ownership: the returned token ends the observation when destroyed; the owner keeps it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"

enum class Delivery {
  atOnceOnMain,  // at once on the main thread, else through the main queue
  queued,        // always through the main queue
};

namespace main_thread_observer_detail {

// A block that runs `action` on the owner, on the main thread, while the owner lives.
template <typename Owner, typename Action>
std::function<void()> onMain(Owner& owner, Action action, Delivery delivery) {
  auto weak = owner.weak_from_this();
  auto run = [weak, action = std::move(action)] {
    if (auto self = std::dynamic_pointer_cast<Owner>(weak.lock())) std::invoke(action, *self);
  };
  return [run = std::move(run), delivery] {
    if (delivery == Delivery::atOnceOnMain && platform::isMainThread()) {
      run();
    } else {
      platform::mainQueue().async(run);
    }
  };
}

}  // namespace main_thread_observer_detail

// Observes the notification `name` of the default centre (from any sender).
template <typename Owner, typename Action>
[[nodiscard]] platform::ObserverToken observeOnMain(const std::string& name, Owner& owner,
                                                    Action action,
                                                    Delivery delivery = Delivery::atOnceOnMain) {
  auto block = main_thread_observer_detail::onMain(owner, std::move(action), delivery);
  return platform::NSNotificationCenter::defaultCenter().addObserver(
      name, nullptr, [block = std::move(block)](const platform::NSNotification&) { block(); });
}

// Observes changes of the user-defaults key `key` of `defaults`.
template <typename Owner, typename Action>
[[nodiscard]] platform::ObserverToken observeKeyOnMain(platform::NSUserDefaults& defaults,
                                                       const std::string& key, Owner& owner,
                                                       Action action,
                                                       Delivery delivery = Delivery::atOnceOnMain) {
  return defaults.observeKey(
      key, main_thread_observer_detail::onMain(owner, std::move(action), delivery));
}
