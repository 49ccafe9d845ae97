// A guide's pictures for views: made off the main thread, shown on it, only for the load a view
// still wants.
#include "ui/GuidePictures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/ScreenWork.h"
#include "core/SharedQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkUnderWay.h"
#include "platform/uikit/UIWindow.h"
#include "support/Gate.h"
#include "support/PictureQueueHold.h"

namespace {

using Picture = GuidePictures::Picture;

// A picture of `width` x 1 pixels.
Picture pictureOf(int width) {
  return platform::UIImage::imageWithPixels(width, 1, 1, std::vector<uint8_t>(size_t(width) * 4));
}

// Runs the picture queue's work and what it posts to the main queue.
void finishWork() {
  sharedOperationQueue().waitUntilAllOperationsAreFinished();
  platform::runUntilIdle();
}

class GuidePicturesTest : public ::testing::Test {
 protected:
  void TearDown() override { finishWork(); }

  // Loads a picture `width` pixels wide for `target`, recording what is shown as "target:width"
  // ("target:none" for no picture) and the thread `make` ran on.
  void load(GuidePictures& pictures, const std::shared_ptr<const void>& target,
            const std::string& name, int width) {
    pictures.load(
        target,
        [this, width] {
          madeOnMain_ = madeOnMain_ || platform::isMainThread();
          ++made_;
          return width > 0 ? pictureOf(width) : nullptr;
        },
        [this, name](Picture picture) {
          shown_.push_back(name + ":" +
                           (picture ? std::to_string(picture->pixelWidth()) : std::string("none")));
        },
        {});
  }

  std::vector<std::string> shown_;
  std::atomic<int> made_{0};
  std::atomic<bool> madeOnMain_{false};
};

TEST_F(GuidePicturesTest, APictureIsMadeOffTheMainThreadAndShownOnIt) {
  GuidePictures pictures;
  auto view = std::make_shared<int>(1);
  load(pictures, view, "view", 40);
  load(pictures, std::make_shared<int>(2), "gone", 10);  // its target goes at once
  platform::runUntilIdle();
  EXPECT_EQ(shown_, std::vector<std::string>{});  // nothing inline, not even on the main queue
  finishWork();
  EXPECT_EQ(shown_, std::vector<std::string>{"view:40"});
  EXPECT_FALSE(madeOnMain_);
  // No picture is shown as none: the screen puts its placeholder.
  load(pictures, view, "view", 0);
  finishWork();
  EXPECT_EQ(shown_, (std::vector<std::string>{"view:40", "view:none"}));
}

// A reused row asks for its new place's picture: the older load never shows, and its work is
// skipped when it has not started.
TEST_F(GuidePicturesTest, ALaterLoadForTheSameTargetSupersedesAnEarlierOne) {
  GuidePictures pictures;
  auto row = std::make_shared<int>(1), other = std::make_shared<int>(2);
  // Hold the picture queue so that nothing starts before the loads are all queued.
  testsupport::Gate gate;
  pictures.load(
      std::make_shared<int>(3),
      [&gate] {
        gate.wait();
        return Picture();
      },
      [](Picture) {}, {});
  load(pictures, row, "row", 10);
  load(pictures, other, "other", 20);
  load(pictures, row, "row", 30);
  gate.open();
  finishWork();
  EXPECT_EQ(shown_, (std::vector<std::string>{"other:20", "row:30"}));
  EXPECT_EQ(made_, 2);
}

// A view given another row before its load came: the load on its way shows nothing, whether the
// view took a picture the screen had at hand, was given nothing, or was loaded into by another
// screen (a view that screens share, such as the map's callout).
TEST_F(GuidePicturesTest, ALoadOnItsWayGivesWayToWhatTheTargetWasGivenSince) {
  GuidePictures screen, other;
  auto view = std::make_shared<platform::UIImageView>();
  auto row = std::make_shared<int>(1), shared = std::make_shared<int>(2);
  testsupport::PictureQueueHold hold;
  screen.loadInto(view, [] { return pictureOf(10); });
  GuidePictures::setInto(view, pictureOf(20));  // from the screen's cache
  EXPECT_EQ(view->image()->pixelWidth(), 20);
  load(screen, row, "row", 30);
  GuidePictures::cancel(row);
  load(screen, shared, "shared", 40);
  load(other, shared, "shared", 50);
  hold.release();
  finishWork();
  EXPECT_EQ(view->image()->pixelWidth(), 20);
  EXPECT_EQ(shown_, std::vector<std::string>{"shared:50"});
  EXPECT_EQ(made_, 1);  // the superseded loads were skipped before their turn
}

TEST_F(GuidePicturesTest, NothingShowsAfterForgetAllOrOnceTheLoadsAreGone) {
  auto row = std::make_shared<int>(1);
  {
    GuidePictures pictures;
    load(pictures, row, "row", 10);
    pictures.forgetAll();  // the screen rebuilt its rows
    load(pictures, row, "row", 20);
    finishWork();
    EXPECT_EQ(shown_, std::vector<std::string>{"row:20"});
    load(pictures, row, "row", 30);
  }  // the screen went
  finishWork();
  EXPECT_EQ(shown_, std::vector<std::string>{"row:20"});
}

// Into an image view: none at once, then the picture as the screen prepares it.
TEST_F(GuidePicturesTest, AnImageViewShowsNoneUntilItsPictureArrives) {
  GuidePictures pictures;
  auto view = std::make_shared<platform::UIImageView>();
  view->setImage(pictureOf(5));  // what a reused view showed before
  pictures.loadInto(
      view, [] { return pictureOf(40); },
      [](Picture picture, platform::UIImageView&) { return GuidePictures::withScale(picture, 2); });
  EXPECT_EQ(view->image(), nullptr);
  finishWork();
  ASSERT_NE(view->image(), nullptr);
  EXPECT_EQ(view->image()->toString(), "image 20x0.5@2");
}

// A picture on its way is work the screen waits for (a person's answer at the terminal), until
// it is shown or dropped.
TEST_F(GuidePicturesTest, APictureOnItsWayCountsAsWorkTheScreenWaitsFor) {
  GuidePictures pictures;
  auto view = std::make_shared<int>(1);
  load(pictures, view, "view", 40);
  load(pictures, std::make_shared<int>(2), "gone", 10);  // shown nowhere: its target went
  EXPECT_EQ(platform::workUnderWay(ScreenWork::kPicture), 2u);
  finishWork();
  EXPECT_EQ(shown_, std::vector<std::string>{"view:40"});
  EXPECT_EQ(platform::workUnderWay(ScreenWork::kPicture), 0u);
}

// The screen waits for a picture only while the view it fills is on screen: a cell made for a row
// out of view and put aside for reuse (as the terminal does to say where a row lies) holds no
// answer, however often it is made.
TEST_F(GuidePicturesTest, OnlyAPictureForAViewOnScreenIsWaitedFor) {
  GuidePictures pictures;
  auto window = std::make_shared<platform::UIWindow>(platform::CGRect::make(0, 0, 320, 480));
  auto shown = std::make_shared<platform::UIImageView>();
  window->addSubview(shown);
  auto aside = std::make_shared<platform::UIImageView>();
  testsupport::PictureQueueHold hold;
  ASSERT_TRUE(hold.waitUntilHeld());
  const size_t before = platform::workAwaited(ScreenWork::kPicture);  // the hold's own
  pictures.loadInto(shown, [] { return pictureOf(10); });
  pictures.loadInto(aside, [] { return pictureOf(20); });
  EXPECT_EQ(platform::workUnderWay(ScreenWork::kPicture), before + 2);
  EXPECT_EQ(platform::workAwaited(ScreenWork::kPicture), before + 1);
  shown->removeFromSuperview();  // the screen went away meanwhile
  EXPECT_EQ(platform::workAwaited(ScreenWork::kPicture), before);
  hold.release();
  finishWork();
  EXPECT_EQ(platform::workUnderWay(ScreenWork::kPicture), 0u);
  EXPECT_EQ(aside->image()->pixelWidth(), 20);  // it goes on, and shows where it was asked for
}

}  // namespace
