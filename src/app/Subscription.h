// The SMS subscription to province notifications: may this phone subscribe, is the user
// subscribed, to which provinces; and storing the provinces once a subscription was sent.
//
// State lives in the standard user defaults: "subscription-provinces" (an array of province
// identifiers; absent until the first subscription, empty after one with no province) and the
// developer switch "dev-enable-subscribe". Nothing is cached: every call reads afresh. The phone's
// carrier and text-message ability come from the installed `PhoneCapabilities`.
// Thread contract: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/foundation/NSUserDefaults.h"

// The phone's mobile carrier, as far as subscribing needs it.
struct Carrier {
  std::optional<std::string> mobileCountryCode;
};

// What the phone reports about its carrier and text messages. By default the platform's
// telephony (CTTelephonyNetworkInfo) and message composer answer; tests may install their own.
class PhoneCapabilities {
 public:
  virtual ~PhoneCapabilities() = default;
  // The carrier of the SIM card; nothing without a SIM or carrier.
  virtual std::optional<Carrier> subscriberCellularProvider() const = 0;
  virtual bool canSendText() const = 0;
};

class Subscription {
 public:
  // The mobile country code of the country whose network carries the subscription.
  static constexpr const char* kCountryCode = "368";

  Subscription() = delete;

  // True when the developer switch is on (the phone is not asked), or when the carrier's mobile
  // country code is exactly "368" and the phone can send text messages.
  static bool canSubscribe();
  // True when "subscription-provinces" holds a non-empty array of integers.
  static bool isSubscribed();
  // The stored provinces; nothing when nothing usable is stored (absent, not an array, or an
  // element that is not an integer).
  static std::optional<std::set<int64_t>> provinces();
  // Stores the provinces (an empty set stores an empty array); what became of the change.
  static platform::NSUserDefaults::SetResult setProvinces(const std::set<int64_t>& provinces);

  // The invitation is due at launch: subscribing is possible, the invitation was never seen and
  // nothing is subscribed (asked in that order, stopping at the first that fails).
  static bool invitationDue();
  // The side menu's invitation button shows: subscribing is possible and nothing is subscribed.
  static bool invitationButtonVisible();

  // The phone asked by canSubscribe: the platform's unless another is installed (nullptr puts
  // the platform's back, as does a test reset).
  static void setPhoneCapabilities(std::shared_ptr<const PhoneCapabilities> phone);
  static std::shared_ptr<const PhoneCapabilities> phoneCapabilities();
};
