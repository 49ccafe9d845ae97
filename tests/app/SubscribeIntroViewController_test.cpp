/*
 * Tests the subscription invitation that a launched app shows as its root screen when there is a
 * guide and the phone can subscribe. SetUp launches and asserts that the root really is the
 * invitation. The tests cover its texts and transition style, the seen flag it sets, and the fact
 * that each way out (Not now, sending from the provinces screen, closing that screen) ends with
 * SideMenuContainer as the root, reached through the app delegate.
 */
#include "app/SubscribeIntroViewController.h"

#include <gtest/gtest.h>

#include "app/AppKeys.h"
#include "app/SubscribeProvincesViewController.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UserInput.h"
#include "support/AppShellFixture.h"

namespace {

using platform::NSUserDefaults;
using platform::UserInput;

class IntroTest : public test::AppShellTest {
 protected:
  // Launches with a guide on a phone that can subscribe: the invitation is the first screen.
  void SetUp() override {
    writeGuide(test::smallGuide());
    useSubscribingPhone();
    app_ = launch();
    settle();
    intro_ = std::dynamic_pointer_cast<SubscribeIntroViewController>(
        app_->window()->rootViewController());
    // An assertion inside SetUp stops the test before its body runs if the invitation is not the
    // root.
    ASSERT_TRUE(intro_);
  }
  std::string rootClass() { return app_->window()->rootViewController()->className(); }

  std::shared_ptr<AppDelegate> app_;
  std::shared_ptr<SubscribeIntroViewController> intro_;
};

TEST_F(IntroTest, ShowsItsTextsAndIsMarkedSeen) {
  EXPECT_EQ(intro_->delegate(), app_);
  EXPECT_EQ(intro_->modalTransitionStyle(), platform::UIModalTransitionStyle::crossDissolve);
  // The seen flag is set just by showing the invitation; a seen invitation is no longer due.
  EXPECT_TRUE(NSUserDefaults::standardUserDefaults().boolForKey(appkeys::kSubscriptionScreenSeen));
  EXPECT_EQ(intro_->notNowButton.lock()->titleForState(platform::UIControlState::normal),
            "Not now");
  EXPECT_EQ(intro_->yeahSureButton.lock()->titleForState(platform::UIControlState::normal),
            "Yes, sure");
  // The button titles are localized again as soon as the language changes.
  platform::Localization::shared().setCurrentLanguage("es");
  EXPECT_EQ(intro_->notNowButton.lock()->titleForState(platform::UIControlState::normal),
            "Ahora no");
}

TEST_F(IntroTest, NotNowGoesToTheMainInterface) {
  UserInput::tap(*intro_->notNowButton.lock());
  settle();
  EXPECT_EQ(rootClass(), "SideMenuContainer");
  // Not now stores nothing, so provinces() stays empty rather than an empty set.
  EXPECT_FALSE(Subscription::provinces());
}

TEST_F(IntroTest, YesLeadsToTheProvincesWhoseEndReachesTheAppDelegate) {
  UserInput::tap(*intro_->yeahSureButton.lock());
  settle();
  auto provinces = std::dynamic_pointer_cast<SubscribeProvincesViewController>(
      intro_->presentedViewController());
  ASSERT_TRUE(provinces);
  // The provinces screen reports to the invitation, which passes the result on to the app
  // delegate.
  EXPECT_EQ(provinces->delegate(), intro_);

  // Choose Havana (the first row in English) and send the message.
  platform::UserInput::tapRow(*provinces->tableView.lock(),
                              platform::NSIndexPath::indexPathForRow(0, 0));
  settle();
  UserInput::tap(*provinces->finishButton.lock());
  settle();
  auto composer = std::dynamic_pointer_cast<platform::MFMessageComposeViewController>(
      provinces->presentedViewController());
  ASSERT_TRUE(composer);
  composer->finishWithResult(platform::MessageComposeResult::sent);
  settle();
  // A sent message commits the ticked selection, here province 1 only.
  EXPECT_EQ(Subscription::provinces(), (std::set<int64_t>{1}));
  EXPECT_EQ(rootClass(), "SideMenuContainer");
}

TEST_F(IntroTest, ClosingTheProvincesAlsoReachesTheAppDelegate) {
  UserInput::tap(*intro_->yeahSureButton.lock());
  settle();
  auto provinces = std::dynamic_pointer_cast<SubscribeProvincesViewController>(
      intro_->presentedViewController());
  ASSERT_TRUE(provinces);
  // Closing cancels the selection, and the app still leaves the invitation for the main interface.
  provinces->closeButtonTouched();
  settle();
  EXPECT_EQ(rootClass(), "SideMenuContainer");
}

}  // namespace
