/*
 * Tests the gallery as the card presents it. A PicturesNavController from the "Lugar" storyboard
 * gets a provider and a place name and is presented on a host controller in a window. Its top
 * GalleryViewController holds a UIPageViewController child whose pages are PictureViewControllers.
 * FakePictures numbers its pages from 1 and records each page it is asked for, so the tests can
 * check page bounds, sharing of the page on screen, and that an empty provider is never asked.
 * Every step settles the run loop and finishes off-main work, because page pictures are made off
 * the main thread.
 */
#include "card/GalleryViewController.h"

#include <gtest/gtest.h>

#include "CardFixture.h"
#include "card/PictureViewController.h"
#include "card/PicturesNavController.h"
#include "platform/uikit/UIActivityViewController.h"
#include "platform/uikit/UserInput.h"

namespace {

using card_test::CardTest;
using platform::UIPageViewController;
using platform::UserInput;

// Pictures of (10 x page) x 10 pixels captioned "caption N", page 2 without a picture; records
// the pages it is asked for.
class FakePictures final : public PagedPicturesProvider {
 public:
  explicit FakePictures(int count) : count_(count) {}
  int count() const override { return count_; }
  std::shared_ptr<const platform::UIImage> imageAt(int page) override {
    asked.push_back(page);
    // Page 2 deliberately has no picture, so the share test can show that such a page shares
    // nothing.
    if (page == 2) return emptyPicture();
    // Each page is 10 x page pixels wide, 10 high, at scale 1, with 4 bytes per pixel: 10 x page x
    // 10 x 4 = 400 x page bytes. Page 3 is therefore 30 pixels wide, which the share test checks.
    return platform::UIImage::imageWithPixels(10 * page, 10, 1,
                                              std::vector<uint8_t>(size_t(400 * page), 0));
  }
  std::string captionAt(int page) override { return "caption " + std::to_string(page); }

  std::vector<int> asked;

 private:
  int count_;
};

class GalleryTest : public CardTest {
 protected:
  // Sets the provider and name on the navigation controller before presenting it without
  // animation. Then it settles and finishes work before taking the gallery from the top of the
  // navigation controller.
  void open(std::shared_ptr<FakePictures> pictures) {
    pictures_ = std::move(pictures);
    host_ = std::make_shared<platform::UIViewController>();
    window_ = testing_support::showInWindow(host_);
    nav_ = platform::UIStoryboard::storyboardWithName("Lugar")->instantiate<PicturesNavController>(
        "pictures-nav-controller");
    nav_->provider = pictures_;
    nav_->restaurantName = "Casa Pepe";
    host_->presentViewController(nav_, false);
    settle();
    finishWork();  // the page's picture is made off the main thread
    gallery_ = std::dynamic_pointer_cast<GalleryViewController>(nav_->topViewController());
    ASSERT_TRUE(gallery_);
  }
  UIPageViewController& pages() {
    // The page controller is taken to be the gallery's first child controller.
    return dynamic_cast<UIPageViewController&>(*gallery_->childViewControllers().front());
  }
  std::shared_ptr<PictureViewController> page() {
    return std::dynamic_pointer_cast<PictureViewController>(pages().viewControllers().front());
  }
  // Whether a swipe turned the page.
  bool turn(platform::UISwipeGestureRecognizerDirection direction) {
    auto before = page();
    UserInput::swipe(*pages().view(), direction);
    settle();
    finishWork();
    return page() != before;
  }

  std::shared_ptr<FakePictures> pictures_;
  std::shared_ptr<platform::UIViewController> host_;
  std::shared_ptr<platform::UIWindow> window_;
  std::shared_ptr<PicturesNavController> nav_;
  std::shared_ptr<GalleryViewController> gallery_;
};

using Direction = platform::UISwipeGestureRecognizerDirection;

TEST_F(GalleryTest, PagesTurnThroughThePicturesWithoutWrappingAround) {
  open(std::make_shared<FakePictures>(5));
  auto title = std::dynamic_pointer_cast<platform::UILabel>(gallery_->navigationItem().titleView());
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), "Casa Pepe");
  EXPECT_EQ(page()->page, 1);
  EXPECT_EQ(page()->text, "caption 1");
  EXPECT_EQ(page()->image->size().width, 10);
  // The indicator counts from 0 while pages count from 1, so index 0 is page 1 and index 4 is page
  // 5.
  EXPECT_EQ(pages().pageIndicator()->count, 5);
  EXPECT_EQ(pages().pageIndicator()->index, 0);
  EXPECT_FALSE(turn(Direction::right)) << "nothing before the first page";
  auto first = page();
  for (int p = 2; p <= 5; ++p) {
    EXPECT_TRUE(turn(Direction::left));
    EXPECT_EQ(page()->page, p);
    EXPECT_EQ(page()->text, "caption " + std::to_string(p));
  }
  EXPECT_EQ(pages().pageIndicator()->index, 4);
  EXPECT_FALSE(turn(Direction::left)) << "nothing after the last page";
  for (int p = 4; p >= 1; --p) EXPECT_TRUE(turn(Direction::right));
  EXPECT_EQ(page()->page, 1);
  // After paging to 5 and back to 1, page 1 is a new object, not the one first shown.
  EXPECT_NE(page(), first) << "a fresh page each time";
  // Every page asked for lies in 1..5: swipes past either end never ask for page 0 or page 6.
  for (int asked : pictures_->asked) {
    EXPECT_GE(asked, 1);
    EXPECT_LE(asked, 5);
  }
  // The bar while shown: nearly transparent grey.
  EXPECT_TRUE(nav_->navigationBar().isTranslucent());
  EXPECT_EQ(nav_->navigationBar().barTintColor(),
            platform::UIColor::colorWithRed(0.6, 0.6, 0.6, 0.1));
}

TEST_F(GalleryTest, AProviderWithoutPicturesIsNeverAsked) {
  // With a count of 0 a page still exists, numbered 1, with no image and empty text. There is no
  // indicator, and sharing presents nothing.
  open(std::make_shared<FakePictures>(0));
  ASSERT_TRUE(page());
  EXPECT_EQ(page()->page, 1);
  EXPECT_FALSE(page()->image);
  EXPECT_EQ(page()->text, "");
  EXPECT_TRUE(pictures_->asked.empty());
  EXPECT_FALSE(turn(Direction::left));
  EXPECT_FALSE(pages().pageIndicator());
  gallery_->shareButtonTouched();
  EXPECT_FALSE(gallery_->presentedViewController());
}

TEST_F(GalleryTest, SharingHandsOverTheNameCaptionAndPictureOfThePageOnScreen) {
  open(std::make_shared<FakePictures>(5));
  turn(Direction::left);
  // One left swipe from page 1 lands on page 2, whose picture is empty.
  gallery_->shareButtonTouched();  // page 2 has no picture: nothing to share
  EXPECT_FALSE(gallery_->presentedViewController());
  turn(Direction::left);
  gallery_->shareButtonTouched();
  settle();
  auto sheet = std::dynamic_pointer_cast<platform::UIActivityViewController>(
      gallery_->presentedViewController());
  ASSERT_TRUE(sheet);
  const auto& items = sheet->activityItems();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(std::get<std::string>(items[0]), "Casa Pepe");
  // Two swipes reach page 3, so the sheet carries its caption and its 30-pixel-wide picture after
  // the place name.
  EXPECT_EQ(std::get<std::string>(items[1]), "caption 3");
  EXPECT_EQ(std::get<std::shared_ptr<const platform::UIImage>>(items[2])->size().width, 30);
  // Ends the sheet with no activity chosen, then settles before teardown.
  sheet->userFinish(std::nullopt, false);
  settle();
}

TEST_F(GalleryTest, TheStatusBarHidesWithTheBarAndCloseDismissesTheGallery) {
  open(std::make_shared<FakePictures>(1));
  EXPECT_FALSE(gallery_->prefersStatusBarHidden());
  // Each single tap on the page toggles the bar, and the status bar follows it.
  page()->singleTap();
  settle();
  EXPECT_TRUE(gallery_->prefersStatusBarHidden());
  page()->singleTap();
  settle();
  EXPECT_FALSE(gallery_->prefersStatusBarHidden());
  // The bar's left button is close; afterwards the host presents nothing.
  UserInput::tapBarButtonItem(*gallery_, *gallery_->navigationItem().leftBarButtonItem());
  settle();
  EXPECT_FALSE(host_->presentedViewController());
}

}  // namespace
