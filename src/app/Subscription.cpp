/*
 * Answers the subscription questions from the standard user defaults and a replaceable
 * PhoneCapabilities object. canSubscribe asks the installed phone, isSubscribed and provinces both
 * parse the stored array through storedProvinces, and setProvinces writes it back. The invitation
 * checks combine these answers. The phone object lives in a function-local static, and a test
 * reset or setPhoneCapabilities(nullptr) puts a fresh platform phone back.
 */
#include "app/Subscription.h"

#include "app/AppKeys.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/TestHooks.h"
#include "platform/services/CTTelephonyNetworkInfo.h"
#include "platform/services/MFMessageComposeViewController.h"

namespace {

using platform::NSUserDefaults;

// The platform's answers: the SIM card's carrier and the message composer's availability.
class PlatformPhone final : public PhoneCapabilities {
 public:
  // No carrier is reported as nullopt, which makes canSubscribe answer false.
  std::optional<Carrier> subscriberCellularProvider() const override {
    auto carrier = platform::CTTelephonyNetworkInfo().subscriberCellularProvider();
    if (!carrier) return std::nullopt;
    return Carrier{carrier->mobileCountryCode};
  }
  bool canSendText() const override {
    return platform::MFMessageComposeViewController::canSendText();
  }
};

std::shared_ptr<const PhoneCapabilities>& installedPhone() {
  // Made on first use; the reset hook is registered inside the same initializer, so it is added
  // only once.
  static std::shared_ptr<const PhoneCapabilities> phone = [] {
    platform::addResetHook([] { installedPhone() = std::make_shared<PlatformPhone>(); });
    return std::make_shared<PlatformPhone>();
  }();
  return phone;
}

// The stored identifiers when every element is an integer.
std::optional<std::set<int64_t>> storedProvinces() {
  // An absent key gives nullopt.
  auto array = NSUserDefaults::standardUserDefaults().arrayForKey(appkeys::kSubscriptionProvinces);
  if (!array) return std::nullopt;
  std::set<int64_t> ids;
  for (const platform::PlistValue& element : *array) {
    // A single non-integer element discards the whole array instead of keeping the rest; duplicate
    // integers collapse in the set.
    if (!element.isInteger()) return std::nullopt;
    ids.insert(element.asInt());
  }
  return ids;
}

}  // namespace

bool Subscription::canSubscribe() {
  // The developer switch answers first, so the telephony is never asked.
  if (NSUserDefaults::standardUserDefaults().boolForKey(appkeys::kDevEnableSubscribe)) return true;
  std::shared_ptr<const PhoneCapabilities> phone = phoneCapabilities();
  std::optional<Carrier> carrier = phone->subscriberCellularProvider();
  if (!carrier) return false;
  // A carrier without a country code compares unequal and cannot subscribe.
  if (carrier->mobileCountryCode != std::optional<std::string>(kCountryCode)) return false;
  return phone->canSendText();
}

bool Subscription::isSubscribed() {
  std::optional<std::set<int64_t>> ids = storedProvinces();
  // A stored array with duplicates is still a non-empty array.
  return ids && !ids->empty();
}

std::optional<std::set<int64_t>> Subscription::provinces() {
  return storedProvinces();
}

NSUserDefaults::SetResult Subscription::setProvinces(const std::set<int64_t>& provinces) {
  // The set yields ascending, distinct identifiers. An empty set stores an empty array, which
  // isSubscribed reads as not subscribed.
  platform::PlistArray array(provinces.begin(), provinces.end());
  return NSUserDefaults::standardUserDefaults().setObject(appkeys::kSubscriptionProvinces,
                                                          std::move(array));
}

bool Subscription::invitationDue() {
  // The && chain stops at the first false, so a phone that cannot subscribe never reads the seen
  // flag or the provinces.
  return canSubscribe() &&
         !NSUserDefaults::standardUserDefaults().boolForKey(appkeys::kSubscriptionScreenSeen) &&
         !isSubscribed();
}

bool Subscription::invitationButtonVisible() {
  return canSubscribe() && !isSubscribed();
}

void Subscription::setPhoneCapabilities(std::shared_ptr<const PhoneCapabilities> phone) {
  // A nullptr installs a fresh platform phone, so the slot never holds null.
  installedPhone() = phone ? std::move(phone) : std::make_shared<PlatformPhone>();
}

std::shared_ptr<const PhoneCapabilities> Subscription::phoneCapabilities() {
  return installedPhone();
}
