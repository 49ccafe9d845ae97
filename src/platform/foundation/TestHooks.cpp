/*
 * Holds the process's reset hooks under one lock and runs them newest first.
 */
#include "platform/foundation/TestHooks.h"

#include <mutex>
#include <vector>

namespace platform {
namespace {

std::mutex& hooksMutex() {
  static std::mutex m;
  return m;
}

std::vector<std::function<void()>>& hooks() {
  static std::vector<std::function<void()>> list;
  return list;
}

}  // namespace

void addResetHook(std::function<void()> hook) {
  std::lock_guard lock(hooksMutex());
  hooks().push_back(std::move(hook));
}

void resetForTests() {
  std::vector<std::function<void()>> copy;
  {
    std::lock_guard lock(hooksMutex());
    // Hooks run from a copy outside the lock, so a hook may call addResetHook without deadlocking;
    // hooks added meanwhile run only at the next reset.
    copy = hooks();
  }
  for (auto it = copy.rbegin(); it != copy.rend(); ++it) (*it)();
}

}  // namespace platform
