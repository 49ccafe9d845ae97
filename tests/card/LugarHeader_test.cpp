// The place card's header effects as the card runs them: the bar's colour as the card scrolls,
// the picture's stretch when it is pulled down, the my-places row at the bottom, and the header
// pictures of a place without gallery pictures with their blur.
#include <gtest/gtest.h>

#include "card/CardFixture.h"
#include "core/SharedQueue.h"
#include "database/UIImageCache.h"
#include "platform/uikit/UserInput.h"

namespace {

using card_test::CardTest;
using platform::UIImageView;
using T = LugaresCellType;

// Lets the blur finish on the shared queue and its result reach the main queue.
void finishBlurs() {
  sharedOperationQueue().waitUntilAllOperationsAreFinished();
  platform::runUntilIdle();
}

TEST_F(CardTest, TheBarTurnsIntoTheAppColourAsTheCardScrolls) {
  platform::UIScreen::mainScreen().setBounds(platform::CGRect::make(0, 0, 320, 568));
  auto card = openCard(101);  // a 230-point picture row under a bar ending at 64
  ASSERT_GE(card->tableView().maximumContentOffset().y, 300);
  auto& bar = nav_->navigationBar();
  ASSERT_EQ(bar.frame().maxY(), 64);
  EXPECT_EQ(bar.backgroundImage()->rgba(), (std::vector<uint8_t>{0, 0, 0, 76}));
  // The change starts at 230 - 64 - 100 = 66 and is complete 100 points further.
  platform::UserInput::scroll(card->tableView(), {0, 66});
  EXPECT_EQ(bar.backgroundImage()->rgba(), (std::vector<uint8_t>{0, 0, 0, 76}));
  platform::UserInput::scroll(card->tableView(), {0, 116});
  const auto half = bar.backgroundImage()->rgba();
  EXPECT_EQ(half[3], 165);  // alpha half way: (0.3 + 0.7 / 2) * 255
  EXPECT_TRUE(bar.isTranslucent());
  platform::UserInput::scroll(card->tableView(), {0, 166});
  EXPECT_EQ(bar.backgroundImage()->rgba(), (std::vector<uint8_t>{217, 91, 67, 255}));
  EXPECT_FALSE(bar.isTranslucent());
  // Further down nothing changes, so no new picture is installed.
  const auto installed = bar.backgroundImage();
  platform::UserInput::scroll(card->tableView(), {0, 300});
  EXPECT_EQ(bar.backgroundImage(), installed);
}

TEST_F(CardTest, PullingTheCardDownStretchesItsPicture) {
  auto card = openCard(101);
  auto holder = card->galleryImageView.lock()->superview();
  auto* top = holder->constraintWithIdentifier("gallery-image-top");
  auto* profile = holder->constraintWithIdentifier("profile-pic-y");
  const double start = profile->constant();
  // Mid-drag, past the top (the table bounces back when the finger lets go).
  card->tableView().setContentOffset({0, -50});
  EXPECT_EQ(top->constant(), -50);
  EXPECT_EQ(profile->constant(), start + 50);
  card->tableView().setContentOffset({0, 0});
  EXPECT_EQ(top->constant(), 0);
  EXPECT_EQ(profile->constant(), start);
}

TEST_F(CardTest, AShortCardShowsItsMyPlacesRowOnTheScreensBottomEdge) {
  auto card = openCard(101);  // far shorter than the 2400-point screen
  auto content = &card->lastCell.lock()->contentView();
  const double gap = content->constraintWithIdentifier("last-cell-top")->constant();
  EXPECT_GT(gap, 0);
  EXPECT_EQ(content->constraintWithIdentifier("last-cell-bottom")->constant(), -gap);
}

TEST_F(CardTest, APlaceWithoutPicturesShowsNoImageAndItsBlurredCopy) {
  auto card = openCard(101);
  auto header = cellOf(*card, T::picture);
  auto profile = header->viewWithTagAs<UIImageView>(4);
  auto background = header->viewWithTagAs<UIImageView>(1);
  EXPECT_EQ(profile->image()->toString(), "image 16x16@2");  // "noimage", re-rendered
  finishBlurs();
  ASSERT_NE(background->image(), nullptr);
  EXPECT_EQ(background->image(), imageCache().get("blur101"));
  EXPECT_EQ(background->alpha(), 1);
  // Opened again: the pictures come from the cache, no new blur.
  auto again = openCard(101);
  EXPECT_EQ(sharedOperationQueue().operationCount(), 0u);
  EXPECT_EQ(cellOf(*again, T::picture)->viewWithTagAs<UIImageView>(1)->image(),
            imageCache().get("blur101"));
}

}  // namespace
