/*
 * Checks three launch decisions made by plain functions: the language to start in, the first
 * screen, and the orientations a window may use. The first screen is chosen from readiness and
 * from shared state, namely the phone capabilities held by Subscription and keys in the standard
 * user defaults. That state lives inside a test::ScopedContainer, and each case resets every input
 * so nothing leaks into the next case.
 */
#include "app/LaunchRules.h"

#include <gtest/gtest.h>

#include "app/AppKeys.h"
#include "app/Subscription.h"
#include "platform/foundation/NSUserDefaults.h"
#include "support/ScopedContainer.h"

namespace {

// Stands for a phone with a carrier that can send texts, so subscribing is possible; passing
// nullptr instead makes it impossible.
class TextingPhone final : public PhoneCapabilities {
 public:
  std::optional<Carrier> subscriberCellularProvider() const override { return Carrier{"368"}; }
  bool canSendText() const override { return true; }
};

TEST(LaunchRules, OnlySpanishStaysEverythingElseBecomesEnglish) {
  // Only the exact lowercase "es" survives, so a region suffix or an uppercase spelling still
  // falls back to English.
  for (const char* language : {"en", "fr", "", "es-ES", "ES", "ejemplo"})
    EXPECT_EQ(launchLanguage(language), "en") << language;
  EXPECT_EQ(launchLanguage("es"), "es");
}

TEST(LaunchRules, FirstScreenFromReadinessAndTheInvitation) {
  test::ScopedContainer container;
  auto& defaults = platform::NSUserDefaults::standardUserDefaults();
  struct Case {
    bool ready, canSubscribe, seen, subscribed;
    FirstScreen expected;
  } cases[] = {
      {false, true, false, false, FirstScreen::walkthrough},
      {true, true, false, false, FirstScreen::invitation},
      {true, false, false, false, FirstScreen::mainInterface},
      {true, true, true, false, FirstScreen::mainInterface},
      {true, true, false, true, FirstScreen::mainInterface},
  };
  // Only the second case, ready and able to subscribe with the screen unseen and no subscription,
  // shows the invitation. Flipping any one of the last three inputs gives the main interface, and
  // the unready case gives the walkthrough.
  for (const Case& c : cases) {
    Subscription::setPhoneCapabilities(c.canSubscribe ? std::make_shared<TextingPhone>() : nullptr);
    defaults.setBool(appkeys::kSubscriptionScreenSeen, c.seen);
    // Storing a province marks the user as subscribed, and removing the provinces key is what
    // makes the unsubscribed cases start clean.
    if (c.subscribed)
      Subscription::setProvinces({2});
    else
      defaults.removeObjectForKey(appkeys::kSubscriptionProvinces);
    EXPECT_EQ(firstScreen(c.ready), c.expected)
        << c.ready << c.canSubscribe << c.seen << c.subscribed;
  }
}

TEST(LaunchRules, OnlyTheMainWindowRotatesAndOnlyWhenAllowed) {
  // Only the pair (true, true) gives 26; the other three pairs give 2.
  EXPECT_EQ(supportedOrientations(true, true), 26);
  EXPECT_EQ(supportedOrientations(true, false), 2);
  EXPECT_EQ(supportedOrientations(false, true), 2);
  EXPECT_EQ(supportedOrientations(false, false), 2);
}

}  // namespace
