// A small cache of prepared pictures by text key that drops the oldest stored key first.
//
// Before a store, when more than `capacity` keys are queued, the first queued key is dropped
// (with its picture, if still there); then the picture is stored and its key queued. So the
// cache holds up to capacity + 1 pictures. A key stored twice is queued twice; reading changes
// nothing (first in, first out, not least recently used).
// The place card keeps its header pictures in the shared instance imageCache() (capacity 6)
// under "prof<id>" and "blur<id>".
// Thread contract: any thread; one lock per instance guards set and get.
// Ownership: pictures are shared immutable images.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/uikit/UIImage.h"

class UIImageCache final {
 public:
  using Image = std::shared_ptr<const platform::UIImage>;

  explicit UIImageCache(size_t capacity) : capacity_(capacity) {}
  UIImageCache(const UIImageCache&) = delete;
  UIImageCache& operator=(const UIImageCache&) = delete;

  void set(Image image, const std::string& key);
  // The picture stored under the key, or nullptr.
  Image get(const std::string& key) const;

  size_t capacity() const { return capacity_; }
  // Empties the cache (test reset only).
  void removeAllForTests();

 private:
  friend struct UIImageCacheInspector;  // tests/support: the queued keys

  const size_t capacity_;
  mutable std::mutex mutex_;
  std::map<std::string, Image> cache_;  // guarded by mutex_
  std::deque<std::string> queue_;       // guarded by mutex_
};

// The process-wide cache of the place card (capacity 6), created on first use, never replaced.
UIImageCache& imageCache();
