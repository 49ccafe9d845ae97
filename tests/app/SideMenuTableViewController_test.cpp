/*
 * Tests drive the side menu table taken from the storyboard's side menu scene, with a recording
 * delegate in place of the real menu. drawn() reads each row as it is drawn: a semibold title
 * marks the highlighted row, then come the glyph and the badge. A selection is checked in three
 * ways: the highlight moves and the cell background flashes at once, and the delegate is called
 * only on the next turn of the main queue. show() must run before drawn() or any selection,
 * because it writes the notifications default that decides the rows, installs the delegate and
 * drains the run loop. A test that shows twice calls startOver() between the two.
 */
#include "app/SideMenuTableViewController.h"

#include <gtest/gtest.h>

#include "app/AppKeys.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UIViewAnimation.h"
#include "platform/uikit/UserInput.h"
#include "support/AppShellFixture.h"
#include "support/UIKitTesting.h"

namespace {

using platform::NSIndexPath;

// A menu delegate that records where it was sent.
class RecordingMenu : public SideMenuDelegate {
 public:
  void goToSearch() override { calls.push_back("search"); }
  void goToMap() override { calls.push_back("map"); }
  void goToMyPlaces() override { calls.push_back("myplaces"); }
  void goToInfo() override { calls.push_back("info"); }
  void goToSettings() override { calls.push_back("settings"); }
  // Each go-to call appends one tag in order, so a repeated dispatch shows as a duplicate entry,
  // as in {"map", "map"}.
  std::vector<std::string> calls;
};

class SideMenuTableTest : public test::AppShellTest {
 protected:
  // The table from the storyboard's side menu scene, shown in a window on its own.
  void show(bool notifications) {
    // The default is written before the table loads; with true an extra Notifications row sits at
    // index 4, between My places and Information.
    platform::NSUserDefaults::standardUserDefaults().setBool(appkeys::kDevEnableNotifications,
                                                             notifications);
    table_ = std::make_shared<SideMenuTableViewController>();
    auto menuScene =
        platform::UIStoryboard::storyboardWithName("Main")->instantiateViewControllerWithIdentifier(
            "side-menu-view-controller");
    // The storyboard's table, with its cell prototypes.
    menuScene->view();
    table_ = std::dynamic_pointer_cast<SideMenuTableViewController>(
        menuScene->childViewControllers().front());
    // Detached from the scene so that showInWindow can host the table as the window's only
    // controller.
    table_->removeFromParentViewController();
    window_ = testing_support::showInWindow(table_);
    // The delegate is installed after the table is on screen, and runUntilIdle then drains any
    // work queued while it loaded.
    table_->setMenuDelegate(menu_);
    platform::runUntilIdle();
  }

  // Each row as drawn: "logo", or "b|title|glyph" / "r|title|glyph", "+16" with the badge.
  std::vector<std::string> drawn() {
    std::vector<std::string> out;
    auto& table = table_->tableView();
    for (int row = 0; row < table.numberOfRowsInSection(0); ++row) {
      auto cell = table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
      // A null cell means the row is not on screen; it is recorded rather than dereferenced, so
      // the row count stays right.
      if (!cell) {
        out.push_back("(off screen)");
        continue;
      }
      // The logo row is recognised by its reuse identifier alone and has no title, glyph or badge
      // to read.
      if (cell->reuseIdentifier() == "Logo Cell") {
        out.push_back("logo");
        continue;
      }
      auto title = cell->viewWithTagAs<platform::UILabel>(1)->attributedText();
      // Only the first character's font is checked; a null font or any other face counts as
      // regular, "r|".
      auto font = title->attributesAtIndex(0).font;
      std::string line = (font && font->name() == "OpenSans-Semibold" ? "b|" : "r|") +
                         title->string() + "|" + cell->viewWithTagAs<platform::UILabel>(2)->text();
      auto badge = cell->viewWithTagAs<platform::UILabel>(3);
      // A hidden badge adds nothing, so "+16" appears only on a row whose badge label is visible.
      if (!badge->isHidden()) line += "+" + badge->text();
      out.push_back(line);
    }
    return out;
  }

  std::shared_ptr<RecordingMenu> menu_ = std::make_shared<RecordingMenu>();
  std::shared_ptr<SideMenuTableViewController> table_;
  std::shared_ptr<platform::UIWindow> window_;
};

TEST_F(SideMenuTableTest, RowsWithoutAndWithNotifications) {
  show(false);
  EXPECT_EQ(drawn(), (std::vector<std::string>{"logo", "b|Search|8", "r|Map|E", "r|My places|A",
                                               "r|Information|D", "r|Settings|C"}));
  // startOver() resets the shell so the second show() builds a fresh table that reads the new
  // default.
  startOver();
  show(true);
  EXPECT_EQ(drawn(),
            (std::vector<std::string>{"logo", "b|Search|8", "r|Map|E", "r|My places|A",
                                      "r|Notifications|B+16", "r|Information|D", "r|Settings|C"}));
  // Row 4 is Notifications only in the layout with notifications, the one just checked.
  auto badge = table_->tableView()
                   .cellForRowAtIndexPath(NSIndexPath::indexPathForRow(4, 0))
                   ->viewWithTagAs<platform::UILabel>(3);
  // A corner radius of 10 together with clipping is what gives the badge its rounded shape.
  EXPECT_EQ(badge->layer().cornerRadius(), 10);
  EXPECT_TRUE(badge->clipsToBounds());
}

TEST_F(SideMenuTableTest, TapMovesTheHighlightFlashesAndDispatchesAfterATurn) {
  show(false);
  // Cleared so that the single animation counted below comes from this selection alone.
  platform::clearRecordedAnimations();
  // Row 2 is Map: Search loses the semibold title and Map gains it, and both glyphs change with
  // the highlight.
  table_->didSelectRowAtIndexPath(table_->tableView(), NSIndexPath::indexPathForRow(2, 0));
  EXPECT_TRUE(menu_->calls.empty());  // not yet: on the next turn of the main queue
  EXPECT_EQ(drawn()[1], "r|Search|H");
  EXPECT_EQ(drawn()[2], "b|Map|n");
  auto animations = platform::recordedAnimations();
  ASSERT_EQ(animations.size(), 1u);
  EXPECT_EQ(animations[0].name, "cell-bg");
  EXPECT_EQ(animations[0].duration, 0.4);
  // Draining the main queue is what lets the deferred dispatch reach the delegate.
  platform::runUntilIdle();
  EXPECT_EQ(menu_->calls, (std::vector<std::string>{"map"}));

  // The highlighted row again: drawn again and dispatched again.
  table_->didSelectRowAtIndexPath(table_->tableView(), NSIndexPath::indexPathForRow(2, 0));
  platform::runUntilIdle();
  EXPECT_EQ(menu_->calls, (std::vector<std::string>{"map", "map"}));

  // No runUntilIdle follows these taps, yet all four dispatches are expected afterwards, so each
  // tapRow delivers its own dispatch.
  for (int row : {3, 4, 5, 1}) {
    platform::UserInput::tapRow(table_->tableView(), NSIndexPath::indexPathForRow(row, 0));
  }
  EXPECT_EQ(menu_->calls,
            (std::vector<std::string>{"map", "map", "myplaces", "info", "settings", "search"}));
}

// The Notifications row moves the highlight and keeps its "+16" badge but calls no delegate
// method.
TEST_F(SideMenuTableTest, NotificationsRowOnlyMovesTheHighlight) {
  show(true);
  table_->didSelectRowAtIndexPath(table_->tableView(), NSIndexPath::indexPathForRow(4, 0));
  platform::runUntilIdle();
  EXPECT_TRUE(menu_->calls.empty());
  EXPECT_EQ(drawn()[4], "b|Notifications|2+16");
}

TEST_F(SideMenuTableTest, LogoAsksForDiscoverAndKeepsTheHighlight) {
  show(false);
  int explores = 0;
  // The token is kept in a local for the whole test; the observer counts each explore request the
  // logo row posts.
  auto token = platform::NSNotificationCenter::defaultCenter().addObserver(
      appkeys::kMyPlacesExploreNotification, nullptr,
      [&](const platform::NSNotification&) { ++explores; });
  table_->didSelectRowAtIndexPath(table_->tableView(), NSIndexPath::indexPathForRow(0, 0));
  platform::runUntilIdle();
  EXPECT_EQ(explores, 1);
  // Row 1, Search, is highlighted on show and is still selected after the logo tap.
  EXPECT_EQ(table_->selectedRowIndexPath(), NSIndexPath::indexPathForRow(1, 0));
}

// After Settings is selected, the Spanish titles replace the English ones while Settings keeps the
// semibold title and Search keeps its unhighlighted glyph "H".
TEST_F(SideMenuTableTest, LanguageChangeRetitlesAndKeepsTheHighlight) {
  show(false);
  table_->didSelectRowAtIndexPath(table_->tableView(), NSIndexPath::indexPathForRow(5, 0));
  platform::runUntilIdle();
  platform::Localization::shared().setCurrentLanguage("es");
  EXPECT_EQ(drawn(), (std::vector<std::string>{"logo", "r|Buscar|H", "r|Mapa|E", "r|Mis lugares|A",
                                               "r|Información|D", "b|Ajustes|3"}));
}

TEST_F(SideMenuTableTest, TitlesWithMarkupCharactersShowAsTheyAre) {
  show(false);
  // Text is given only for "browse"; the test shows that a row with no text from setRowText is
  // drawn as "?".
  table_->menuRows().setRowText({{"browse", "Fish & <Chips>"}});
  table_->tableView().reloadData();
  EXPECT_EQ(drawn()[1], "b|Fish & <Chips>|8");
  EXPECT_EQ(drawn()[2], "r|?|E");
}

TEST_F(SideMenuTableTest, SimulatedTapOnSearch) {
  show(false);
  // Row 3 is highlighted first so that the reset to row 1 can be seen.
  table_->menuRows().setSelectedRow(3);
  table_->simulateTapOnSearch();
  platform::runUntilIdle();
  EXPECT_EQ(menu_->calls, (std::vector<std::string>{"search"}));
  EXPECT_EQ(table_->selectedRowIndexPath(), NSIndexPath::indexPathForRow(1, 0));
}

}  // namespace
