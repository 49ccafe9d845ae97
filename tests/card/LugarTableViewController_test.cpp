/*
 * Tests the place card controller's own behaviour. The cases are: the title label and bar buttons
 * set when the view loads; the choice between a gallery provider and a campaign; rows added by
 * developer switches; the hidden swipe over the title; row height estimates; and the bar's look
 * and screen-view analytics when the card appears. Each card is opened through the CardTest
 * fixture inside the fixture's navigation controller nav_, and the recorded service calls are read
 * from services().calls.
 */
#include "card/LugarTableViewController.h"

#include <gtest/gtest.h>

#include "CardFixture.h"
#include "card/RestaurantPicturesProvider.h"
#include "platform/uikit/UserInput.h"

namespace {

using card_test::CardTest;
using platform::UserInput;
using T = LugaresCellType;

// The card's title is a UILabel installed as the navigation item's title view.
std::string titleOf(LugarTableViewController& card) {
  return std::dynamic_pointer_cast<platform::UILabel>(card.navigationItem().titleView())->text();
}

// The title label shrinks to fit, down to 60 % of its font size. The left and right buttons use
// icon-font titles at sizes 18 and 33, and the card supports portrait only.
TEST_F(CardTest, LoadingTheViewTitlesTheCardAndDressesItsBarButtons) {
  auto card = openCard(100);
  auto title = std::dynamic_pointer_cast<platform::UILabel>(card->navigationItem().titleView());
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), "Casa Pepe");
  EXPECT_EQ(title->font().toString(), "OpenSans-Bold 18");
  EXPECT_EQ(title->textColor(), platform::UIColor::whiteColor());
  EXPECT_TRUE(title->adjustsFontSizeToFitWidth());
  EXPECT_EQ(title->minimumScaleFactor(), 0.6);
  auto left = card->navigationItem().leftBarButtonItem();
  EXPECT_EQ(left->title(), "P   ");
  EXPECT_EQ(left->titleTextAttributesForState(platform::UIControlState::normal)->font->toString(),
            "Zarbuto-Icons 18");
  auto right = card->navigationItem().rightBarButtonItem();
  EXPECT_EQ(right->title(), "R");
  EXPECT_EQ(right->titleTextAttributesForState(platform::UIControlState::normal)->font->toString(),
            "Zarbuto-Icons 33");
  EXPECT_EQ(card->tableView().rowHeight(), platform::UITableViewAutomaticDimension);
  EXPECT_EQ(card->supportedInterfaceOrientations(), platform::UIInterfaceOrientationMask::portrait);
}

// Pepe's gallery ids 7, 9 and 12 feed both the provider and the card's gallery list. A card with
// gallery pictures gets a tap recognizer and an enabled left swipe, and never gets a campaign.
TEST_F(CardTest, APlaceWithGalleryPicturesGetsAProviderAndNoCampaign) {
  auto pepe = openCard(100);
  ASSERT_TRUE(pepe->galleryProvider);
  EXPECT_EQ(pepe->galleryProvider->imageIds, (std::vector<int64_t>{7, 9, 12}));
  EXPECT_EQ(pepe->gallery, (std::vector<int64_t>{7, 9, 12}));
  EXPECT_TRUE(pepe->imageTapRecognizer);
  EXPECT_TRUE(pepe->imageSwipeLeftRecognizer.lock()->isEnabled());
  EXPECT_FALSE(pepe->ad) << "a campaign is current, yet the card shows none";

  // Place 101 has no gallery pictures, so it gets no provider or tap recognizer and its swipe is
  // disabled. It takes the current campaign, whose image_id is 40.
  auto bodeguita = openCard(101);
  EXPECT_FALSE(bodeguita->galleryProvider);
  EXPECT_FALSE(bodeguita->imageTapRecognizer);
  EXPECT_FALSE(bodeguita->imageSwipeLeftRecognizer.lock()->isEnabled());
  ASSERT_TRUE(bodeguita->ad);
  EXPECT_EQ(bodeguita->ad->image_id, 40);
}

// Turning on "dev-enable-opinions" inserts an opinions row at index 1. Turning on
// "show-reservations" inserts comments after advertising and giftsAndReservations after notes.
TEST_F(CardTest, TheDeveloperSwitchesAddRows) {
  auto& defaults = platform::NSUserDefaults::standardUserDefaults();
  defaults.setBool("dev-enable-opinions", true);
  defaults.setBool("show-reservations", true);
  auto card = openCard(101);
  EXPECT_EQ(card->cells[1], T::opinions);
  EXPECT_EQ(card->cells[rowOf(*card, T::advertising) + 1], T::comments);
  EXPECT_EQ(card->cells[rowOf(*card, T::notes) + 1], T::giftsAndReservations);
  auto opinions = cellOf(*card, T::opinions);
  auto button = opinions->viewWithTagAs<platform::UIButton>(1);
  // In both button states the title is white throughout and ends with one icon-font character.
  for (auto state : {platform::UIControlState::normal, platform::UIControlState::highlighted}) {
    auto title = button->attributedTitleForState(state);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->string(), "¿Qué\nopinas tú?\nN");
    for (auto& run : title->runs())
      EXPECT_EQ(run.attributes.foregroundColor, platform::UIColor::whiteColor());
    EXPECT_EQ(title->attributesAtIndex(title->length() - 1).font->toString(), "Zarbuto-Icons 18");
  }
  EXPECT_EQ(button->titleLabel().textAlignment(), platform::NSTextAlignment::center);
  // The views tagged 2 to 4 are rounded to a radius of 3 and mask their content to it.
  for (int tag : {2, 3, 4}) {
    EXPECT_EQ(opinions->viewWithTag(tag)->layer().cornerRadius(), 3);
    EXPECT_TRUE(opinions->viewWithTag(tag)->layer().masksToBounds());
  }
  EXPECT_EQ(rows(*card)[size_t(rowOf(*card, T::comments))], "comments: Comentarios | 17");
}

// navbarSwipeCount counts right swipes on the bar. The sixth swipe shows the place id and resets
// the count to 0, and the seventh restores the place's name.
TEST_F(CardTest, EverySixthSwipeOverTheTitleShowsThePlacesIdentifierUntilTheCardLeaves) {
  auto card = openCard(100);
  auto& bar = nav_->navigationBar();
  for (int i = 1; i <= 5; ++i) {
    UserInput::swipe(bar, platform::UISwipeGestureRecognizerDirection::right);
    EXPECT_EQ(titleOf(*card), "Casa Pepe") << i;
  }
  UserInput::swipe(bar, platform::UISwipeGestureRecognizerDirection::right);
  EXPECT_EQ(titleOf(*card), "100");
  EXPECT_EQ(card->navbarSwipeCount, 0);
  UserInput::swipe(bar, platform::UISwipeGestureRecognizerDirection::right);
  EXPECT_EQ(titleOf(*card), "Casa Pepe");
  // Leaving and coming back: the swipe is gone for good.
  nav_->pushViewController(std::make_shared<platform::UIViewController>(), false);
  nav_->popViewControllerAnimated(false);
  platform::runUntilIdle();
  EXPECT_TRUE(bar.gestureRecognizers().empty());
  EXPECT_EQ(card->navbarSwipeCount, 1);
}

// Estimates come from heightCache by row, and a row missing from it falls back to the table's
// estimate of 50. Row 0, the picture row, is cached at 230.
TEST_F(CardTest, RowsAreEstimatedAtTheirLastHeightElseFiftyPoints) {
  auto card = openCard(101);
  EXPECT_EQ(card->tableView().estimatedRowHeight(), 50);
  EXPECT_EQ(card->heightCache.at(0), 230) << "the picture row";
  EXPECT_EQ(card->estimatedHeightForRowAtIndexPath(card->tableView(), {0, 0}), 230);
  card->heightCache.erase(3);
  EXPECT_EQ(card->estimatedHeightForRowAtIndexPath(card->tableView(), {0, 3}), 50);
}

// On appearing, the card leaves hidesBarsOnTap off, sets a 1x1 background image, an empty shadow
// image, a faint grey tint and a translucent bar, and records one screen view.
TEST_F(CardTest, AppearingSetsTheBarsLookAndRecordsTheScreenView) {
  auto card = openCard(100);
  auto& bar = nav_->navigationBar();
  EXPECT_FALSE(nav_->hidesBarsOnTap());
  // The grey veil, at once replaced by the bar colour of the card's top: black at 30 %.
  EXPECT_EQ(bar.backgroundImage()->toString(), "image 1x1@1");
  EXPECT_EQ(bar.backgroundImage()->rgba(), (std::vector<uint8_t>{0, 0, 0, 76}));
  EXPECT_EQ(bar.shadowImage()->size(), (platform::CGSize{}));
  EXPECT_EQ(bar.barTintColor(), platform::UIColor::colorWithRed(0.6, 0.6, 0.6, 0.1));
  EXPECT_TRUE(bar.isTranslucent());
  EXPECT_EQ(std::count(services().calls.begin(), services().calls.end(),
                       "sendScreenView(RestaurantView)"),
            1);
  // With the tracker off, opening another card records no further screen view, so the count stays
  // at 1.
  services().tracker = false;
  openCard(101);
  EXPECT_EQ(std::count(services().calls.begin(), services().calls.end(),
                       "sendScreenView(RestaurantView)"),
            1);
}

}  // namespace
