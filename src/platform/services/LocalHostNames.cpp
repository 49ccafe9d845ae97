/*
 * Holds one process-wide map from host name to address, built on first use and emptied by the
 * reset hook; every read and write takes its mutex.
 */
#include "platform/services/LocalHostNames.h"

#include <map>
#include <mutex>

#include "platform/foundation/TestHooks.h"

namespace platform {
namespace {

struct Names {
  std::mutex mutex;
  std::map<std::string, std::string> addresses;  // guarded by mutex; names without final dot
};

Names& names() {
  static Names state;
  static std::once_flag once;
  std::call_once(once, [] {
    addResetHook([] {
      std::lock_guard lock(state.mutex);
      state.addresses.clear();
    });
  });
  return state;
}

// Strips at most one final dot, so "vm.local." and "vm.local" share a key, while "vm.local.."
// keeps one dot.
std::string hostWithoutFinalDot(std::string name) {
  if (name.ends_with('.')) name.pop_back();
  return name;
}

}  // namespace

void rememberLocalHostName(const std::string& hostName, const std::string& address) {
  Names& state = names();
  std::lock_guard lock(state.mutex);
  // A name remembered again replaces its earlier address.
  state.addresses[hostWithoutFinalDot(hostName)] = address;
}

std::optional<std::string> localHostAddress(const std::string& hostName) {
  Names& state = names();
  std::lock_guard lock(state.mutex);
  const auto found = state.addresses.find(hostWithoutFinalDot(hostName));
  if (found == state.addresses.end()) return std::nullopt;
  return found->second;
}

}  // namespace platform
