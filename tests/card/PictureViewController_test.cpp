/*
 * Tests the page that shows one picture in a scroll view. It covers the zoom limits, the insets
 * that centre a picture smaller than the view, double-tap zoom, and a single tap that hides or
 * shows the navigation bar, gradients and caption. The fixture sets a 400 x 600 screen. It shows
 * each page either as the root of a new navigation controller or pushed onto that controller, so a
 * later page can take up the state of the bar.
 */
#include "card/PictureViewController.h"

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UIViewAnimation.h"
#include "platform/uikit/UserInput.h"
#include "support/AppShellFixture.h"
#include "support/UIKitTesting.h"

namespace {

using platform::CGPoint;
using platform::CGRect;
using platform::CGSize;
using platform::UIEdgeInsets;
using platform::UserInput;

// A picture of 2000 x 1000 points (200 x 100 pixels at scale 0.1).
std::shared_ptr<const platform::UIImage> widePicture() {
  // Only the size and scale matter here; the pixel bytes are zero-filled.
  return platform::UIImage::imageWithPixels(200, 100, 0.1, std::vector<uint8_t>(200 * 100 * 4));
}

class PicturePageTest : public test::AppShellTest {
 protected:
  PicturePageTest() { platform::UIScreen::mainScreen().setBounds(CGRect::make(0, 0, 400, 600)); }

  std::shared_ptr<PictureViewController> show(std::shared_ptr<const platform::UIImage> image,
                                              int page = 1) {
    auto picture =
        platform::UIStoryboard::storyboardWithName("Lugar")->instantiate<PictureViewController>(
            PictureViewController::kScene);
    picture->page = page;
    picture->image = std::move(image);
    picture->text = "Sala";
    if (!nav_) {
      nav_ = std::make_shared<platform::UINavigationController>(picture);
      nav_->navigationBar().setHidden(false);
      window_ = testing_support::showInWindow(nav_);
    } else {
      nav_->pushViewController(picture, false);
    }
    platform::runUntilIdle();
    return picture;
  }
  platform::UIScrollView& scroll(PictureViewController& p) { return *p.scrollView.lock(); }

  std::shared_ptr<platform::UINavigationController> nav_;
  std::shared_ptr<platform::UIWindow> window_;
};

TEST_F(PicturePageTest, ThePictureStartsFittedAndCentred) {
  auto page = show(widePicture());
  auto& s = scroll(*page);
  // The minimum fits the width, 400 / 2000 = 0.2, and the fill zoom covers the height, 600 / 1000
  // = 0.6. The maximum here is 1.2, twice the fill zoom.
  EXPECT_EQ(s.minimumZoomScale(), 0.2);
  EXPECT_EQ(page->fillZoom, 0.6);
  EXPECT_DOUBLE_EQ(s.maximumZoomScale(), 1.2);
  EXPECT_EQ(s.zoomScale(), 0.2);
  // At 0.2 the picture is 400 x 200, so (600 - 200) / 2 = 200 is added above and below. At 0.4 it
  // is 400 tall, which gives 100.
  EXPECT_EQ(s.contentInset(), (UIEdgeInsets{200, 0, 200, 0}));
  EXPECT_EQ(page->label.lock()->text(), "Sala");
  s.setZoomScale(0.6);
  EXPECT_EQ(s.contentInset(), UIEdgeInsets{}) << "covering the view: no insets";
  s.setZoomScale(0.4);
  EXPECT_EQ(s.contentInset(), (UIEdgeInsets{100, 0, 100, 0}));
}

TEST_F(PicturePageTest, ADoubleTapZoomsAroundTheTouchAndASecondOneFitsAgain) {
  auto page = show(widePicture());
  auto& s = scroll(*page);
  // The middle of the screen, (200, 100) of the scrolled content (offset -200), is the point
  // (1000, 500) of the picture.
  EXPECT_EQ(s.contentOffset(), (CGPoint{0, -200}));
  UserInput::doubleTap(s, CGPoint{200, 100});
  // A rectangle of 300 x 450 picture points asks for 1.33; the maximum is 1.2.
  EXPECT_DOUBLE_EQ(s.zoomScale(), 1.2);
  // The touched point (1000, 500) becomes (1200, 600) at zoom 1.2. Taking away half of the 400 x
  // 600 view gives the offset (1000, 300).
  EXPECT_NEAR(s.contentOffset().x, 1000, 1e-6);
  EXPECT_NEAR(s.contentOffset().y, 300, 1e-6);
  EXPECT_FALSE(page->uihidden) << "the double tap's first tap toggled nothing";
  UserInput::doubleTap(s);
  // A second double tap goes back to the fitted minimum.
  EXPECT_EQ(s.zoomScale(), 0.2);
}

TEST_F(PicturePageTest, ASingleTapHidesAndShowsTheChromeAndNewPagesFollowTheBar) {
  auto page = show(widePicture());
  platform::clearRecordedAnimations();
  UserInput::tap(scroll(*page));
  EXPECT_TRUE(page->uihidden);
  EXPECT_TRUE(nav_->isNavigationBarHidden());
  EXPECT_EQ(page->topGradient.lock()->alpha(), 0);
  EXPECT_EQ(page->bottomGradient.lock()->alpha(), 0);
  EXPECT_EQ(page->label.lock()->alpha(), 0);
  bool faded = false;
  // Looks for the 0.4-second fade among the recorded animations.
  for (auto& a : platform::recordedAnimations()) faded = faded || a.duration == 0.4;
  EXPECT_TRUE(faded);
  // A page pushed while the chrome is hidden starts hidden, with its caption transparent.
  auto next = show(widePicture(), 2);
  EXPECT_TRUE(next->uihidden);
  EXPECT_EQ(next->label.lock()->alpha(), 0);
  UserInput::tap(scroll(*next));
  EXPECT_FALSE(next->uihidden);
  EXPECT_FALSE(nav_->isNavigationBarHidden());
  EXPECT_EQ(next->label.lock()->alpha(), 1);
}

TEST_F(PicturePageTest, TurningTheDeviceFitsThePictureToTheNewSize) {
  auto page = show(widePicture());
  auto& s = scroll(*page);
  s.setZoomScale(1.0);
  UserInput::rotate(platform::UIInterfaceOrientation::landscapeLeft);
  // 600 x 400: 0.3 fits the width, 0.4 the height.
  EXPECT_DOUBLE_EQ(s.minimumZoomScale(), 0.3);
  EXPECT_DOUBLE_EQ(page->fillZoom, 0.4);
  // The zoom of 1.0 set before is dropped, and the picture is fitted at the new minimum. At 0.3
  // the 1000-point height is 300, so (400 - 300) / 2 = 50 is added above and below.
  EXPECT_DOUBLE_EQ(s.zoomScale(), 0.3);
  EXPECT_EQ(s.contentInset(), (UIEdgeInsets{50, 0, 50, 0}));
  EXPECT_EQ(page->view()->bounds().size, (CGSize{600, 400}));
}

TEST_F(PicturePageTest, APageWithoutAPictureStaysEmptyAndDoesNotZoom) {
  // Neither a null image nor one of zero size reaches the image view. A double tap on either keeps
  // zoom 1 and no insets.
  for (auto image : {std::shared_ptr<const platform::UIImage>(),
                     platform::UIImage::imageWithPixels(0, 0, 1, {})}) {
    auto page = show(image);
    auto& s = scroll(*page);
    EXPECT_EQ(page->imageView.lock()->image(), nullptr);
    UserInput::doubleTap(s);
    EXPECT_EQ(s.zoomScale(), 1);
    EXPECT_EQ(s.contentInset(), UIEdgeInsets{});
  }
}

}  // namespace
