/*
 * Draws a uniform value below a bound from the C library's arc4random_uniform, or from a
 * replacement a test installs, kept in one lazily built Source whose mutex guards it.
 */
#include "platform/foundation/Random.h"

#include <stdlib.h>

#include <mutex>

#include "platform/foundation/TestHooks.h"

namespace platform {
namespace {

struct Source {
  std::mutex mutex;
  std::function<uint32_t(uint32_t)> replacement;  // empty: the real source
};

Source& source() {
  static Source* instance = [] {
    static Source s;
    addResetHook([] { setRandomSource(nullptr); });
    return &s;
  }();
  return *instance;
}

}  // namespace

uint32_t arc4random_uniform(uint32_t upper) {
  std::function<uint32_t(uint32_t)> replacement;
  {
    Source& s = source();
    std::lock_guard lock(s.mutex);
    // Copied under the lock and called outside it, so a replacement can call setRandomSource
    // itself.
    replacement = s.replacement;
  }
  if (replacement) return replacement(upper);
  return upper == 0 ? 0 : ::arc4random_uniform(upper);
}

void setRandomSource(std::function<uint32_t(uint32_t)> replacement) {
  Source& s = source();
  std::lock_guard lock(s.mutex);
  s.replacement = std::move(replacement);
}

}  // namespace platform
