// The phone's cellular subscription: the carrier of the SIM card.
//
// Models the platform's CTTelephonyNetworkInfo and CTCarrier as far as the app uses them: the
// subscriber's cellular provider and its mobile country code. The carrier is a device setting
// that the device layer installs (setSubscriberCellularProvider); each call reads the setting
// afresh, so a new SIM card is seen at the next call. A device without a SIM card has no
// provider; a provider may lack a country code (a SIM outside any network). Until the device
// layer or a test sets one, and after a reset, there is no provider.
// Not modelled: the carrier's name, network code, ISO country code and VoIP flag, radio access
// technology, dual SIMs, the provider-change notifier.
// Ownership: info objects are plain values; the setting is process-wide.
// Thread contract: any thread (the setting is internally locked).
#pragma once

#include <optional>
#include <string>

namespace platform {

struct CTCarrier {
  // Three digits, e.g. "214"; absent when the SIM has none.
  std::optional<std::string> mobileCountryCode;

  bool operator==(const CTCarrier&) const = default;
};

class CTTelephonyNetworkInfo {
 public:
  CTTelephonyNetworkInfo() = default;

  // The carrier of the SIM card; nothing without a SIM card.
  std::optional<CTCarrier> subscriberCellularProvider() const;

  // The device setting.
  static void setSubscriberCellularProvider(std::optional<CTCarrier> carrier);
};

}  // namespace platform
