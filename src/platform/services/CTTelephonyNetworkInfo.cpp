/*
 * Keeps the process-wide carrier setting in one mutex-guarded slot, which every info object reads
 * and the static setter replaces. The slot is made on first use, and at that moment a reset hook
 * is registered that puts the carrier back to none.
 */
#include "platform/services/CTTelephonyNetworkInfo.h"

#include <mutex>

#include "platform/foundation/TestHooks.h"

namespace platform {
namespace {

struct CarrierSetting {
  std::mutex mutex;
  std::optional<CTCarrier> carrier;  // guarded by mutex
};

CarrierSetting& setting() {
  static CarrierSetting s;
  static std::once_flag once;
  std::call_once(once, [] {
    addResetHook([] { CTTelephonyNetworkInfo::setSubscriberCellularProvider(std::nullopt); });
  });
  return s;
}

}  // namespace

std::optional<CTCarrier> CTTelephonyNetworkInfo::subscriberCellularProvider() const {
  CarrierSetting& s = setting();
  std::lock_guard lock(s.mutex);
  return s.carrier;
}

void CTTelephonyNetworkInfo::setSubscriberCellularProvider(std::optional<CTCarrier> carrier) {
  CarrierSetting& s = setting();
  std::lock_guard lock(s.mutex);
  s.carrier = std::move(carrier);
}

}  // namespace platform
