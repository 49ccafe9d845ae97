#include "database/AppEnding.h"

#include <atomic>
#include <mutex>

#include "platform/foundation/TestHooks.h"

namespace {

// Set once when the app ends; cleared only between tests.
std::atomic<bool> ending{false};

void clearBetweenTests() {
  static std::once_flag once;
  std::call_once(once, [] { platform::addResetHook([] { ending = false; }); });
}

}  // namespace

void AppEnding::begin() {
  clearBetweenTests();
  ending = true;
}

bool AppEnding::hasBegun() {
  return ending.load(std::memory_order_relaxed);
}
