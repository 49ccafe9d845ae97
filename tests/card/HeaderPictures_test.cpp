#include "card/HeaderPictures.h"

#include <gtest/gtest.h>

#include "core/SharedQueue.h"
#include "guide/Picture.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIViewAnimation.h"
#include "support/Gate.h"
#include "support/GuideFixture.h"
#include "support/PictureQueueHold.h"
#include "support/UIImageCacheInspector.h"

namespace {

using platform::UIImageView;

class HeaderPicturesTest : public test::GuideTest {
 protected:
  void SetUp() override {
    auto d = test::smallGuide();
    // Place 100 has a 12 x 8 profile picture; the others have none.
    d.restaurants_profiles = {{100, guide::makePng(12, 8, 0x000000)}};
    restaurants_ = openGuide(d);
    work_.setMaxConcurrentOperationCount(1);
  }
  void TearDown() override {
    finishPicture();
    work_.waitUntilAllOperationsAreFinished();
    platform::runUntilIdle();
    test::GuideTest::TearDown();
  }
  // Lets the profile picture be decoded and rendered off the main thread and shown.
  static void finishPicture() {
    sharedOperationQueue().waitUntilAllOperationsAreFinished();
    platform::runUntilIdle();
  }
  // Lets the blur finish and its result reach the main queue.
  void finishBlur() {
    work_.waitUntilAllOperationsAreFinished();
    platform::runUntilIdle();
  }

  std::shared_ptr<Restaurants> restaurants_;
  UIImageCache cache_{6};
  platform::NSOperationQueue work_;
  GuidePictures loads_;
  std::shared_ptr<UIImageView> profile_ = std::make_shared<UIImageView>();
  std::shared_ptr<UIImageView> background_ = std::make_shared<UIImageView>();
};

TEST_F(HeaderPicturesTest, TheProfilePictureShowsWhenMadeAndItsBlurFadesInLater) {
  HeaderPictures pictures(restaurants_, cache_, work_);
  testsupport::Gate gate;
  work_.addOperation([&] { gate.wait(); });  // the work queue is busy
  pictures.show(100, profile_.get(), background_.get(), loads_);
  // Decoded and rendered off the main thread: nothing yet.
  EXPECT_EQ(profile_->image(), nullptr);
  EXPECT_EQ(cache_.get("prof100"), nullptr);
  finishPicture();
  ASSERT_NE(profile_->image(), nullptr);
  EXPECT_EQ(profile_->image()->scale(), 2);
  EXPECT_EQ(profile_->image()->size(), (platform::CGSize{6, 4}));
  EXPECT_EQ(cache_.get("prof100"), profile_->image());
  // The card goes on while the blur waits off the main thread.
  platform::runUntilIdle();
  EXPECT_EQ(background_->image(), nullptr);
  EXPECT_EQ(cache_.get("blur100"), nullptr);
  gate.open();
  finishBlur();
  ASSERT_NE(background_->image(), nullptr);
  EXPECT_EQ(cache_.get("blur100"), background_->image());
  EXPECT_EQ(background_->image()->pixelWidth(), 12);
  EXPECT_EQ(background_->image()->scale(), 1);
  EXPECT_EQ(background_->alpha(), 1);
  EXPECT_NE(platform::recordedAnimationsText().find("0.4s: UIImageView image 12x8@1 alpha 0 -> 1"),
            std::string::npos)
      << platform::recordedAnimationsText();
}

TEST_F(HeaderPicturesTest, ACachedPlaceStartsNoCoreImageWork) {
  HeaderPictures pictures(restaurants_, cache_, work_);
  pictures.show(100, profile_.get(), background_.get(), loads_);
  finishPicture();
  finishBlur();
  auto other = std::make_shared<UIImageView>(), otherBackground = std::make_shared<UIImageView>();
  pictures.show(100, other.get(), otherBackground.get(), loads_);
  EXPECT_EQ(work_.operationCount(), 0u);
  EXPECT_EQ(other->image(), cache_.get("prof100"));
  EXPECT_EQ(otherBackground->image(), cache_.get("blur100"));
  EXPECT_EQ(UIImageCacheInspector::queue(cache_), (std::vector<std::string>{"prof100", "blur100"}));
}

// The views are given another place whose pictures are cached while the first place's picture
// is on its way: it never lands, and is not even made.
TEST_F(HeaderPicturesTest, ACachedHeaderSupersedesAPictureOnItsWay) {
  HeaderPictures pictures(restaurants_, cache_, work_);
  auto profile101 = platform::UIImage::imageWithPixels(3, 1, 1, std::vector<uint8_t>(12));
  auto blur101 = platform::UIImage::imageWithPixels(5, 1, 1, std::vector<uint8_t>(20));
  cache_.set(profile101, "prof101");
  cache_.set(blur101, "blur101");
  {
    testsupport::PictureQueueHold hold;
    pictures.show(100, profile_.get(), background_.get(), loads_);
    pictures.show(101, profile_.get(), background_.get(), loads_);
    EXPECT_EQ(profile_->image().get(), profile101.get());
    EXPECT_EQ(background_->image().get(), blur101.get());
  }
  finishPicture();
  finishBlur();
  EXPECT_EQ(profile_->image().get(), profile101.get());
  EXPECT_EQ(background_->image().get(), blur101.get());
  EXPECT_EQ(cache_.get("prof100"), nullptr);
}

TEST_F(HeaderPicturesTest, ABlurThatArrivesAfterTheCardWentIsKeptAndApplied) {
  HeaderPictures pictures(restaurants_, cache_, work_);
  testsupport::Gate gate;
  work_.addOperation([&] { gate.wait(); });
  std::weak_ptr<UIImageView> weak = background_;
  pictures.show(100, profile_.get(), background_.get(), loads_);
  finishPicture();
  background_.reset();           // the card and its views are gone
  ASSERT_FALSE(weak.expired());  // the queued work keeps the view
  gate.open();
  finishBlur();
  EXPECT_NE(cache_.get("blur100"), nullptr);
}

}  // namespace
