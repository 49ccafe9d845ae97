/*
 * Holds the process's DNS-SD source in one mutex-guarded slot. dnssdSource fills an empty slot
 * with the default on its first call and hands out shared ownership. A source replaced by
 * setDNSSDSource or by a reset therefore stays alive for callers still holding it. After a reset,
 * the next call builds the default again.
 */
#include "platform/services/DNSServiceDiscovery.h"

#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/foundation/TestHooks.h"
#include "platform/services/AvahiDNSSD.h"
#include "platform/services/InProcessDNSSD.h"

namespace platform {

DNSSDSource::~DNSSDSource() = default;
DNSSDSource::Operation::~Operation() = default;

namespace {

struct Slot {
  std::mutex mutex;
  std::shared_ptr<DNSSDSource> source;  // guarded by mutex; made on first use
};

Slot& slot() {
  static Slot state;
  static std::once_flag once;
  std::call_once(once, [] {
    addResetHook([] {
      std::lock_guard lock(state.mutex);
      state.source.reset();
    });
  });
  return state;
}

std::shared_ptr<DNSSDSource> makeDefaultSource() {
  // Only the exact text "in-process" picks the in-process source; an unset variable or any other
  // value gets the avahi source.
  const char* choice = std::getenv("ZARBUTO_DNSSD");
  if (choice != nullptr && std::string_view(choice) == "in-process") {
    return std::make_shared<InProcessDNSSD>();
  }
  return makeAvahiDNSSD();
}

}  // namespace

std::shared_ptr<DNSSDSource> dnssdSource() {
  Slot& state = slot();
  std::lock_guard lock(state.mutex);
  if (!state.source) state.source = makeDefaultSource();
  return state.source;
}

void setDNSSDSource(std::shared_ptr<DNSSDSource> source) {
  Slot& state = slot();
  std::lock_guard lock(state.mutex);
  state.source = std::move(source);
}

}  // namespace platform
