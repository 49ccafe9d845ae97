/*
 * Checks how UIView animation blocks behave against a manual clock. Property changes inside a
 * block take effect at once and are recorded as readable text. Completion handlers run only from
 * the main queue, and only once the clock passes delay plus duration. runUntilIdle drains queued
 * work without moving time, while advance moves the clock, so tests use the two to tell "queued"
 * apart from "time has passed".
 */
#include "platform/uikit/UIViewAnimation.h"

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIWindow.h"
#include "support/UIKitTesting.h"

namespace platform {
namespace {

class UIViewAnimationTest : public ::testing::Test {
 protected:
  // The view is put in a visible window because an animation on a view that leaves its window ends
  // unfinished.
  UIViewAnimationTest() {
    window_->addSubview(view_);
    window_->makeKeyAndVisible();
  }
  std::shared_ptr<UIWindow> window_ = std::make_shared<UIWindow>(CGRect::make(0, 0, 320, 568));
  std::shared_ptr<UIView> view_ = std::make_shared<UIView>(CGRect::make(0, 0, 100, 50));
};

TEST_F(UIViewAnimationTest, ChangesApplyAtOnceAndTheCompletionWaitsForTheClock) {
  // Tag 7 is how the view is named in the recorded text.
  view_->setTag(7);
  std::vector<bool> completions;
  UIView::animateWithDuration(
      0.3, 0.1, UIViewAnimationOptions::curveLinear,
      [&] {
        view_->setAlpha(0);
        view_->setFrame(CGRect::make(10, 0, 100, 50));
      },
      [&](bool finished) { completions.push_back(finished); });
  EXPECT_EQ(view_->alpha(), 0);
  EXPECT_EQ(view_->frame().origin.x, 10);
  EXPECT_EQ(recordedAnimationsText(),
            "0.3s delay 0.1 [curveLinear]: UIView tag 7 alpha 1 -> 0; "
            "UIView tag 7 frame (0, 0, 100, 50) -> (10, 0, 100, 50)");
  runUntilIdle();
  EXPECT_TRUE(completions.empty()) << "never synchronously, and not before the time passed";
  // Delay 0.1 plus duration 0.3 is 0.4. At 0.39 nothing fires; the extra 0.01 reaches 0.4 and the
  // completion gets finished true.
  advance(0.39);
  EXPECT_TRUE(completions.empty());
  advance(0.01);
  EXPECT_EQ(completions, std::vector<bool>{true});
  EXPECT_EQ(runningAnimationCount(), 0u);
}

TEST_F(UIViewAnimationTest, AZeroDurationStillCompletesOnTheMainQueue) {
  bool done = false;
  // Even with zero duration the completion is deferred to the queue, so done stays false until the
  // queue drains.
  UIView::animateWithDuration(
      0, [&] { view_->setAlpha(0.5); }, [&](bool) { done = true; });
  EXPECT_FALSE(done);
  runUntilIdle();
  EXPECT_TRUE(done);
}

TEST_F(UIViewAnimationTest, LeavingTheWindowEndsTheAnimationUnfinished) {
  std::vector<bool> completions;
  UIView::animateWithDuration(
      1, [&] { view_->setAlpha(0); }, [&](bool finished) { completions.push_back(finished); });
  // Leaving the window ends the animation at once with finished false, delivered on the next
  // drain.
  view_->removeFromSuperview();
  runUntilIdle();
  EXPECT_EQ(completions, std::vector<bool>{false});
  advance(2);
  EXPECT_EQ(completions, std::vector<bool>{false}) << "the completion runs once";
}

TEST_F(UIViewAnimationTest, RemovingTheLayersAnimationsEndsThemUnfinished) {
  std::vector<bool> completions;
  UIView::animateWithDuration(
      1, 0, UIViewAnimationOptions::repeat, [&] { view_->setAlpha(0); },
      [&](bool finished) { completions.push_back(finished); });
  // With the repeat option no amount of clock time completes the animation. Only removing the
  // layer's animations ends it, unfinished.
  advance(10);
  EXPECT_TRUE(completions.empty()) << "a repeating animation does not end by itself";
  view_->layer().removeAllAnimations();
  runUntilIdle();
  EXPECT_EQ(completions, std::vector<bool>{false});
}

TEST_F(UIViewAnimationTest, SpringTransitionAndNamedAnimationsAreRecorded) {
  UIView::animateWithDuration(
      0.5, 0, 0.7, 2, UIViewAnimationOptions::none,
      [&] {
        view_->setCenter({1, 2});
      },
      nullptr);
  UIView::transitionWithView(
      *view_, 0.25, UIViewAnimationOptions::transitionCrossDissolve,
      [&] { view_->setHidden(true); }, nullptr);
  bool stopped = false;
  UIView::beginAnimations("cell-bg");
  UIView::setAnimationDuration(0.4);
  UIView::setAnimationDidStop([&](bool) { stopped = true; });
  view_->setBackgroundColor(UIColor::colorWithWhite(1, 0));
  UIView::commitAnimations();
  UIView::performWithoutAnimation(
      [&] { UIView::animateWithDuration(9, [&] { view_->setAlpha(0.1); }); });
  // Separate animations are joined by newlines. The spring's old centre (50, 25) is the middle of
  // the 100 by 50 frame. The block run without animation records only its duration, marked not
  // animated.
  EXPECT_EQ(recordedAnimationsText(),
            "spring 0.5s damping 0.7 velocity 2: UIView center (50, 25) -> (1, 2)\n"
            "transition UIView 0.25s [transitionCrossDissolve]: UIView hidden false -> true\n"
            "\"cell-bg\" 0.4s: UIView backgroundColor none -> grey(1 0)\n"
            "9s (not animated)");
  // 0.4 is the named block's duration, which is when its stop handler fires.
  advance(0.4);
  EXPECT_TRUE(stopped);
}

TEST_F(UIViewAnimationTest, ChangesOutsideABlockAreNotRecorded) {
  view_->setAlpha(0.2);
  EXPECT_TRUE(recordedAnimations().empty());
}

}  // namespace
}  // namespace platform
