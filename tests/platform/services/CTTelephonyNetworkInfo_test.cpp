/*
 * Checks that CTTelephonyNetworkInfo keeps no carrier of its own: each call reads one shared
 * device setting, which a static setter changes and resetForTests clears.
 */
#include "platform/services/CTTelephonyNetworkInfo.h"

#include <gtest/gtest.h>

#include "platform/foundation/TestHooks.h"

namespace platform {
namespace {

// Reduces the optional carrier to three outcomes so cases can tell "no carrier" from a carrier
// with no country code.
std::string carrierText(const std::optional<CTCarrier>& carrier) {
  if (!carrier) return "no carrier";
  return carrier->mobileCountryCode ? "MCC " + *carrier->mobileCountryCode : "no MCC";
}

TEST(CTTelephonyNetworkInfo, EveryCallReadsTheDevicesCarrierAfresh) {
  CTTelephonyNetworkInfo info;
  EXPECT_EQ(carrierText(info.subscriberCellularProvider()), "no carrier");
  // Going from a carrier, to one without a code, and back to none proves that the previous value
  // is not kept.
  const std::vector<std::pair<std::optional<CTCarrier>, std::string>> cases = {
      {CTCarrier{"368"}, "MCC 368"},
      {CTCarrier{std::nullopt}, "no MCC"},
      {CTCarrier{"214"}, "MCC 214"},
      {std::nullopt, "no carrier"},
  };
  for (const auto& [setting, expected] : cases) {
    CTTelephonyNetworkInfo::setSubscriberCellularProvider(setting);
    // An object made earlier sees the change too.
    EXPECT_EQ(carrierText(info.subscriberCellularProvider()), expected);
    EXPECT_EQ(carrierText(CTTelephonyNetworkInfo().subscriberCellularProvider()), expected);
  }
}

TEST(CTTelephonyNetworkInfo, ResetTakesTheSimCardOut) {
  CTTelephonyNetworkInfo::setSubscriberCellularProvider(CTCarrier{"368"});
  // Reset removes the carrier, so later tests start with none.
  resetForTests();
  EXPECT_EQ(CTTelephonyNetworkInfo().subscriberCellularProvider(), std::nullopt);
}

}  // namespace
}  // namespace platform
