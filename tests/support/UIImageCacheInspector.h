// Test inspection of a UIImageCache: the keys it has queued. Header-only.
// Thread contract: any thread (takes the cache's lock).
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "database/UIImageCache.h"

struct UIImageCacheInspector {
  // The queued keys, oldest first.
  static std::vector<std::string> queue(const UIImageCache& cache) {
    std::lock_guard lock(cache.mutex_);
    return {cache.queue_.begin(), cache.queue_.end()};
  }
};
