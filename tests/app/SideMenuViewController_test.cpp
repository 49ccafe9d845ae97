/*
 * Tests run the side menu controller inside a launched app. The fixture writes a guide whose
 * province 1 has a promotion, launches, takes the menu from the drawer and loads it by showing the
 * side menu without animation. stack() turns the content navigation stack into class names, so
 * each destination can be checked as one screen above the search screen. Other tests follow the
 * delayed discover route, the explore request from My places, and the invitation button, whose
 * visibility follows the developer switch, announced subscription changes and the phone's text
 * ability.
 */
#include "app/SideMenuViewController.h"

#include <gtest/gtest.h>

#include "app/AppKeys.h"
#include "app/SideMenuTableViewController.h"
#include "app/SubscribeIntroViewController.h"
#include "browse/BuscarViewController.h"
#include "browse/DescubreTableViewController.h"
#include "browse/LugaresTableViewController.h"
#include "card/MyPlacesViewController.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/services/SideMenuContainer.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UserInput.h"
#include "support/AppShellFixture.h"

namespace {

using platform::NSUserDefaults;

class SideMenuTest : public test::AppShellTest {
 protected:
  void SetUp() override {
    // Province 1 has a promotion, so the search screen shows its discover tab.
    guide::GuideDescription d = test::smallGuide();
    d.restaurants_promoted = {{1, 100, "2099-12-31", std::nullopt}};
    writeGuide(d);
    delegate_ = launch();
    menu_ = std::dynamic_pointer_cast<SideMenuViewController>(
        delegate_->drawer()->menuViewController());
    delegate_->showSideMenu(false);  // loads the menu's view
    // settle() drains pending work so each test starts with the menu fully loaded.
    settle();
  }

  // The content stack as class names, "/"-joined.
  std::string stack() {
    // For example, after goToMap the result is "BuscarViewController/MapViewController".
    std::string out;
    for (auto& c : menu_->contentController()->viewControllers())
      out += (out.empty() ? "" : "/") + c->className();
    return out;
  }

  std::shared_ptr<AppDelegate> delegate_;
  std::shared_ptr<SideMenuViewController> menu_;
};

TEST_F(SideMenuTest, LoadsWithItsTableAndTheContentController) {
  ASSERT_TRUE(menu_->tableVC());
  EXPECT_EQ(menu_->tableVC()->menuDelegate(), menu_);
  EXPECT_EQ(menu_->contentController(), delegate_->drawer()->contentViewController());
  // With the fixture's defaults the invitation button starts hidden.
  EXPECT_TRUE(menu_->moreInfoButton.lock()->isHidden());
}

// Each destination replaces the previous one above the search screen, so the stack never grows
// past two; a second goToMap leaves it unchanged, and goToSearch returns to the search screen
// alone.
TEST_F(SideMenuTest, EachDestinationSitsAloneAboveTheSearchScreen) {
  using Go = void (SideMenuViewController::*)();
  struct Step {
    Go go;
    std::string stack;
  } steps[] = {
      {&SideMenuViewController::goToSearch, "BuscarViewController"},
      {&SideMenuViewController::goToMap, "BuscarViewController/MapViewController"},
      {&SideMenuViewController::goToMap, "BuscarViewController/MapViewController"},
      {&SideMenuViewController::goToMyPlaces, "BuscarViewController/MyPlacesViewController"},
      {&SideMenuViewController::goToInfo, "BuscarViewController/InfoTableViewController"},
      {&SideMenuViewController::goToSettings, "BuscarViewController/SettingsTableViewController"},
      {&SideMenuViewController::goToSearch, "BuscarViewController"},
  };
  for (const Step& step : steps) {
    (menu_.get()->*step.go)();
    settle();
    EXPECT_EQ(stack(), step.stack);
    // Every destination also closes the drawer's menu.
    EXPECT_FALSE(delegate_->drawer()->isMenuVisible());
  }
  // The kept screens are the same instances on every visit.
  auto map = menu_->mapViewController();
  menu_->goToMap();
  EXPECT_EQ(menu_->contentController()->topViewController(), map);
  EXPECT_EQ(delegate_->drawer()->menuHistory().back(), "hide animated");
}

TEST_F(SideMenuTest, DiscoverShowsTheMenuThenGoesBackToSearchHalfASecondLater) {
  menu_->goToMap();
  settle();
  auto search = std::dynamic_pointer_cast<BuscarViewController>(
      menu_->contentController()->viewControllers().front());
  search->showLugares();
  // Row 2 is highlighted first so that the reset to row 1 after discover can be seen.
  menu_->tableVC()->menuRows().setSelectedRow(2);
  // Cleared so that the single analytics event below comes from goToDiscover.
  services().calls.clear();
  menu_->goToDiscover();
  // The menu opens at once and sends one "Opened side menu" analytics event.
  EXPECT_TRUE(delegate_->drawer()->isMenuVisible());
  EXPECT_EQ(services().calls,
            (std::vector<std::string>{"sendAnalyticsEvent(Navigation,Opened side menu,,0)"}));
  // At 0.49 s the map is still on top; only at 0.50 s is the stack popped back to the search
  // screen.
  platform::advance(0.49);
  EXPECT_EQ(stack(), "BuscarViewController/MapViewController");
  platform::advance(0.01);
  // The timer fires on advance, and runUntilIdle lets the work it queues finish before the checks.
  platform::runUntilIdle();
  EXPECT_EQ(menu_->tableVC()->menuRows().selectedRow(), 1u);
  EXPECT_EQ(stack(), "BuscarViewController");
  EXPECT_FALSE(delegate_->drawer()->isMenuVisible());
  // Only the explore button asks for the discover tab.
  EXPECT_TRUE(
      std::dynamic_pointer_cast<LugaresTableViewController>(search->selectedViewController()));
}

// The explore request from My places switches the search screen to its discover tab and pops the
// stack back to the search screen.
TEST_F(SideMenuTest, MyPlacesExploreAsksForDiscoverAndReturnsToSearch) {
  menu_->goToMyPlaces();
  settle();
  auto myPlaces =
      std::dynamic_pointer_cast<MyPlacesViewController>(menu_->myPlacesViewController());
  auto search = std::dynamic_pointer_cast<BuscarViewController>(
      menu_->contentController()->viewControllers().front());
  // Lugares is selected first, so finding the Descubre tab afterwards proves that explore switched
  // it.
  search->showLugares();
  myPlaces->explore();
  settle();
  EXPECT_TRUE(
      std::dynamic_pointer_cast<DescubreTableViewController>(search->selectedViewController()));
  EXPECT_EQ(stack(), "BuscarViewController");
}

TEST_F(SideMenuTest, InvitationButtonFollowsAbilityAndSubscription) {
  auto button = menu_->moreInfoButton.lock();
  auto& defaults = NSUserDefaults::standardUserDefaults();
  // The developer switch shows it at once.
  defaults.setBool(appkeys::kDevEnableSubscribe, true);
  // Turning the developer switch on shows the button without any notification being posted.
  EXPECT_FALSE(button->isHidden());
  // A subscription hides it once announced.
  Subscription::setProvinces({1});
  // A stored subscription does not hide the button until kUserSubscriptionChangedNotification is
  // posted.
  EXPECT_FALSE(button->isHidden());
  platform::NSNotificationCenter::defaultCenter().post(
      appkeys::kUserSubscriptionChangedNotification);
  EXPECT_TRUE(button->isHidden());
  // Removing the stored provinces and posting again brings the button back.
  defaults.removeObjectForKey(appkeys::kSubscriptionProvinces);
  platform::NSNotificationCenter::defaultCenter().post(
      appkeys::kUserSubscriptionChangedNotification);
  EXPECT_FALSE(button->isHidden());
  // The phone's text ability, through the platform's notice.
  defaults.setBool(appkeys::kDevEnableSubscribe, false);
  // Turning the switch off hides the button at once.
  EXPECT_TRUE(button->isHidden());
  useSubscribingPhone(false);
  platform::MFMessageComposeViewController::setCanSendText(true);
  // Changing the phone's text ability shows the button again with no explicit post from the test.
  EXPECT_FALSE(button->isHidden());
}

TEST_F(SideMenuTest, InvitationFromTheMenuAndItsEnds) {
  useSubscribingPhone();
  // Posted so the button reads the subscribing phone's ability now rather than on a later change.
  platform::NSNotificationCenter::defaultCenter().post(
      platform::MFMessageComposeViewController::kTextMessageAvailabilityDidChangeNotification);
  auto button = menu_->moreInfoButton.lock();
  ASSERT_FALSE(button->isHidden());
  EXPECT_EQ(button->titleForState(platform::UIControlState::normal), "Get news by text message");
  // The button's title is localized again as soon as the language changes.
  platform::Localization::shared().setCurrentLanguage("es");
  EXPECT_EQ(button->titleForState(platform::UIControlState::normal), "Recibe novedades por SMS");

  platform::UserInput::tap(*button);
  settle();
  auto intro =
      std::dynamic_pointer_cast<SubscribeIntroViewController>(menu_->presentedViewController());
  ASSERT_TRUE(intro);
  // The menu receives the invitation's result, both cancel and finish.
  EXPECT_EQ(intro->delegate(), menu_);
  intro->cancelButtonTouched();
  settle();
  EXPECT_FALSE(menu_->presentedViewController());
  // Cancelling dismisses the invitation and leaves the button visible.
  EXPECT_FALSE(button->isHidden());

  platform::UserInput::tap(*button);
  settle();
  // The stored subscription is what hides the button, so it is stored before the menu hears that
  // the selection finished.
  Subscription::setProvinces({2});
  menu_->provinceSelectionDidFinish({2});
  settle();
  EXPECT_FALSE(menu_->presentedViewController());
  EXPECT_TRUE(button->isHidden());
}

}  // namespace
