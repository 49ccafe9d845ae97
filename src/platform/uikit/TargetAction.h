// Target-action pairs, as controls, bar button items and gesture recognisers keep them.
//
// Models the platform's target-action mechanism with member functions in place of selectors:
// an action is a member function of the target taking nothing or the sender (a reference to the
// sender's class or one of its bases or subclasses; a sender of another class is a programming
// error reported as NSInvalidArgumentException). The same target and action added again (for
// the same events) has no further effect, as on the platform. Actions may also be closures (no
// de-duplication; removed by the token addAction returns).
// Ownership: targets are not owned. A target owned by shared_ptr (enable_shared_from_this) is
// held weakly and skipped once destroyed; any other target must outlive the list or remove
// itself.
// Thread contract: main thread only.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/uikit/UIKitErrors.h"

namespace platform {

template <typename Sender>
class ActionList {
 public:
  struct Entry {
    const void* target = nullptr;       // nullptr for closures
    std::string key;                    // identity of the action for de-duplication
    std::function<bool(Sender&)> call;  // false when the target is gone
    unsigned events = 0;
  };

  template <typename T>
  void add(T* target, void (T::*action)(), unsigned events) {
    addEntry(target, keyOf(action), bind(target, [action](T& t, Sender&) { (t.*action)(); }),
             events);
  }

  template <typename T, typename S>
  void add(T* target, void (T::*action)(S&), unsigned events) {
    addEntry(target, keyOf(action),
             bind(target,
                  [action](T& t, Sender& sender) {
                    S* s = dynamic_cast<S*>(&sender);
                    if (!s) {
                      raiseException(kNSInvalidArgumentException,
                                     std::string("action of ") + typeid(T).name() +
                                         " does not accept a sender of this class");
                    }
                    (t.*action)(*s);
                  }),
             events);
  }

  // A closure action; returns a token for removeAction.
  int addClosure(std::function<void(Sender&)> fn, unsigned events) {
    const int token = ++lastToken_;
    entries_.push_back({nullptr, "closure#" + std::to_string(token),
                        [fn = std::move(fn)](Sender& s) {
                          fn(s);
                          return true;
                        },
                        events});
    return token;
  }

  // Removes the target's actions for the events (all actions when `action` is null).
  template <typename T, typename A>
  void remove(T* target, A action, unsigned events) {
    const std::string key = keyOf(action);
    removeIf([&](Entry& e) { return e.target == target && e.key == key; }, events);
  }
  void removeTarget(const void* target, unsigned events) {
    removeIf([&](Entry& e) { return e.target == target; }, events);
  }
  void removeClosure(int token) {
    std::erase_if(entries_,
                  [&](const Entry& e) { return e.key == "closure#" + std::to_string(token); });
  }

  // Sends the actions registered for any of `events`, in the order they were added.
  void send(Sender& sender, unsigned events) {
    auto copy = entries_;  // actions may change the list
    for (auto& e : copy) {
      if (e.events & events) e.call(sender);
    }
  }

  bool empty() const { return entries_.empty(); }
  size_t count(unsigned events) const {
    size_t n = 0;
    for (auto& e : entries_) n += (e.events & events) ? 1 : 0;
    return n;
  }
  const std::vector<Entry>& entries() const { return entries_; }
  void clear() { entries_.clear(); }

 private:
  template <typename A>
  static std::string keyOf(A action) {
    std::string key(sizeof action, '\0');
    std::memcpy(key.data(), &action, sizeof action);
    return key + typeid(A).name();
  }

  template <typename T, typename F>
  static std::function<bool(Sender&)> bind(T* target, F f) {
    if constexpr (requires { target->weak_from_this(); }) {
      auto weak = target->weak_from_this();
      if (!weak.expired()) {
        return [weak, target, f](Sender& s) {
          auto alive = weak.lock();
          if (!alive) return false;
          f(*target, s);
          return true;
        };
      }
    }
    return [target, f](Sender& s) {
      f(*target, s);
      return true;
    };
  }

  void addEntry(const void* target, std::string key, std::function<bool(Sender&)> call,
                unsigned events) {
    for (auto& e : entries_) {
      if (e.target == target && e.key == key) {
        e.events |= events;
        return;
      }
    }
    entries_.push_back({target, std::move(key), std::move(call), events});
  }

  template <typename P>
  void removeIf(P pred, unsigned events) {
    for (auto& e : entries_) {
      if (pred(e)) e.events &= ~events;
    }
    std::erase_if(entries_, [](const Entry& e) { return e.events == 0; });
  }

  std::vector<Entry> entries_;
  int lastToken_ = 0;
};

}  // namespace platform
