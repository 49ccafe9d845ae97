/*
 * Checks a thin progress bar that treats negative progress as indeterminate. In that mode a
 * bouncer a third of the bar's width slides in linear one-second legs from one end to the other,
 * and each finished leg starts the next. A determinate value hides the bouncer and lets the
 * running leg end without a successor. The loop runs only while the bar is in a window. legs()
 * rebuilds the bouncer's path from the recorded frame animations, so tests can compare whole
 * sequences.
 */
#include "ui/DownloadProgressView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewAnimation.h"
#include "platform/uikit/UIWindow.h"

using platform::advance;
using platform::CGRect;
using platform::UIColor;
using platform::UIWindow;

namespace {

class DownloadProgressViewTest : public testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_shared<UIWindow>(platform::UIScreen::mainScreen().bounds());
    window_->makeKeyAndVisible();
    // The bar is 300 by 2, so the bouncer is 100 by 2 in bar coordinates and its right end is at x
    // = 300 - 100 = 200.
    bar_ = std::make_shared<DownloadProgressView>(CGRect::make(10, 100, 300, 2));
    window_->addSubview(bar_);
  }

  // The frames the bouncer has been animated to, oldest first.
  std::vector<std::string> legs() const {
    // Each entry is the target frame, the duration and the options. std::to_string gives
    // "1.000000" for one second, and substr(0, 3) shortens it to "1.0".
    std::vector<std::string> out;
    for (const auto& animation : platform::recordedAnimations()) {
      for (const auto& change : animation.changes) {
        if (change.property == "frame" && change.view.lock().get() == &bar_->bouncer()) {
          out.push_back(change.to + " in " + std::to_string(animation.duration).substr(0, 3) +
                        "s " + platform::toString(animation.options));
        }
      }
    }
    return out;
  }

  std::shared_ptr<UIWindow> window_;
  std::shared_ptr<DownloadProgressView> bar_;
};

TEST_F(DownloadProgressViewTest, NegativeProgressSlidesAThirdWideBouncerToEachEndInTurn) {
  EXPECT_TRUE(bar_->bouncer().isHidden());
  EXPECT_EQ(bar_->bouncer().frame(), CGRect::make(0, 0, 100, 2));

  bar_->setProgress(-1);
  EXPECT_FALSE(bar_->bouncer().isHidden());
  EXPECT_TRUE(bar_->bouncing());
  // In indeterminate mode, progress reads 0.
  EXPECT_EQ(bar_->progress(), 0);
  EXPECT_EQ(legs(), (std::vector<std::string>{"(200, 0, 100, 2) in 1.0s curveLinear"}));

  // Each one-second step ends a leg, and that ending starts the next. Two steps give three legs in
  // all: right, left, right.
  advance(1.0);
  advance(1.0);
  EXPECT_EQ(legs(), (std::vector<std::string>{"(200, 0, 100, 2) in 1.0s curveLinear",
                                              "(0, 0, 100, 2) in 1.0s curveLinear",
                                              "(200, 0, 100, 2) in 1.0s curveLinear"}));
  // Only the current leg is ever running, never a queue of them.
  EXPECT_EQ(platform::runningAnimationCount(), 1u);
}

TEST_F(DownloadProgressViewTest, RepeatedNegativeValuesRunOneLoop) {
  bar_->setProgress(-1);
  advance(0.5);
  // A second negative value mid-leg adds no loop. After one second in all, only the first leg and
  // its successor exist.
  bar_->setProgress(-1);
  EXPECT_EQ(platform::runningAnimationCount(), 1u);
  advance(0.5);
  EXPECT_EQ(platform::runningAnimationCount(), 1u);
  EXPECT_EQ(legs().size(), 2u);
}

TEST_F(DownloadProgressViewTest, DeterminateProgressHidesTheBouncerAndEndsTheLoopAfterTheLeg) {
  bar_->setProgress(-1);
  advance(0.4);
  // The hide happens at once. The leg started 0.4 s ago still has 0.6 s left.
  bar_->setProgress(0.5);
  EXPECT_TRUE(bar_->bouncer().isHidden());
  EXPECT_FLOAT_EQ(bar_->progress(), 0.5f);
  EXPECT_TRUE(bar_->bouncing());  // the current leg runs to its end
  advance(0.6);
  // 0.4 + 0.6 s completes the one-second leg, and no further leg follows.
  EXPECT_FALSE(bar_->bouncing());
  EXPECT_EQ(platform::runningAnimationCount(), 0u);
  EXPECT_EQ(legs().size(), 1u);
}

TEST_F(DownloadProgressViewTest, ZeroAndNotANumberShowAnEmptyBar) {
  for (float p : {0.0f, std::numeric_limits<float>::quiet_NaN()}) {
    // Setting 0.7 first makes the change to p visible; NaN ends up exactly like 0.
    bar_->setProgress(0.7f);
    bar_->setProgress(p);
    EXPECT_EQ(bar_->progress(), 0.0f);
    EXPECT_TRUE(bar_->bouncer().isHidden());
    EXPECT_FALSE(bar_->bouncing());
  }
  EXPECT_EQ(platform::runningAnimationCount(), 0u);
}

TEST_F(DownloadProgressViewTest, ANewSizeIsUsedFromTheNextLegOn) {
  bar_->setProgress(-1);
  // The running leg keeps its old size. The bar becomes 150 by 4, so the next bouncer is 50 wide
  // and 4 high.
  bar_->setFrame(CGRect::make(10, 100, 150, 4));
  advance(1.0);
  EXPECT_EQ(legs(), (std::vector<std::string>{"(200, 0, 100, 2) in 1.0s curveLinear",
                                              "(0, 0, 50, 4) in 1.0s curveLinear"}));
  advance(1.0);
  // The right end for the new width is 150 - 50 = 100.
  EXPECT_EQ(legs().back(), "(100, 0, 50, 4) in 1.0s curveLinear");
}

TEST_F(DownloadProgressViewTest, TheLoopWaitsForAWindowAndStopsWhenTheViewLeavesIt) {
  // The view is 90 wide, so the bouncer is 30 wide and its right end is at x 60. Outside a window,
  // setProgress(-1) starts no loop.
  auto loose = std::make_shared<DownloadProgressView>(CGRect::make(0, 0, 90, 2));
  loose->setProgress(-1);
  EXPECT_FALSE(loose->bouncing());
  EXPECT_EQ(platform::runningAnimationCount(), 0u);

  window_->addSubview(loose);
  // Joining the window starts the loop, and the frame already reads the first leg's target.
  EXPECT_TRUE(loose->bouncing());
  EXPECT_EQ(loose->bouncer().frame(), CGRect::make(60, 0, 30, 2));

  loose->removeFromSuperview();
  // The loop stops only once pending run-loop work has run after the removal. The five-second
  // advance then shows nothing restarts.
  platform::runUntilIdle();
  EXPECT_FALSE(loose->bouncing());
  advance(5);
  EXPECT_EQ(platform::runningAnimationCount(), 0u);
}

// A bar shown again (a download page opened after a cancelled download) starts from where its
// bouncer stopped: the first leg moves it towards the other end, as every leg does. A leg to
// where it already stands would show a still bar for a second, an animation that changes
// nothing and that an answer would wait for.
TEST_F(DownloadProgressViewTest, ALoopStartedAgainLeavesTheEndWhereTheBouncerStopped) {
  // Half a leg in, the model frame already holds the leg's target, x 200, and that is where the
  // bouncer is left.
  bar_->setProgress(-1);
  advance(0.5);
  bar_->removeFromSuperview();
  platform::runUntilIdle();
  ASSERT_FALSE(bar_->bouncing());
  ASSERT_EQ(bar_->bouncer().frame(), CGRect::make(200, 0, 100, 2));

  window_->addSubview(bar_);
  EXPECT_TRUE(bar_->bouncing());
  EXPECT_EQ(legs().back(), "(0, 0, 100, 2) in 1.0s curveLinear");
  for (const auto& animation : platform::recordedAnimations()) {
    // Every recorded animation must change something, so no leg targets the frame the bouncer
    // already has.
    EXPECT_FALSE(animation.changes.empty()) << animation.toString();
  }
  advance(1.0);
  EXPECT_EQ(legs().back(), "(200, 0, 100, 2) in 1.0s curveLinear");
}

TEST_F(DownloadProgressViewTest, TheBouncerTakesTheProgressTintOnceAtSetUp) {
  // The bouncer's first colour equals the bar's tint colour. setupBouncer copies
  // progressTintColor, and later tint changes do not reach the bouncer until it is set up again.
  EXPECT_EQ(bar_->bouncer().backgroundColor(), bar_->tintColor());
  bar_->setProgressTintColor(UIColor::redColor());
  bar_->setupBouncer();
  EXPECT_EQ(bar_->bouncer().backgroundColor(), UIColor::redColor());
  bar_->setProgressTintColor(UIColor::blueColor());
  EXPECT_EQ(bar_->bouncer().backgroundColor(), UIColor::redColor());
}

}  // namespace
