#include "platform/services/NetworkConditions.h"

#include <atomic>
#include <mutex>

#include "platform/foundation/TestHooks.h"

namespace platform {
namespace {

struct Conditions {
  std::atomic<bool> online{true};
  std::atomic<int64_t> receiveLimit{0};
};

Conditions& conditions() {
  static Conditions state;
  static std::once_flag once;
  std::call_once(once, [] {
    addResetHook([] {
      state.online = true;
      state.receiveLimit = 0;
    });
  });
  return state;
}

}  // namespace

void setNetworkOnline(bool online) {
  conditions().online = online;
}

bool isNetworkOnline() {
  return conditions().online;
}

void setNetworkReceiveLimit(int64_t bytesPerSecond) {
  conditions().receiveLimit = bytesPerSecond > 0 ? bytesPerSecond : 0;
}

int64_t networkReceiveLimit() {
  return conditions().receiveLimit;
}

}  // namespace platform
