/*
 * Tests what the card's rows, header gestures and bar buttons open. Each card is built through
 * CardTest's openCard, as a storyboard instance pushed on the fixture's navigation controller.
 * Pushed screens are read from the navigation controller's top. Sheets and the gallery are read
 * from the card's presentedViewController. Places 100, 101 and 102 of the fixture guide serve as a
 * full place, a bare one and one with three phone numbers.
 */
#include <gtest/gtest.h>

#include "CardFixture.h"
#include "browse/OfertasTableViewController.h"
#include "card/GalleryViewController.h"
#include "card/MenuTableViewController.h"
#include "card/MoreInfoTableViewController.h"
#include "card/PhoneNumbersViewController.h"
#include "card/PicturesNavController.h"
#include "card/RestaurantPicturesProvider.h"
#include "card/SaveToMyPlacesViewController.h"
#include "map/MapViewController.h"
#include "platform/uikit/UIActivityViewController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UserInput.h"

namespace {

using card_test::CardTest;
using platform::UISwipeGestureRecognizerDirection;
using platform::UserInput;
using T = LugaresCellType;

class ActionsTest : public CardTest {
 protected:
  void tapRow(LugarTableViewController& card, LugaresCellType kind) {
    // The row comes from rowOf, so the kind must be on the card. The run loop is settled
    // afterwards so that segues and presentations complete.
    UserInput::tapRow(card.tableView(), {0, rowOf(card, kind)});
    settle();
  }
  std::shared_ptr<platform::UIViewController> top() { return nav_->topViewController(); }
};

TEST_F(ActionsTest, RowsOpenTheirScreensWithThePlaceAndAreDeselected) {
  auto card = openCard(100);
  tapRow(*card, T::address);
  auto map = std::dynamic_pointer_cast<MapViewController>(top());
  ASSERT_TRUE(map);
  EXPECT_EQ(map->rid, 100);
  nav_->popViewControllerAnimated(false);
  tapRow(*card, T::menu);
  EXPECT_EQ(std::dynamic_pointer_cast<MenuTableViewController>(top())->rid, 100);
  nav_->popViewControllerAnimated(false);
  tapRow(*card, T::moreInfo);
  EXPECT_EQ(std::dynamic_pointer_cast<MoreInfoTableViewController>(top())->rid, 100);
  nav_->popViewControllerAnimated(false);
  settle();
  // These rows only show information: tapping one pushes nothing and the card stays on top.
  for (auto kind : {T::prices, T::cuisines, T::horario, T::description, T::notes}) {
    tapRow(*card, kind);
    EXPECT_EQ(top(), card) << lugaresCellTypeName(kind);
  }
  // Every row tapped above must end up deselected.
  EXPECT_TRUE(card->tableView().indexPathsForSelectedRows().empty());
}

TEST_F(ActionsTest, TheOffersRowOpensTheOffersOfThisPlaceOnly) {
  auto card = openCard(100);
  tapRow(*card, T::offers);
  auto offers = std::dynamic_pointer_cast<OfertasTableViewController>(top());
  ASSERT_TRUE(offers);
  EXPECT_EQ(offers->rid, 100);
  EXPECT_EQ(offers->name, "Casa Pepe");
  // The offers screen opened from a card gets this flag set, along with the place's id and name.
  EXPECT_TRUE(offers->inertRestCard);
}

TEST_F(ActionsTest, TheCallRowOpensASheetSizedForThePlacesNumbersAndThenTheSaveSheetItsOwn) {
  auto card = openCard(102);  // three numbers
  tapRow(*card, T::call);
  auto phones =
      std::dynamic_pointer_cast<PhoneNumbersViewController>(card->presentedViewController());
  ASSERT_TRUE(phones);
  EXPECT_EQ(phones->numbers(), (std::vector<std::string>{"7830 1111", "7830 2222", "7830 3333"}));
  // The sheet sits at the bottom of the 2400-point fixture screen, 275 tall, with a 225-point
  // table. Three numbers at 75 each make 225; the remaining 50 points are the rest of the sheet.
  // One number gives 75 and 125.
  EXPECT_EQ(phones->view()->frame(), platform::CGRect::make(0, 2400 - 275, 320, 275));
  EXPECT_EQ(phones->tableHeightConstraint.lock()->constant(), 225);
  phones->cancelButtonTouched();
  settle();
  tapRow(*card, T::myPlaces);
  auto sheet =
      std::dynamic_pointer_cast<SaveToMyPlacesViewController>(card->presentedViewController());
  ASSERT_TRUE(sheet);
  // The save sheet sits at the bottom of the screen, 206 points tall.
  EXPECT_EQ(sheet->view()->frame(), platform::CGRect::make(0, 2400 - 206, 320, 206));
  sheet->actionButtonTouched();
  settle();

  // A second card is pushed on the same navigation controller, above the first.
  auto one = openCard(100);
  tapRow(*one, T::call);
  phones = std::dynamic_pointer_cast<PhoneNumbersViewController>(one->presentedViewController());
  ASSERT_TRUE(phones);
  EXPECT_EQ(phones->view()->frame().height(), 125);
  EXPECT_EQ(phones->tableHeightConstraint.lock()->constant(), 75);
  phones->cancelButtonTouched();
  settle();

  auto none = openCard(101);
  tapRow(*none, T::call);
  EXPECT_FALSE(none->presentedViewController()) << "no phone: the sheet is refused";
}

TEST_F(ActionsTest, WithoutCoordinatesTheAddressOpensNothing) {
  auto card = openCard(101);
  tapRow(*card, T::address);
  EXPECT_EQ(top(), card);
  // Place 101 has no coordinates, so the map segue is refused as well as the tap.
  EXPECT_FALSE(card->shouldPerformSegueWithIdentifier(LugarTableViewController::kShowMap, {}));
}

TEST_F(ActionsTest, TheGalleryOpensFromItsRowAHeaderTapOrALeftSwipe) {
  auto card = openCard(100);
  // The header is the cell of the picture row; two of the three ways below act on its content
  // view.
  auto header = cellOf(*card, T::picture);
  const std::vector<std::function<void()>> ways = {
      [&] { tapRow(*card, T::gallery); },
      [&] { UserInput::tap(header->contentView()); },
      [&] { UserInput::swipe(header->contentView(), UISwipeGestureRecognizerDirection::left); },
  };
  for (size_t i = 0; i < ways.size(); ++i) {
    ways[i]();
    settle();
    auto pictures =
        std::dynamic_pointer_cast<PicturesNavController>(card->presentedViewController());
    ASSERT_TRUE(pictures) << i;
    // The gallery is given the card's own provider object, not a copy made for it.
    EXPECT_EQ(pictures->provider, card->galleryProvider);
    EXPECT_EQ(pictures->restaurantName, "Casa Pepe");
    auto gallery = std::dynamic_pointer_cast<GalleryViewController>(pictures->topViewController());
    ASSERT_TRUE(gallery);
    EXPECT_EQ(gallery->restaurantName, "Casa Pepe");
    gallery->closeButtonTouched();
    settle();
    EXPECT_FALSE(card->presentedViewController());
  }
  // Place 101 has no gallery pictures, so a left swipe on its header row presents nothing.
  auto plain = openCard(101);
  UserInput::swipe(*plain->tableView().cellForRowAtIndexPath({0, 0}),
                   UISwipeGestureRecognizerDirection::left);
  settle();
  EXPECT_FALSE(plain->presentedViewController());
}

TEST_F(ActionsTest, ARightSwipeOrTheBackButtonGoesBack) {
  auto card = openCard(100);
  // A right swipe anywhere on the table pops the card.
  UserInput::swipe(card->tableView(), UISwipeGestureRecognizerDirection::right);
  settle();
  EXPECT_NE(top(), card);
  card = openCard(100);
  UserInput::tapBarButtonItem(*card, *card->navigationItem().leftBarButtonItem());
  settle();
  EXPECT_NE(top(), card);
}

TEST_F(ActionsTest, TheShareButtonSharesTheNameAndTheAddress) {
  auto card = openCard(102);
  UserInput::tapBarButtonItem(*card, *card->navigationItem().rightBarButtonItem());
  settle();
  auto share = std::dynamic_pointer_cast<platform::UIActivityViewController>(
      card->presentedViewController());
  ASSERT_TRUE(share);
  ASSERT_EQ(share->activityItems().size(), 1u);
  // The single share item is the name and the address, joined by a newline.
  EXPECT_EQ(std::get<std::string>(share->activityItems()[0]), "El Aljibe\nCalle 102");
}

TEST_F(ActionsTest, TheCampaignRowReportsTheTapThenRunsItsAction) {
  auto card = openCard(101);
  // Clears the recorded calls so that only the event from this tap is checked. The event ends with
  // the campaign picture's id, 40.
  services().calls.clear();
  tapRow(*card, T::advertising);
  EXPECT_EQ(services().calls,
            (std::vector<std::string>{"sendAnalyticsEvent(ADV Campaigns,Action,Profile,40)"}));
  EXPECT_EQ(platform::UIApplication::sharedApplication().openedURLs(),
            (std::vector<std::string>{"https://example.cu"}));
  // With the tracker off, no event is sent, but the campaign's URL is still opened a second time.
  services().tracker = false;
  tapRow(*card, T::advertising);
  EXPECT_EQ(services().calls.size(), 1u) << "no tracker: no event";
  EXPECT_EQ(platform::UIApplication::sharedApplication().openedURLs().size(), 2u);
}

}  // namespace
