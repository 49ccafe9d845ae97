/*
 * Holds the device's network state in one process-wide object made on first use. The online flag,
 * the receive limit and the name server are atomics read without locking. The observers and the
 * test certificate path sit under the object's mutex. A change of online state is serialised by
 * that mutex and reaches the observers after it is released. A reset hook, registered once at
 * first use, restores every value and drops the observers.
 */
#include "platform/services/NetworkConditions.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/foundation/TestHooks.h"

namespace platform {
namespace {

// Set once the state below is destroyed at the end of the process, when monitors still alive
// (held by other statics) may still remove their observers. Trivially destructible, so it can be
// read during static destruction.
std::atomic<bool> conditionsGone{false};

// The name server the environment chooses.
NameServer nameServerOfEnvironment() {
  const char* choice = std::getenv("ZARBUTO_NAME_SERVER");
  const std::string_view name = choice != nullptr ? choice : "";
  // Any other value, including an unset or empty variable, keeps the machine's own resolver.
  if (name == "refusing") return NameServer::refusing;
  if (name == "silent") return NameServer::silent;
  return NameServer::system;
}

struct Conditions {
  ~Conditions() { conditionsGone = true; }

  std::atomic<bool> online{true};
  std::atomic<int64_t> receiveLimit{0};
  std::atomic<NameServer> nameServer{nameServerOfEnvironment()};
  std::mutex mutex;  // guards the observers; serialises changes of `online`
  std::map<uint64_t, std::function<void(bool)>> observers;
  // Starts at 1 and is never reset by the reset hook, so a token given before a reset cannot name
  // an observer added after it.
  uint64_t nextToken = 1;
  std::string trustedCertificates;  // guarded by `mutex`
};

Conditions& conditions() {
  static Conditions state;
  static std::once_flag once;
  std::call_once(once, [] {
    addResetHook([] {
      state.online = true;
      state.receiveLimit = 0;
      state.nameServer = nameServerOfEnvironment();
      std::lock_guard lock(state.mutex);
      state.observers.clear();
      state.trustedCertificates.clear();
    });
  });
  return state;
}

}  // namespace

void setNetworkOnline(bool online) {
  Conditions& state = conditions();
  std::vector<std::function<void(bool)>> toCall;
  {
    std::lock_guard lock(state.mutex);
    // The exchange and the early return happen under the lock, so two racing callers cannot both
    // see a change. Setting the value the state already has calls no observer.
    if (state.online.exchange(online) == online) return;
    for (const auto& [token, observer] : state.observers) toCall.push_back(observer);
  }
  // Observers run from a copy outside the lock, so an observer may add or remove observers without
  // deadlock.
  for (const auto& observer : toCall) observer(online);
}

uint64_t addNetworkObserver(std::function<void(bool online)> observer) {
  Conditions& state = conditions();
  std::lock_guard lock(state.mutex);
  const uint64_t token = state.nextToken++;
  state.observers.emplace(token, std::move(observer));
  return token;
}

void removeNetworkObserver(uint64_t token) {
  // During static destruction the state may already be destroyed; the call then does nothing.
  if (conditionsGone) return;
  Conditions& state = conditions();
  std::lock_guard lock(state.mutex);
  state.observers.erase(token);
}

bool isNetworkOnline() {
  return conditions().online;
}

void setNetworkReceiveLimit(int64_t bytesPerSecond) {
  // A negative limit is stored as 0, which means no limit: -100 becomes 0.
  conditions().receiveLimit = bytesPerSecond > 0 ? bytesPerSecond : 0;
}

int64_t networkReceiveLimit() {
  return conditions().receiveLimit;
}

void setNameServer(NameServer server) {
  conditions().nameServer = server;
}

NameServer nameServer() {
  return conditions().nameServer;
}

void setTrustedCertificatesForTests(std::string pemPath) {
  Conditions& state = conditions();
  std::lock_guard lock(state.mutex);
  state.trustedCertificates = std::move(pemPath);
}

std::string trustedCertificatesForTests() {
  Conditions& state = conditions();
  std::lock_guard lock(state.mutex);
  return state.trustedCertificates;
}

}  // namespace platform
