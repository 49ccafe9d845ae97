/*
 * Drives the real settings screen through a launched app shell: it opens the screen from the side
 * menu, taps rows and switches, and checks the notifications, service calls, alerts and files that
 * follow. Cells are read by row and view tag. Rows are found by their test::describe text wherever
 * their position depends on developer mode, and by fixed index where the seven- or nine-row layout
 * is known. Each cell is fetched after its row is scrolled into view. After any tap that presents,
 * pushes or pops a controller, settle() runs before the result is inspected.
 */
#include "app/SettingsTableViewController.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/AppKeys.h"
#include "app/SettingSwitch.h"
#include "app/SideMenuViewController.h"
#include "app/SubscribeProvincesViewController.h"
#include "app/UserDefaultsTableViewController.h"
#include "database/Restaurants.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/services/SideMenuContainer.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UserInput.h"
#include "support/AppShellFixture.h"
#include "support/SettingsDescriptions.h"
#include "support/SettingsFill.h"
#include "ui/Globals.h"

namespace {

using platform::Localization;
using platform::NSIndexPath;
using platform::NSUserDefaults;
using platform::UserInput;

class SettingsTest : public test::AppShellTest {
 protected:
  // Launches into the main interface and opens the settings from the side menu.
  void open() {
    // Marking the subscription screen as seen makes launch choose the main interface instead of
    // the invitation, so the drawer asserted below exists.
    writeGuide(test::smallGuide());
    NSUserDefaults::standardUserDefaults().setBool(appkeys::kSubscriptionScreenSeen, true);
    delegate_ = launch();
    ASSERT_TRUE(delegate_->drawer());
    auto menu = std::dynamic_pointer_cast<SideMenuViewController>(
        delegate_->drawer()->menuViewController());
    // The menu is shown without animation before goToSettings, and settle() lets the change finish
    // so that the settings and content controllers are in place before they are read.
    delegate_->showSideMenu(false);
    menu->goToSettings();
    settle();
    settings_ =
        std::dynamic_pointer_cast<SettingsTableViewController>(menu->settingsViewController());
    nav_ = menu->contentController();
  }

  platform::UITableView& table() { return settings_->tableView(); }
  std::shared_ptr<platform::UITableViewCell> cell(int row) {
    // Scrolling first makes the table produce a cell for a row that may be off screen; without it,
    // cellForRowAtIndexPath may return no cell for such a row.
    table().scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0),
                                   platform::UITableViewScrollPosition::none, false);
    return table().cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
  }
  // Tags 1 and 2 pick the two labels of a cell; in switch rows, tag 2 is the SettingSwitch
  // instead.
  std::string label(int row, int tag) {
    return cell(row)->viewWithTagAs<platform::UILabel>(tag)->text();
  }
  // Like the model test's helper, a missing row adds a failure and falls back to row 0.
  int rowOf(const std::string& described) {
    for (size_t i = 0; i < settings_->rows().size(); ++i)
      if (test::describe(settings_->rows()[i]) == described) return static_cast<int>(i);
    ADD_FAILURE() << described;
    return 0;
  }
  void tap(int row) { UserInput::tapRow(table(), NSIndexPath::indexPathForRow(row, 0)); }
  std::shared_ptr<SettingSwitch> toggle(int row) {
    return cell(row)->viewWithTagAs<SettingSwitch>(2);
  }

  std::shared_ptr<AppDelegate> delegate_;
  std::shared_ptr<SettingsTableViewController> settings_;
  std::shared_ptr<platform::UINavigationController> nav_;
};

TEST_F(SettingsTest, SevenRowsOrNineWhereThePhoneCanSubscribe) {
  open();
  EXPECT_EQ(settings_->rows().size(), 7u);
  EXPECT_EQ(settings_->titleLabel.lock()->text(), "Settings");
  EXPECT_EQ(label(0, 1), "LANGUAGE");
  EXPECT_EQ(label(1, 2), "Español");
  // English is in use, so the colour checks pin the chosen English row and the unchosen Spanish
  // row to their separate label colours.
  EXPECT_EQ(label(2, 1), "e");
  EXPECT_EQ(cell(2)->viewWithTagAs<platform::UILabel>(2)->textColor(), Globals::colour68B213());
  EXPECT_EQ(cell(1)->viewWithTagAs<platform::UILabel>(1)->textColor(), Globals::colourA29476());
  auto menuItem = settings_->navigationItem().leftBarButtonItem();
  EXPECT_EQ(menuItem->title(), "F");

  // After startOver, a subscribing phone and a second launch, the two extra rows appear at indexes
  // 3 and 4.
  startOver();
  useSubscribingPhone();
  open();
  EXPECT_EQ(settings_->rows().size(), 9u);
  EXPECT_EQ(test::describe(settings_->rows()[3]), "header(NOTIFICATIONS)");
  EXPECT_EQ(label(4, 1), "News by text message");
  EXPECT_EQ(label(4, 2), "Not subscribed");
  EXPECT_EQ(cell(4)->viewWithTagAs<platform::UILabel>(2)->textColor(), Globals::colour897C5E());
}

TEST_F(SettingsTest, ChoosingTheOtherLanguageSetsTheDatabaseFirstThenTheHelper) {
  open();
  std::vector<std::string> seen;
  // The observer records the database language and the helper language at the moment the change is
  // announced. Seeing "es/es" shows the database had already switched when the helper posted.
  auto token = platform::NSNotificationCenter::defaultCenter().addObserver(
      Localization::kLanguageChangeNotification, nullptr, [&](const platform::NSNotification&) {
        seen.push_back(Restaurants::shared()->lang() + "/" +
                       Localization::shared().currentLanguage());
      });
  // Tapping the language already in use posts nothing.
  tap(2);  // English, already in use: nothing
  EXPECT_TRUE(seen.empty());
  tap(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"es/es"}));
  EXPECT_EQ(settings_->titleLabel.lock()->text(), "Ajustes");
  EXPECT_EQ(label(0, 1), "IDIOMA");
  EXPECT_EQ(label(1, 1), "e");
  EXPECT_EQ(label(2, 1), "f");
  // The tapped row is deselected once the change is done.
  EXPECT_FALSE(table().indexPathForSelectedRow());
}

TEST_F(SettingsTest, LanguageCellsSetTheirShadowConstraintEachTime) {
  open();
  // Returns -1 when the cell has no constraint with that identifier, and -1 fails both
  // expectations.
  auto constant = [&](int row) {
    for (auto& c : cell(row)->contentView().constraints())
      if (c->identifier() == "shadow-leading-constraint") return c->constant();
    return -1.0;
  };
  EXPECT_EQ(constant(1), SettingsTableViewController::kShadowLeadingPrototypeConstant);
  EXPECT_EQ(constant(2), 0);
  // Cells are reused across rows: each language row sets its own value again.
  table().reloadData();
  // After the reload each language row must still show its own constant, which catches a row that
  // keeps a reused cell's earlier value.
  EXPECT_EQ(constant(1), SettingsTableViewController::kShadowLeadingPrototypeConstant);
  EXPECT_EQ(constant(2), 0);
}

TEST_F(SettingsTest, TenTapsOnTheLanguageInUseShowTheDeveloperSection) {
  open();
  for (int i = 0; i < 9; ++i) tap(2);
  EXPECT_EQ(settings_->devtaps(), 9);
  // In the seven-row layout, row 4 is the closed-places switch.
  tap(4);  // a switch row between the taps does not break the count
  tap(2);
  // The developer header lands at row 7, right after the seven base rows, and Delete Database is
  // the last row, 16, drawn in red.
  EXPECT_EQ(settings_->rows().size(), 17u);
  EXPECT_EQ(label(7, 1), "DEVELOPER TOOLS");
  EXPECT_EQ(label(16, 1), "Delete Database");
  EXPECT_EQ(cell(16)->viewWithTagAs<platform::UILabel>(1)->textColor(),
            platform::UIColor::redColor());
  // Another ten taps turn developer mode off and return the list to seven rows.
  for (int i = 0; i < 10; ++i) tap(2);
  EXPECT_EQ(settings_->rows().size(), 7u);
}

TEST_F(SettingsTest, SwitchesWriteAtOnceAndAnnounceWhatFollows) {
  NSUserDefaults::standardUserDefaults().setBool(appkeys::kDeveloperModeEnabled, true);
  open();
  int reloads = 0, infoReloads = 0;
  auto& center = platform::NSNotificationCenter::defaultCenter();
  // Counting both notifications shows which switches announce a restaurant reload, which announce
  // an info-screen reload, and which announce neither.
  auto t1 = center.addObserver(appkeys::kReloadRestaurantsNotification, nullptr,
                               [&](const platform::NSNotification&) { ++reloads; });
  auto t2 = center.addObserver(appkeys::kReloadInfoScreenNotification, nullptr,
                               [&](const platform::NSNotification&) { ++infoReloads; });
  const int closed = rowOf("toggle(Show closed places,show-closed-places)");
  const int analytics = rowOf("toggle(Send anonymous statistics,analytics-enabled)");
  const int updates = rowOf("toggle(Always enable DB updates,dev-update-always-enabled)");
  const int opinions = rowOf("toggle(User opinions (WIP),dev-enable-opinions)");
  EXPECT_FALSE(toggle(closed)->isOn());
  EXPECT_TRUE(toggle(analytics)->isOn());  // registered default

  UserInput::tap(*toggle(closed));
  UserInput::tap(*toggle(closed));
  // Each tap on the closed-places switch posts a reload, and two taps leave the setting stored as
  // off.
  EXPECT_EQ(reloads, 2);
  EXPECT_FALSE(NSUserDefaults::standardUserDefaults().boolForKey(appkeys::kShowClosedPlaces));

  services().calls.clear();
  UserInput::tap(*toggle(analytics));
  UserInput::tap(*toggle(analytics));
  // Turning analytics off opts out and turning it back on opts in again, in that order.
  EXPECT_EQ(services().calls,
            (std::vector<std::string>{"setAnalyticsOptOut(true)", "setAnalyticsOptOut(false)"}));
  UserInput::tap(*toggle(updates));
  UserInput::tap(*toggle(opinions));
  // The update switch posts one info reload. The opinions switch posts nothing but is still
  // stored, and the restaurant reload count stays at 2.
  EXPECT_EQ(infoReloads, 1);
  EXPECT_TRUE(NSUserDefaults::standardUserDefaults().boolForKey(appkeys::kDevEnableOpinions));
  EXPECT_EQ(reloads, 2);
}

// A setting the settings file cannot take is never silent: the person is told why, and a
// switch or a language that was refused shows what the settings still hold.
TEST_F(SettingsTest, ASettingTheFileCannotTakeIsSaidAndNotShownAsChosen) {
  open();
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  // After fillPersonRoom writes into the defaults, changes made on the settings screen are not
  // kept, which is the state the rest of this test relies on.
  ASSERT_NO_FATAL_FAILURE(test::fillPersonRoom(defaults, "notes_1", 4));
  // Reads the alert presented from the drawer, dismisses it with its first action and settles. It
  // returns an empty string when no alert is up, so a missing alert fails the comparison.
  const auto alertShown = [&]() -> std::string {
    auto alert = std::dynamic_pointer_cast<platform::UIAlertController>(
        delegate_->drawer()->presentedViewController());
    if (!alert) return "";
    std::string text = alert->title().value_or("") + " | " + alert->message().value_or("");
    UserInput::tapAlertAction(*alert, *alert->actions().front()->title());
    settle();
    return text;
  };
  const std::string full =
      "The change was not saved | The app's settings are full, so this change was not kept. "
      "Shorten or empty some notes to make room, then try again.";
  const int closed = rowOf("toggle(Show closed places,show-closed-places)");
  UserInput::tap(*toggle(closed));
  settle();
  EXPECT_EQ(alertShown(), full);
  // The refused switch is turned back off to match what the defaults still hold.
  EXPECT_FALSE(toggle(closed)->isOn());
  EXPECT_FALSE(defaults.boolForKey(appkeys::kShowClosedPlaces));

  tap(1);  // Español
  settle();
  EXPECT_EQ(alertShown(), full);
  // A refused language leaves both the helper and the database on English, and the titles stay in
  // English.
  EXPECT_EQ(Localization::shared().currentLanguage(), "en");
  EXPECT_EQ(Restaurants::shared()->lang(), "en");
  EXPECT_EQ(label(0, 1), "LANGUAGE");
}

TEST_F(SettingsTest, SubscriptionRowPushesTheProvincesAndTheirEndPopsThem) {
  useSubscribingPhone();
  open();
  tap(4);
  settle();
  auto provinces =
      std::dynamic_pointer_cast<SubscribeProvincesViewController>(nav_->topViewController());
  ASSERT_TRUE(provinces);
  // The settings screen is the delegate, so it is the one that receives the finished selection.
  EXPECT_EQ(provinces->delegate(), settings_);
  // A sent subscription: the status row shows it through the notification.
  Subscription::setProvinces({1});
  platform::NSNotificationCenter::defaultCenter().post(
      appkeys::kUserSubscriptionChangedNotification);
  // Finishing the selection pops the provinces screen, so settings is on top of the content
  // navigation controller again.
  settings_->provinceSelectionDidFinish({1});
  settle();
  EXPECT_EQ(nav_->topViewController(), settings_);
  EXPECT_EQ(label(4, 2), "Subscribed");
  EXPECT_EQ(cell(4)->viewWithTagAs<platform::UILabel>(2)->textColor(), Globals::colour94cf3c());
}

TEST_F(SettingsTest, DeveloperActions) {
  NSUserDefaults::standardUserDefaults().setBool(appkeys::kDeveloperModeEnabled, true);
  open();
  // The user-defaults viewer.
  tap(rowOf("action(user-defaults)"));
  settle();
  EXPECT_TRUE(
      std::dynamic_pointer_cast<UserDefaultsTableViewController>(nav_->topViewController()));
  // The viewer is popped before the next action so that later taps act on the settings screen.
  nav_->popViewControllerAnimated(false);
  settle();
  // The URL cache.
  services().calls.clear();
  tap(rowOf("action(clear-nsurl-cache)"));
  EXPECT_EQ(services().calls, (std::vector<std::string>{"removeAllCachedURLResponses"}));
  // The index rebuilt from the guide.
  std::filesystem::remove(platform::cachesPath() + "/fts.db");
  // The index is built off the main thread; a search waits for it.
  tap(rowOf("action(build-fts-index)"));
  // The index file was removed before the tap, so the file found here and the match on place 100
  // from the guide written by open() both come from this rebuild.
  EXPECT_EQ(Restaurants::shared()->fullTextSearch("pepe"), (IdSet{100}));
  EXPECT_TRUE(std::filesystem::exists(platform::cachesPath() + "/fts.db"));
  // Deleting the database asks first.
  const std::string path = documentsFile("zarbuto-20170301.db");
  tap(rowOf("action(delete-database)"));
  settle();
  auto alert =
      std::dynamic_pointer_cast<platform::UIAlertController>(settings_->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Delete Database");
  EXPECT_EQ(alert->message(), "Are you sure? Restart app afterwards.");
  // Cancelling leaves the database file in Documents; only the Delete action removes it.
  UserInput::tapAlertAction(*alert, "Cancel");
  settle();
  EXPECT_TRUE(inDocuments("zarbuto-20170301.db"));
  tap(rowOf("action(delete-database)"));
  settle();
  alert =
      std::dynamic_pointer_cast<platform::UIAlertController>(settings_->presentedViewController());
  UserInput::tapAlertAction(*alert, "Delete");
  settle();
  EXPECT_FALSE(inDocuments("zarbuto-20170301.db"));
}

}  // namespace
