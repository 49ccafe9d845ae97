/*
 * Tests the static rules of Subscription with a FakePhone installed through setPhoneCapabilities.
 * canSubscribe is checked against the developer switch, the carrier's code and the text ability,
 * with counters showing which questions the phone is asked. Other tests cover reading stored
 * provinces strictly, storing them as sorted integer arrays, and how invitationDue and
 * invitationButtonVisible combine ability, the seen flag and the subscription.
 */
#include "app/Subscription.h"

#include <gtest/gtest.h>

#include "app/AppKeys.h"
#include "platform/foundation/NSUserDefaults.h"
#include "support/ScopedContainer.h"

namespace {

using platform::NSUserDefaults;
using platform::PlistArray;
using platform::PlistValue;

// A phone whose carrier and text ability the test sets, and which counts the questions asked.
class FakePhone final : public PhoneCapabilities {
 public:
  FakePhone(std::optional<Carrier> carrier, bool canSend) : carrier_(carrier), canSend_(canSend) {}
  std::optional<Carrier> subscriberCellularProvider() const override {
    ++carrierAsked;
    return carrier_;
  }
  bool canSendText() const override {
    ++textAsked;
    return canSend_;
  }
  // The counters are mutable so the const overrides can count each question.
  mutable int carrierAsked = 0;
  mutable int textAsked = 0;

 private:
  std::optional<Carrier> carrier_;
  bool canSend_;
};

class SubscriptionTest : public testing::Test {
 protected:
  NSUserDefaults& defaults() { return NSUserDefaults::standardUserDefaults(); }
  test::ScopedContainer container_;
};

// With the switch on the phone is never asked anything; otherwise the carrier is asked once, and
// the text ability is asked only when the code is exactly "368", so "3680" and "36" fail without
// asking.
TEST_F(SubscriptionTest, CanSubscribeFromDeveloperSwitchCarrierAndTextAbility) {
  const std::optional<Carrier> noSim;
  struct Case {
    std::string name;
    bool devSwitch;
    std::optional<Carrier> carrier;
    bool canSend;
    bool expected;
    int textAsked;
  } cases[] = {
      {"developer switch, no SIM", true, noSim, false, true, 0},
      {"368 and texts", false, Carrier{"368"}, true, true, 1},
      {"368 without texts", false, Carrier{"368"}, false, false, 1},
      {"3680", false, Carrier{"3680"}, true, false, 0},
      {"36", false, Carrier{"36"}, true, false, 0},
      {"other country", false, Carrier{"214"}, true, false, 0},
      {"carrier without code", false, Carrier{std::nullopt}, true, false, 0},
      {"no SIM", false, noSim, true, false, 0},
  };
  for (const Case& c : cases) {
    defaults().setBool(appkeys::kDevEnableSubscribe, c.devSwitch);
    auto phone = std::make_shared<FakePhone>(c.carrier, c.canSend);
    Subscription::setPhoneCapabilities(phone);
    EXPECT_EQ(Subscription::canSubscribe(), c.expected) << c.name;
    EXPECT_EQ(phone->textAsked, c.textAsked) << c.name;
    // The carrier count is 0 with the switch on and 1 otherwise, which shows the switch is checked
    // first.
    EXPECT_EQ(phone->carrierAsked, c.devSwitch ? 0 : 1) << c.name;
  }
}

TEST_F(SubscriptionTest, WithoutAnInstalledPhoneNothingCanSubscribe) {
  // With no phone installed, only the developer switch can allow subscribing.
  EXPECT_FALSE(Subscription::canSubscribe());
  defaults().setBool(appkeys::kDevEnableSubscribe, true);
  EXPECT_TRUE(Subscription::canSubscribe());
}

// Absent means nullopt; an empty array is an empty set but not subscribed; duplicates collapse;
// any real or text element, or a value that is not an array, makes the whole value unreadable.
TEST_F(SubscriptionTest, StoredProvincesAndSubscribedState) {
  struct Case {
    std::string name;
    std::optional<PlistValue> stored;
    bool subscribed;
    std::optional<std::set<int64_t>> provinces;
  } cases[] = {
      {"absent", std::nullopt, false, std::nullopt},
      {"empty array", PlistArray{}, false, std::set<int64_t>{}},
      {"3 and 7", PlistArray{7, 3}, true, std::set<int64_t>{3, 7}},
      {"duplicates", PlistArray{3, 3}, true, std::set<int64_t>{3}},
      {"non-integer element", PlistArray{3, "x"}, false, std::nullopt},
      {"real element", PlistArray{3, 7.5}, false, std::nullopt},
      {"a text", PlistValue("s"), false, std::nullopt},
  };
  for (const Case& c : cases) {
    if (c.stored)
      defaults().setObject(appkeys::kSubscriptionProvinces, *c.stored);
    else
      defaults().removeObjectForKey(appkeys::kSubscriptionProvinces);
    EXPECT_EQ(Subscription::isSubscribed(), c.subscribed) << c.name;
    EXPECT_EQ(Subscription::provinces(), c.provinces) << c.name;
  }
}

TEST_F(SubscriptionTest, SetProvincesStoresAnArrayOfIntegers) {
  // Stored ascending, {12, 3, 7} becomes [3, 7, 12].
  Subscription::setProvinces({12, 3, 7});
  EXPECT_EQ(defaults().objectForKey(appkeys::kSubscriptionProvinces),
            PlistValue(PlistArray{3, 7, 12}));
  EXPECT_TRUE(Subscription::isSubscribed());
  // An empty set stores an empty array: not subscribed, but provinces() gives an empty set rather
  // than nullopt.
  Subscription::setProvinces({});
  EXPECT_EQ(defaults().objectForKey(appkeys::kSubscriptionProvinces), PlistValue(PlistArray{}));
  EXPECT_FALSE(Subscription::isSubscribed());
  EXPECT_EQ(Subscription::provinces(), std::set<int64_t>{});
}

// The invitation is due only when the phone can subscribe, it was not seen and there is no
// subscription; the button needs only the first and the last of these.
TEST_F(SubscriptionTest, InvitationDueAndInvitationButton) {
  struct Case {
    bool canSubscribe, seen, subscribed;
    bool due, button;
  } cases[] = {
      {true, false, false, true, true},    {true, true, false, false, true},
      {true, false, true, false, false},   {true, true, true, false, false},
      {false, false, false, false, false}, {false, true, true, false, false},
  };
  for (const Case& c : cases) {
    // With the carrier fixed to "368", the text flag alone decides whether the phone can
    // subscribe.
    Subscription::setPhoneCapabilities(std::make_shared<FakePhone>(Carrier{"368"}, c.canSubscribe));
    defaults().setBool(appkeys::kSubscriptionScreenSeen, c.seen);
    if (c.subscribed)
      Subscription::setProvinces({4});
    else
      defaults().removeObjectForKey(appkeys::kSubscriptionProvinces);
    EXPECT_EQ(Subscription::invitationDue(), c.due) << c.canSubscribe << c.seen << c.subscribed;
    EXPECT_EQ(Subscription::invitationButtonVisible(), c.button)
        << c.canSubscribe << c.seen << c.subscribed;
  }
}

}  // namespace
