/*
 * Tests the My places screen, which shows one of three stored lists of restaurant identifiers
 * chosen with a segmented control. When the screen appears it reads the lists from user defaults,
 * builds the rows in an embedded lugares table controller and puts either that table or an empty
 * view in its container. A swipe delete writes the changed list at once and switches to the empty
 * view only after kReloadDelay; a failed write raises an alert. The fixture writes the browse
 * guide before each test, and tests store lists under their defaults keys.
 */
#include "card/MyPlacesViewController.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../browse/BrowseFixture.h"
#include "browse/LugaresTableViewCell.h"
#include "browse/LugaresTableViewController.h"
#include "card/MyPlacesLists.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIViewAnimation.h"
#include "platform/uikit/UserInput.h"
#include "ui/Globals.h"

namespace {

using platform::NSUserDefaults;
using platform::PlistArray;
using platform::UserInput;

class MyPlacesTest : public test::BrowseTest {
 protected:
  void SetUp() override { writeGuide(test::browseGuide()); }

  static void store(const char* key, PlistArray ids) {
    // Writes the raw array under the key, so a test can store duplicates or identifiers the guide
    // lacks.
    NSUserDefaults::standardUserDefaults().setObject(key, std::move(ids));
  }
  static std::set<int64_t> stored(MyPlacesList list) {
    // Reads through the same helper the screen uses; the result is a set, so order and duplicates
    // do not matter.
    return readMyPlacesList(NSUserDefaults::standardUserDefaults(), list);
  }

  // The screen from its scene, shown in a navigation controller.
  void open() {
    screen_ = instantiate<MyPlacesViewController>("Main", "my-places-view-controller");
    ASSERT_TRUE(screen_);
    nav_ = showInNavigation(screen_);
    // Lets the row builds queued by the first appearance finish before anything is inspected.
    finishWork();
  }
  void select(int segment) {
    UserInput::tapSegment(*screen_->segmentedControl.lock(), segment);
    finishWork();
  }
  // What the container shows: "list" or "empty".
  std::string shown() {
    auto subviews = screen_->container.lock()->subviews();
    // Any count other than one is reported as a count, so a stale view left in the container fails
    // the comparison.
    if (subviews.size() != 1) return std::to_string(subviews.size()) + " views";
    if (subviews[0] == screen_->lugares->view()) return "list";
    if (subviews[0] == screen_->empty->view()) return "empty";
    return "?";
  }
  std::string rows() { return sectionsText(screen_->lugares->sections()); }
  // Taps the delete button of the row of the place.
  void deleteRow(int64_t rid) {
    for (auto& cell : screen_->lugares->tableView().visibleCells()) {
      auto row = std::dynamic_pointer_cast<LugaresTableViewCell>(cell);
      if (!row || row->rid != rid) continue;
      // Opens the swipe without animation so its first button, the delete, can be tapped at once.
      row->showSwipe(platform::SwipeDirection::rightToLeft, false);
      UserInput::tap(*row->shownButtons()[0]);
      return;
    }
    // Reached only when no visible row carries the rid.
    ADD_FAILURE() << "no visible row of " << rid;
  }

  std::shared_ptr<MyPlacesViewController> screen_;
  std::shared_ptr<platform::UINavigationController> nav_;
};

TEST_F(MyPlacesTest, WithoutListsTheFirstVisitShowsTheFavouritesEmptyView) {
  open();
  EXPECT_EQ(screen_->segmentedControl.lock()->selectedSegmentIndex(), 0);
  EXPECT_EQ(shown(), "empty");
  EXPECT_EQ(screen_->emptyIcon->text(), "U");
  const std::string message = screen_->emptyText->attributedText()->string();
  EXPECT_NE(message.find("tap A to add it to your favourites"), std::string::npos) << message;
  EXPECT_EQ(message.find("{I}"), std::string::npos);
  EXPECT_EQ(screen_->titleLabel.lock()->text(), "My places");
  EXPECT_EQ(screen_->segmentedControl.lock()->titleForSegmentAtIndex(2), "To visit");
  EXPECT_EQ(screen_->exploreButton->currentTitle(), "Explore places");
  EXPECT_EQ(screen_->navigationItem().leftBarButtonItem()->title(), "F");
  EXPECT_EQ(screen_->navigationItem().rightBarButtonItem(), screen_->editButtonItem());
  EXPECT_EQ(nav_->navigationBar().barTintColor(), Globals::colourD95b43());
  // Rows on this screen offer only the delete swipe button.
  EXPECT_EQ(screen_->lugares->swipeButtons, std::vector<SwipeButtonType>{SwipeButtonType::delete_});
  // The other empty lists show their own icon.
  select(1);
  EXPECT_EQ(screen_->emptyIcon->text(), "W");
  select(2);
  EXPECT_EQ(screen_->emptyIcon->text(), "Y");
  // The language: titles at once, the message at the next segment change.
  platform::Localization::shared().setCurrentLanguage("es");
  EXPECT_EQ(screen_->titleLabel.lock()->text(), "Mis lugares");
  EXPECT_EQ(screen_->segmentedControl.lock()->titleForSegmentAtIndex(0), "Favoritos");
  EXPECT_EQ(screen_->emptyText->attributedText()->string().find("Nada"), std::string::npos);
  select(0);
  EXPECT_NE(screen_->emptyText->attributedText()->string().find("favoritos"), std::string::npos);
}

TEST_F(MyPlacesTest, EachListShowsItsPlacesByNameAndLeavesOutPlacesTheGuideLacks) {
  // The duplicate 100 and the unknown 999 are left out, and 100 shows before 101 even though 101
  // is stored first.
  store("favoritos", {101, 100, 999, 100});
  store("visitados", {102});
  open();
  EXPECT_EQ(shown(), "list");
  EXPECT_EQ(rows(), "C: 100 | L: 101");
  select(1);
  EXPECT_EQ(rows(), "E: 102");
  // A segment change does not read the stored lists; the next appearance does.
  store("visitados", {102, 105});
  select(0);
  select(1);
  EXPECT_EQ(rows(), "E: 102");
  // Pushing and popping another screen makes this one appear again, which rereads the lists. 105
  // now shows, and the chosen segment is kept.
  nav_->pushViewController(std::make_shared<platform::UIViewController>(), false);
  nav_->popViewControllerAnimated(false);
  finishWork();
  EXPECT_EQ(rows(), "C: 105 | E: 102");
  EXPECT_EQ(screen_->segmentedControl.lock()->selectedSegmentIndex(), 1);
}

TEST_F(MyPlacesTest, AListOfPlacesTheGuideNoLongerHoldsShowsItsEmptyViewAndKeepsThem) {
  // No stored favourite is in the guide, so that list shows its empty view.
  store("favoritos", {998, 999});
  store("visitados", {102, 999});
  open();
  EXPECT_EQ(shown(), "empty");
  EXPECT_EQ(screen_->emptyIcon->text(), "U");
  select(1);
  EXPECT_EQ(shown(), "list");
  EXPECT_EQ(rows(), "E: 102");
  select(0);
  EXPECT_EQ(shown(), "empty");
  // The identifiers stay: a later guide may hold those places again.
  EXPECT_EQ(stored(MyPlacesList::favoritos), (std::set<int64_t>{998, 999}));
  EXPECT_EQ(stored(MyPlacesList::visitados), (std::set<int64_t>{102, 999}));
}

TEST_F(MyPlacesTest, ADeleteRemovesThePlaceFromThatListOnlyAndTheEmptyViewFollows) {
  store("favoritos", {100});
  store("visitados", {100, 101});
  open();
  select(1);
  deleteRow(100);
  // The row goes at once; only the visited list is written.
  EXPECT_EQ(rows(), "L: 101");
  EXPECT_EQ(stored(MyPlacesList::visitados), std::set<int64_t>{101});
  EXPECT_EQ(stored(MyPlacesList::favoritos), std::set<int64_t>{100});
  deleteRow(101);
  // Deleting the last visited place stores an empty array; the key is not removed.
  EXPECT_TRUE(NSUserDefaults::standardUserDefaults().arrayForKey("visitados")->empty());
  // The switch to the empty view waits for kReloadDelay, so the list is still shown here.
  EXPECT_EQ(shown(), "list");
  platform::advance(MyPlacesViewController::kReloadDelay);
  finishWork();
  EXPECT_EQ(shown(), "empty");
  EXPECT_EQ(screen_->emptyIcon->text(), "W");
  // The callback answers true, also for a place not in the list.
  EXPECT_TRUE(screen_->deleteCallback(12345));
  // Lets the reload scheduled by this last delete run before the test ends.
  platform::advance(1);
}

// A delete the settings file cannot be written with is said, not silent.
TEST_F(MyPlacesTest, ADeleteTheSettingsCannotBeWrittenWithIsSaid) {
  store("favoritos", {100, 101});
  open();
  const std::string path = NSUserDefaults::standardUserDefaults().filePath();
  // The settings file is replaced by a directory, so writing the settings after the delete fails.
  std::filesystem::remove(path);
  std::filesystem::create_directories(path + "/in-the-way");  // the rename onto it fails
  deleteRow(100);
  finishWork();
  auto alert =
      std::dynamic_pointer_cast<platform::UIAlertController>(nav_->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "The change was not saved");
  EXPECT_EQ(alert->message(),
            "The app could not write its settings to the phone's storage: this change is kept "
            "only while the app runs.");
  // Frees the settings path again before the delayed reload runs.
  std::filesystem::remove_all(path);
  platform::advance(MyPlacesViewController::kReloadDelay);
  finishWork();
}

TEST_F(MyPlacesTest, TheListEndsWithTheSegmentChosenLastWhateverOrderItsBuildsRunIn) {
  store("favoritos", {100});
  store("visitados", {101});
  open();
  // A held queue keeps each section build until the test runs it, so builds can finish in any
  // order.
  auto queue = std::make_shared<test::HeldQueue>();
  screen_->lugares->setSectionBuildQueue(queue);
  select(1);
  select(0);
  ASSERT_EQ(queue->size(), 2u);
  // The newer build, for favourites, runs before the older one, for visited; the rows still end as
  // the favourites.
  queue->runNewest();
  queue->runOldest();
  finishWork();
  EXPECT_EQ(rows(), "C: 100");
}

TEST_F(MyPlacesTest, ADeleteActsOnTheListWhoseRowsAreOnScreen) {
  store("favoritos", {100});
  store("visitados", {100, 101});
  open();
  ASSERT_EQ(rows(), "C: 100");
  // The visited list is chosen, but its rows are not built yet: the favourites are on screen.
  auto queue = std::make_shared<test::HeldQueue>();
  screen_->lugares->setSectionBuildQueue(queue);
  select(1);
  // The delete changes the favourites, whose rows are shown, and leaves the chosen visited list
  // untouched.
  deleteRow(100);
  EXPECT_TRUE(stored(MyPlacesList::favoritos).empty());
  EXPECT_EQ(stored(MyPlacesList::visitados), (std::set<int64_t>{100, 101}));
  // Runs the held builds, and then those queued after the delayed reload, so nothing is left
  // pending.
  queue->runAll();
  platform::advance(1);
  queue->runAll();
  finishWork();
}

TEST_F(MyPlacesTest, EditingReachesTheListAlwaysAnimated) {
  store("favoritos", {100, 105});
  open();
  platform::clearRecordedAnimations();
  // Although animated is false, the list's change is animated, as the two recorded animations
  // show.
  screen_->setEditing(true, false);
  EXPECT_TRUE(screen_->isEditing());
  EXPECT_TRUE(screen_->lugares->customEditing());
  EXPECT_EQ(platform::recordedAnimations().size(), 2u);  // the minus icons slide in
  // The Edit button turns editing off again, and that change reaches the list as well.
  UserInput::tapBarButtonItem(*screen_, *screen_->editButtonItem());
  EXPECT_FALSE(screen_->lugares->customEditing());
  EXPECT_EQ(screen_->editButtonItem()->title(), "Edit");
  platform::advance(1);
}

}  // namespace
