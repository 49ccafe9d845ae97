/*
 * Drives the save-to-my-places sheet through a place's card, as a user would. Tapping the card's
 * my-places row presents the sheet, and its three toggles change only the sheet. Its action button
 * then writes all three lists to the standard user defaults together. Closing the sheet by the
 * dimmed background or by its share button writes nothing. When the settings file has no room, no
 * list changes and an alert over the card gives the reason. The fixture's helpers read button
 * titles and stored lists, so each test checks both what the user sees and what the defaults hold.
 */
#include "card/SaveToMyPlacesViewController.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "CardFixture.h"
#include "browse/LugaresTableViewController.h"
#include "card/MyPlacesLists.h"
#include "card/MyPlacesViewController.h"
#include "core/SharedQueue.h"
#include "platform/foundation/BinaryPropertyList.h"
#include "platform/uikit/UIActivityViewController.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UserInput.h"
#include "support/SettingsFill.h"
#include "ui/DimmingPresentationController.h"
#include "ui/Globals.h"

namespace {

using card_test::CardTest;
using platform::NSUserDefaults;
using platform::PlistArray;
using platform::UserInput;
using T = LugaresCellType;

// Keeps the opened card in card_, so tests can check what it presents after the sheet closes.
class SaveSheetTest : public CardTest {
 protected:
  // Opens the card of the place and taps its my-places row.
  std::shared_ptr<SaveToMyPlacesViewController> openSheet(int64_t rid) {
    card_ = openCard(rid);
    UserInput::tapRow(card_->tableView(), {0, rowOf(*card_, T::myPlaces)});
    // The card is read only after settling, because the cast below takes whatever the card
    // presents at that moment.
    settle();
    // Null when the card presents something other than the sheet, which is why the first test
    // asserts on it.
    return std::dynamic_pointer_cast<SaveToMyPlacesViewController>(
        card_->presentedViewController());
  }
  static std::string titleOf(const std::weak_ptr<platform::UIButton>& button) {
    // Locks the weak pointer without a check, so the button must still be alive while the sheet is
    // shown.
    return button.lock()->currentAttributedTitle()->string();
  }
  // Joins the titles in favourite, visited, to-visit order with " / ". Judging by the expectations
  // below, each title's first line reads V for a list the place is in and U otherwise.
  static std::string titles(SaveToMyPlacesViewController& sheet) {
    return titleOf(sheet.favoriteButton) + " / " + titleOf(sheet.visitedButton) + " / " +
           titleOf(sheet.toVisitButton);
  }
  static void tap(const std::weak_ptr<platform::UIButton>& button) {
    UserInput::tap(*button.lock());
  }
  // Reads back through the same function the app uses, so a test sees the list as parsed, with
  // duplicates merged into the set, rather than the raw array.
  std::set<int64_t> list(MyPlacesList which) {
    return readMyPlacesList(NSUserDefaults::standardUserDefaults(), which);
  }

  std::shared_ptr<LugarTableViewController> card_;
};

TEST_F(SaveSheetTest, TheSheetShowsTheListsThePlaceIsInAndTakesTheCardsBottom) {
  // Place 100 is already visited and 5 is some other place, so only the middle toggle starts on.
  NSUserDefaults::standardUserDefaults().setObject("visitados", PlistArray{5, 100});
  auto sheet = openSheet(100);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->rid, 100);
  EXPECT_EQ(titles(*sheet), "U\nFavourite / V\nVisited / U\nTo visit");
  EXPECT_EQ(sheet->actionButton.lock()->currentTitle(), "Cancel");
  EXPECT_EQ(sheet->saveLabel.lock()->text(), "Save to my places");
  EXPECT_EQ(sheet->modalPresentationStyle(), platform::UIModalPresentationStyle::custom);
  // The sheet is 206 points high, pinned to the bottom of a 320 by 2400 screen: y = 2400 - 206 =
  // 2194.
  EXPECT_EQ(sheet->view()->frame(), platform::CGRect::make(0, 2400 - 206, 320, 206));
  EXPECT_TRUE(dynamic_cast<DimmingPresentationController*>(sheet->presentationController()));
}

TEST_F(SaveSheetTest, TogglesChangeOnlyTheSheetUntilItsActionButtonSavesAllThreeLists) {
  // The stored favourites list 7 twice; after saving, the raw array holds three entries, so 7 is
  // kept once.
  NSUserDefaults::standardUserDefaults().setObject("favoritos", PlistArray{7, 7, 8});
  auto sheet = openSheet(100);
  tap(sheet->visitedButton);
  // Two taps return visited to off, yet the action button stays "Done" once any toggle has been
  // touched.
  tap(sheet->visitedButton);
  EXPECT_EQ(sheet->actionButton.lock()->currentTitle(), "Done") << "stays done";
  EXPECT_EQ(sheet->actionButton.lock()->backgroundColor(), Globals::colour9acb22b());
  tap(sheet->favoriteButton);
  tap(sheet->toVisitButton);
  EXPECT_EQ(titles(*sheet), "V\nFavourite / U\nVisited / V\nTo visit");
  // Nothing reaches the defaults before the action button is tapped.
  EXPECT_FALSE(NSUserDefaults::standardUserDefaults().objectForKey("porVisitar"));
  tap(sheet->actionButton);
  settle();
  EXPECT_FALSE(card_->presentedViewController());
  EXPECT_EQ(list(MyPlacesList::favoritos), (std::set<int64_t>{7, 8, 100}));
  EXPECT_EQ(list(MyPlacesList::visitados), std::set<int64_t>{});
  EXPECT_EQ(list(MyPlacesList::porVisitar), std::set<int64_t>{100});
  EXPECT_EQ(NSUserDefaults::standardUserDefaults().arrayForKey("favoritos")->size(), 3u)
      << "the twice-listed place once";
  // My places shows the filed place in its lists (places the guide lacks are left out).
  auto myPlaces =
      platform::UIStoryboard::storyboardWithName("Main")->instantiate<MyPlacesViewController>(
          "my-places-view-controller");
  nav_->pushViewController(myPlaces, false);
  // Waits for both the shared operation queue and the main run loop to drain before reading the
  // screen's sets.
  sharedOperationQueue().waitUntilAllOperationsAreFinished();
  platform::runUntilIdle();
  EXPECT_EQ(myPlaces->favoritos, (std::set<int64_t>{7, 8, 100}));
  EXPECT_EQ(myPlaces->porVisitar, std::set<int64_t>{100});
  ASSERT_EQ(myPlaces->lugares->sections().size(), 1u);
  EXPECT_EQ(myPlaces->lugares->sections()[0].ids, std::vector<int64_t>{100});
}

// A change the settings cannot take is never silent: the lists stay as they were, all three
// (the favourite that fitted goes back when the visited list does not), and once the sheet has
// closed an alert over the card says why.
TEST_F(SaveSheetTest, ListsTheSettingsCannotTakeAreKeptAsTheyWereAndSaid) {
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  // Every list starts stored and empty, so the file already holds their entries before it is
  // filled.
  for (MyPlacesList which : kMyPlacesLists) writeMyPlacesList(defaults, which, {});
  // Room for the favourite, not for the visited place too: the file is filled to leave exactly
  // what the favourite grows it by, measured on the file (the place's number is written once,
  // so the visited list would add only its reference to it).
  const size_t atMost = platform::binaryPlistEntrySize("favoritos", PlistArray{100}) -
                        platform::binaryPlistEntrySize("favoritos", PlistArray{});
  ASSERT_NO_FATAL_FAILURE(test::fillPersonRoom(defaults, "ajeno", atMost));
  const auto before = std::filesystem::file_size(defaults.filePath());
  // Stores the favourite once to measure on disk how many bytes it really adds, then empties the
  // list again.
  ASSERT_EQ(writeMyPlacesList(defaults, MyPlacesList::favoritos, {100}),
            NSUserDefaults::SetResult::stored);
  const auto favourite =
      static_cast<size_t>(std::filesystem::file_size(defaults.filePath()) - before);
  writeMyPlacesList(defaults, MyPlacesList::favoritos, {});
  // A zero growth would make the fill below leave no room at all, and the test would prove
  // nothing.
  ASSERT_GT(favourite, 0u);
  // Refills so the file has room for exactly that favourite; the visited entry then cannot fit as
  // well.
  ASSERT_NO_FATAL_FAILURE(test::fillPersonRoom(defaults, "ajeno", favourite));
  auto sheet = openSheet(100);
  tap(sheet->favoriteButton);
  tap(sheet->visitedButton);
  tap(sheet->actionButton);
  settle();
  auto alert = std::dynamic_pointer_cast<platform::UIAlertController>(
      card_->navigationController()->presentedViewController());
  ASSERT_TRUE(alert) << "said over the card";
  EXPECT_EQ(alert->title(), "The change was not saved");
  EXPECT_EQ(alert->message(),
            "The app's settings are full, so this change was not kept. Shorten or empty some "
            "notes to make room, then try again.");
  for (MyPlacesList which : kMyPlacesLists) EXPECT_TRUE(list(which).empty());
  NSUserDefaults::resetStandardUserDefaults();  // as a new process reads them
  for (MyPlacesList which : kMyPlacesLists) EXPECT_TRUE(list(which).empty());
}

TEST_F(SaveSheetTest, ClosingTheSheetAnyOtherWayKeepsTheStoredLists) {
  auto sheet = openSheet(100);
  tap(sheet->favoriteButton);
  auto* dimming = dynamic_cast<DimmingPresentationController*>(sheet->presentationController());
  // Tapping the dimmed background dismisses the sheet without its action button, so the favourite
  // toggled above is dropped.
  UserInput::tap(*dimming->dimmingView());
  settle();
  EXPECT_FALSE(card_->presentedViewController());
  EXPECT_FALSE(NSUserDefaults::standardUserDefaults().objectForKey("favoritos"));
  // The action button without a toggle rewrites the lists as they were.
  sheet = openSheet(101);
  // With no toggle the button still saves, so visitados exists afterwards as an empty array rather
  // than being absent.
  tap(sheet->actionButton);
  settle();
  for (MyPlacesList which : kMyPlacesLists) EXPECT_TRUE(list(which).empty());
  EXPECT_TRUE(NSUserDefaults::standardUserDefaults().arrayForKey("visitados"));
}

TEST_F(SaveSheetTest, TheSheetsShareButtonClosesItAndOpensTheCardsShareSheet) {
  auto sheet = openSheet(100);
  tap(sheet->favoriteButton);
  // The share button is found by its position among the sheet's subviews, so reordering those
  // subviews breaks this test.
  UserInput::tap(*sheet->view()->subviews()[1]);  // the share button
  settle();
  auto share = std::dynamic_pointer_cast<platform::UIActivityViewController>(
      card_->presentedViewController());
  ASSERT_TRUE(share);
  // The card shares the place's name and address on two lines.
  EXPECT_EQ(std::get<std::string>(share->activityItems().at(0)), "Casa Pepe\nCalle 100");
  // Opening the share sheet closes the save sheet without saving the favourite.
  EXPECT_FALSE(NSUserDefaults::standardUserDefaults().objectForKey("favoritos"));
}

}  // namespace
