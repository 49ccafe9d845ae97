// Notifications and the notification centre.
//
// Models the platform's NSNotificationCenter with block observers. An observation is held by
// an ObserverToken: destroying the token (or reset()) removes it, so no block reaches an owner
// that has gone. Posting delivers synchronously on the posting thread, in the order the
// observers were added, to the observers registered when the post began; an observer removed
// during the delivery (by another observer, or on another thread) is not called afterwards.
// Removal waits for a block of that observer that is running on another thread to return, so
// that after removal the owner may be destroyed safely; removal from inside the observer's own
// block (same thread) does not wait. (Two threads each removing, from inside a block, an
// observer whose block the other thread is running would wait for each other: don't.)
// A token may outlive its centre: removal is then a no-op.
// Not modelled: selector observers, notification queues and coalescing, distributed
// notifications, suspension.
// Thread contract: any thread.
#pragma once

#include <any>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace platform {

struct NSNotification {
  std::string name;
  const void* object = nullptr;  // the sender, compared by address only; never dereferenced
  std::any userInfo;
};

// Move-only handle of an observation (of a notification, a user-defaults key, …). Destroying
// it or calling reset() ends the observation. An empty token does nothing.
class ObserverToken final {
 public:
  ObserverToken() = default;
  // `remove` ends the observation; it runs once, at reset or destruction.
  explicit ObserverToken(std::function<void()> remove) : remove_(std::move(remove)) {}
  ~ObserverToken() { reset(); }
  ObserverToken(ObserverToken&& other) noexcept : remove_(std::move(other.remove_)) {
    other.remove_ = nullptr;
  }
  ObserverToken& operator=(ObserverToken&& other) noexcept {
    if (this != &other) {
      reset();
      remove_ = std::move(other.remove_);
      other.remove_ = nullptr;
    }
    return *this;
  }
  ObserverToken(const ObserverToken&) = delete;
  ObserverToken& operator=(const ObserverToken&) = delete;

  void reset() {
    std::function<void()> remove = std::move(remove_);
    remove_ = nullptr;
    if (remove) remove();
  }
  bool isActive() const { return static_cast<bool>(remove_); }

 private:
  std::function<void()> remove_;
};

class NSNotificationCenter final {
 public:
  using Block = std::function<void(const NSNotification&)>;

  // The process-wide centre. Tests: every observation is removed after each test.
  static NSNotificationCenter& defaultCenter();

  // A centre of its own (tests, or a component's private notifications).
  NSNotificationCenter();
  ~NSNotificationCenter();
  NSNotificationCenter(const NSNotificationCenter&) = delete;
  NSNotificationCenter& operator=(const NSNotificationCenter&) = delete;

  // Observes notifications named `name` (every name when empty) posted with `object` (any
  // object when nullptr).
  [[nodiscard]] ObserverToken addObserver(std::string name, const void* object, Block block);

  // Delivers a notification synchronously on the caller's thread.
  void post(const std::string& name, const void* object = nullptr, std::any userInfo = {});
  void post(const NSNotification& notification);

  // Test inspection: the observations registered now (for `name`, or all when empty).
  size_t observerCount(const std::string& name = "") const;
  // Removes every observation (the default centre's reset between tests).
  void removeAllObservers();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace platform
