/*
 * Implements the first-in, first-out picture cache and its process-wide instance, which a
 * registered test reset hook empties.
 */
#include "database/UIImageCache.h"

#include "platform/foundation/TestHooks.h"

void UIImageCache::set(Image image, const std::string& key) {
  std::lock_guard lock(mutex_);
  // Eviction runs before the insert and only while more than capacity keys are queued: with
  // capacity 6, the first key is dropped only at the eighth store.
  if (queue_.size() > capacity_) {
    cache_.erase(queue_.front());
    queue_.pop_front();
  }
  cache_[key] = std::move(image);
  queue_.push_back(key);
}

UIImageCache::Image UIImageCache::get(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = cache_.find(key);
  return it == cache_.end() ? nullptr : it->second;
}

void UIImageCache::removeAllForTests() {
  std::lock_guard lock(mutex_);
  cache_.clear();
  queue_.clear();
}

UIImageCache& imageCache() {
  static UIImageCache instance(6);
  // Tests start each case with an empty shared cache; the app never empties it.
  static const bool registered = [] {
    platform::addResetHook([] { instance.removeAllForTests(); });
    return true;
  }();
  (void)registered;
  return instance;
}
