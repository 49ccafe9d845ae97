/*
 * Tests the app delegate on the AppShellTest fixture: what creation alone sets up, the launch
 * steps and the service calls they record, the language kept after launch, which screen becomes
 * the window's root from the guide, the subscribing phone and the seen invitation, the path from
 * walkthrough to main interface, the side menu, the rotation masks and the background download
 * completion. The fixture's launch(), startOver(), services() and writeGuide() drive each case,
 * and services().calls lists the platform calls in the order made. Each table-driven case begins
 * with startOver().
 */
#include "app/AppDelegate.h"

#include <gtest/gtest.h>

#include "app/AppKeys.h"
#include "app/FortunesViewController.h"
#include "app/SideMenuViewController.h"
#include "app/SubscribeIntroViewController.h"
#include "browse/BuscarViewController.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Random.h"
#include "platform/services/SideMenuContainer.h"
#include "platform/uikit/UINavigationController.h"
#include "support/AppShellFixture.h"
#include "updates/Downloader.h"
#include "updates/ServiceCenter.h"
#include "updates/UpdateChecker.h"
#include "updates/WTPage1ViewController.h"

namespace {

using platform::Localization;
using platform::NSUserDefaults;
using platform::UIApplication;

// The update machinery's objects the delegate keeps, as the machinery made them.
const ServiceCenter* serviceCenter(const AppDelegate& delegate) {
  // dynamic_cast yields null when the object is not the concrete ServiceCenter, and the tests
  // catch that with ASSERT_TRUE before using it.
  return dynamic_cast<const ServiceCenter*>(delegate.serviceCenter().get());
}
const UpdateChecker* updateChecker(const AppDelegate& delegate) {
  return dynamic_cast<const UpdateChecker*>(delegate.updateChecker().get());
}

// Gives "none" when there is no window or no root, so the comparisons never go through null.
std::string rootClass(const AppDelegate& delegate) {
  auto root = delegate.window() ? delegate.window()->rootViewController() : nullptr;
  return root ? root->className() : "none";
}

class AppDelegateTest : public test::AppShellTest {};

TEST_F(AppDelegateTest, CreationTakesTheDatabaseAndStartsTheBrowser) {
  auto delegate = std::make_shared<AppDelegate>();
  // Creation alone already shares the Restaurants singleton and has the service center searching,
  // while the monitor, downloader, fortunes overlay and shake record stay empty.
  EXPECT_EQ(delegate->restaurants(), Restaurants::shared());
  ASSERT_TRUE(serviceCenter(*delegate));
  EXPECT_TRUE(serviceCenter(*delegate)->sb()->isSearching());
  ASSERT_TRUE(updateChecker(*delegate));
  EXPECT_FALSE(updateChecker(*delegate)->monitor());
  EXPECT_FALSE(delegate->rotationAllowed());
  EXPECT_FALSE(delegate->downloader());
  EXPECT_FALSE(delegate->fortunesViewController());
  EXPECT_TRUE(delegate->last_shakes_timestamps().timestamps().empty());
  EXPECT_EQ(appDelegate(), nullptr);  // set only when launching finishes
}

TEST_F(AppDelegateTest, LaunchRunsItsStepsInOrder) {
  // Analytics is switched off beforehand, so the launch ends with the opt-out call.
  NSUserDefaults::standardUserDefaults().setBool(appkeys::kAnalyticsEnabled, false);
  auto delegate = launch();
  EXPECT_EQ(appDelegate(), delegate);
  // The call list is compared whole, so an added, dropped or reordered launch step fails the test.
  EXPECT_EQ(services().calls, (std::vector<std::string>{
                                  "startMapKit(1)", "cancelLocationUpdates", "configureAnalytics",
                                  "reportUncaughtExceptions", "setAnalyticsOptOut(true)"}));
  // Registered defaults come from the bundle.
  EXPECT_EQ(NSUserDefaults::standardUserDefaults().objectForKey("Province"),
            platform::PlistValue(1));
  EXPECT_EQ(Localization::shared().currentLanguage(), "en");
  // No guide was written, so launch lands on the walkthrough's first page.
  EXPECT_EQ(rootClass(*delegate), "WTPage1ViewController");
  EXPECT_TRUE(updateChecker(*delegate)->monitor());
  EXPECT_EQ(UIApplication::sharedApplication().statusBarStyle(),
            platform::UIStatusBarStyle::lightContent);
}

TEST_F(AppDelegateTest, AnalyticsOptOutOnlyWhenSwitchedOffAndAReporterExists) {
  struct Case {
    bool reporter, enabled;
    std::vector<std::string> analyticsCalls;
  } cases[] = {
      {true, true, {"configureAnalytics", "reportUncaughtExceptions"}},
      {true, false, {"configureAnalytics", "reportUncaughtExceptions", "setAnalyticsOptOut(true)"}},
      {false, false, {"configureAnalytics"}},
  };
  for (const Case& c : cases) {
    startOver();
    services().reporter = c.reporter;
    // Configuration fails in every case; the expected lists show that uncaught exceptions are
    // still reported whenever a reporter exists.
    services().configurationSucceeds = false;
    NSUserDefaults::standardUserDefaults().setBool(appkeys::kAnalyticsEnabled, c.enabled);
    launch();
    // The first two calls are the MapKit start and the location cancel, so only the analytics tail
    // is compared; e.g. no reporter with the switch off leaves only configureAnalytics.
    std::vector<std::string> calls(services().calls.begin() + 2, services().calls.end());
    EXPECT_EQ(calls, c.analyticsCalls) << c.reporter << c.enabled;
  }
}

TEST_F(AppDelegateTest, OnlySpanishSurvivesLaunch) {
  // Cases: a Spanish preference keeps "es", any other gives "en", and a chosen "es" wins over a
  // French preference.
  struct Case {
    std::vector<std::string> preferred;
    std::optional<std::string> chosen;
    std::string expected;
  } cases[] = {
      {{"es-ES"}, std::nullopt, "es"},
      {{"fr"}, std::nullopt, "en"},
      {{"en"}, std::nullopt, "en"},
      {{"fr"}, "es", "es"},
  };
  for (const Case& c : cases) {
    startOver();
    platform::setPreferredLanguages(c.preferred);
    if (c.chosen) Localization::shared().setCurrentLanguage(*c.chosen);
    launch();
    EXPECT_EQ(Localization::shared().currentLanguage(), c.expected);
  }
}

TEST_F(AppDelegateTest, FirstScreenFollowsTheGuideAndTheInvitation) {
  // Cases: without a guide the walkthrough shows; with one, the invitation shows only on a phone
  // that can subscribe and has not seen it, otherwise the side-menu container.
  struct Case {
    bool guide, canSubscribe, seen;
    std::string root;
  } cases[] = {
      {false, true, false, "WTPage1ViewController"},
      {true, true, false, "SubscribeIntroViewController"},
      {true, true, true, "SideMenuContainer"},
      {true, false, false, "SideMenuContainer"},
  };
  for (const Case& c : cases) {
    startOver();
    if (c.guide) writeGuide(test::smallGuide());
    useSubscribingPhone(c.canSubscribe);
    NSUserDefaults::standardUserDefaults().setBool(appkeys::kSubscriptionScreenSeen, c.seen);
    auto delegate = launch();
    EXPECT_EQ(rootClass(*delegate), c.root) << c.guide << c.canSubscribe << c.seen;
  }
}

TEST_F(AppDelegateTest, TheWalkthroughLeadsToTheInvitationAndTheSelectionToTheMainInterface) {
  useSubscribingPhone();
  auto delegate = launch();
  auto page =
      std::dynamic_pointer_cast<WTPage1ViewController>(delegate->window()->rootViewController());
  ASSERT_TRUE(page);
  // The first page reports its ready database back to this same delegate.
  EXPECT_EQ(page->databaseReadyDelegate(), delegate);
  // A guide on a subscribing phone that has not seen the invitation leads to the invitation, as in
  // the first-screen cases.
  page->databaseReady();
  EXPECT_EQ(rootClass(*delegate), "SubscribeIntroViewController");

  // Provinces given as 2 and 1 are stored as the set {1, 2}, and the invitation gives way to the
  // main interface.
  delegate->provinceSelectionDidFinish({2, 1});
  EXPECT_EQ(Subscription::provinces(), (std::set<int64_t>{1, 2}));
  EXPECT_EQ(rootClass(*delegate), "SideMenuContainer");

  delegate->databaseReady();  // now subscribed: straight to a new main interface
  EXPECT_EQ(rootClass(*delegate), "SideMenuContainer");
}

TEST_F(AppDelegateTest, MainInterfaceIsAContainerAroundTheSearchScreen) {
  writeGuide(test::smallGuide());
  platform::setRandomSource([](uint32_t) { return 0u; });  // shuffles keep the order
  auto delegate = launch();
  auto drawer = delegate->drawer();
  ASSERT_TRUE(drawer);
  EXPECT_EQ(delegate->window()->rootViewController(), drawer);
  auto nav =
      std::dynamic_pointer_cast<platform::UINavigationController>(drawer->contentViewController());
  ASSERT_TRUE(nav);
  ASSERT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_TRUE(std::dynamic_pointer_cast<BuscarViewController>(nav->viewControllers()[0]));
  EXPECT_TRUE(std::dynamic_pointer_cast<SideMenuViewController>(drawer->menuViewController()));
  EXPECT_EQ(drawer->modalTransitionStyle(), platform::UIModalTransitionStyle::crossDissolve);
  EXPECT_TRUE(delegate->fortunesViewController());
  // With every draw answering 0 the shuffle keeps the bundle's order, so the first English fortune
  // is fixed.
  EXPECT_EQ(delegate->fortunes().table().at("en").size(), 20u);
  EXPECT_EQ(delegate->fortunes().table().at("en").front(), "Who eats slowly tastes twice.");

  // Every run builds everything anew.
  auto oldOverlay = delegate->fortunesViewController();
  // loadMainUI can run again after launch; each run makes a new drawer and a new overlay.
  delegate->loadMainUI();
  EXPECT_NE(delegate->drawer(), drawer);
  EXPECT_NE(delegate->fortunesViewController(), oldOverlay);
}

TEST_F(AppDelegateTest, SideMenuOpensWithAnEventAndClosesWithout) {
  writeGuide(test::smallGuide());
  auto delegate = launch();
  // Clearing the launch calls leaves only the calls the menu makes.
  services().calls.clear();
  delegate->showSideMenu(true);
  delegate->hideSideMenu(false);
  // Hiding sends no event and, with the tracker off, the later opening sends none either, so one
  // event is expected while the drawer logs all three moves.
  services().tracker = false;
  delegate->showSideMenu(false);
  EXPECT_EQ(services().calls,
            (std::vector<std::string>{"sendAnalyticsEvent(Navigation,Opened side menu,,0)"}));
  EXPECT_EQ(delegate->drawer()->menuHistory(),
            (std::vector<std::string>{"show animated", "hide", "show"}));
}

TEST_F(AppDelegateTest, OnlyTheMainWindowRotatesWhileAllowed) {
  auto delegate = launch();
  auto& app = UIApplication::sharedApplication();
  platform::UIWindow other(platform::CGRect::make(0, 0, 10, 10));
  using Mask = platform::UIInterfaceOrientationMask;
  EXPECT_EQ(delegate->supportedInterfaceOrientationsForWindow(app, delegate->window().get()),
            Mask::portrait);
  // Across allowRotation, preventRotation and forcePortrait the attempt count must grow by two in
  // all.
  const int before = app.rotationAttemptCount();
  delegate->allowRotation();
  EXPECT_EQ(delegate->supportedInterfaceOrientationsForWindow(app, delegate->window().get()),
            Mask::allButUpsideDown);
  // Another window, or no window at all, stays portrait even while rotation is allowed.
  EXPECT_EQ(delegate->supportedInterfaceOrientationsForWindow(app, &other), Mask::portrait);
  EXPECT_EQ(delegate->supportedInterfaceOrientationsForWindow(app, nullptr), Mask::portrait);
  delegate->preventRotation();
  EXPECT_FALSE(delegate->rotationAllowed());
  delegate->setRotationAllowed(true);
  // forcePortrait also clears a permission set directly through setRotationAllowed.
  delegate->forcePortrait();
  EXPECT_FALSE(delegate->rotationAllowed());
  EXPECT_EQ(app.rotationAttemptCount(), before + 2);
}

TEST_F(AppDelegateTest, ABackgroundEventReplacesTheStoredCompletion) {
  auto delegate = launch();
  int first = 0, second = 0;
  auto& app = UIApplication::sharedApplication();
  delegate->handleEventsForBackgroundURLSession(app, "a", [&] { ++first; });
  // The second event replaces the first handler, so running the downloader's stored handler counts
  // only the second.
  delegate->handleEventsForBackgroundURLSession(app, "b", [&] { ++second; });
  // Handling a background event gives the delegate the shared Downloader.
  EXPECT_EQ(delegate->downloader(), Downloader::shared());
  Downloader::shared()->backgroundDownloadCompletionHandler()();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

}  // namespace
