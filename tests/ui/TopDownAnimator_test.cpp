/*
 * Tests TopDownAnimator as a screen's transitioning delegate uses it. The same animator serves
 * both directions, with its presenting flag set just before it is handed out. Presenting moves the
 * chooser's centre down from one view height above to its resting place over 0.4 seconds, and
 * dismissing moves it back up. centreMoves reads those moves from the recorded animations.
 */
#include "ui/TopDownAnimator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/foundation/NumberText.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewAnimation.h"
#include "platform/uikit/UIWindow.h"
#include "ui/InteractiveAnimator.h"

using platform::CGPoint;
using platform::CGRect;
using platform::UIModalPresentationStyle;
using platform::UIView;
using platform::UIViewController;
using platform::UIWindow;

namespace {

// A screen that presents its chooser with a TopDownAnimator, as the search screen does.
class Chooser final : public platform::UIViewControllerTransitioningDelegate {
 public:
  // One animator for both directions, so the flag set in each method is what decides which way it
  // moves.
  std::shared_ptr<TopDownAnimator> animator = std::make_shared<TopDownAnimator>();

  std::shared_ptr<platform::UIViewControllerAnimatedTransitioning>
  animationControllerForPresentedController(const std::shared_ptr<UIViewController>&,
                                            const std::shared_ptr<UIViewController>&,
                                            UIViewController*) override {
    animator->setPresenting(true);
    return animator;
  }
  std::shared_ptr<platform::UIViewControllerAnimatedTransitioning>
  animationControllerForDismissedController(const std::shared_ptr<UIViewController>&) override {
    animator->setPresenting(false);
    return animator;
  }
};

// Collects this view's centre changes as "from -> to in duration options"; the trailing space in
// the expectations is where the options text goes, empty here.
std::vector<std::string> centreMoves(const UIView& view) {
  std::vector<std::string> out;
  for (const auto& a : platform::recordedAnimations()) {
    for (const auto& c : a.changes) {
      if (c.property == "center" && c.view.lock().get() == &view) {
        out.push_back(c.from + " -> " + c.to + " in " + platform::numberText(a.duration) + " " +
                      platform::toString(a.options));
      }
    }
  }
  return out;
}

class TopDownAnimatorTest : public testing::Test {
 protected:
  // The window takes the main screen's size and the root is made key and visible, since presenting
  // needs a root on screen; the delegate is attached before any presentation.
  void SetUp() override {
    window_ = std::make_shared<UIWindow>(platform::UIScreen::mainScreen().bounds());
    root_ = std::make_shared<UIViewController>();
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
    chooser_ = std::make_shared<UIViewController>();
    chooser_->setTransitioningDelegate(delegate_);
  }

  std::shared_ptr<UIWindow> window_;
  std::shared_ptr<UIViewController> root_;
  std::shared_ptr<Chooser> delegate_ = std::make_shared<Chooser>();
  std::shared_ptr<UIViewController> chooser_;
};

TEST_F(TopDownAnimatorTest, TheChooserComesDownFromOneHeightAboveAndGoesBackUp) {
  EXPECT_EQ(delegate_->animator->duration(), 0.4);
  EXPECT_EQ(delegate_->animator->originFrame(), CGRect{});
  root_->presentViewController(chooser_, true);
  // On a 568-point-high screen the resting centre is (160, 284), and one height above is 284 − 568
  // = −284.
  EXPECT_EQ(centreMoves(*chooser_->view()),
            (std::vector<std::string>{"(160, -284) -> (160, 284) in 0.4 "}));
  // At 0.39 seconds the presentation is still running; the last 0.01 reaches the 0.4 duration and
  // ends it.
  platform::advance(0.39);
  EXPECT_TRUE(chooser_->isBeingPresented());
  platform::advance(0.01);
  EXPECT_FALSE(chooser_->isBeingPresented());
  EXPECT_EQ(chooser_->view()->center(), (CGPoint{160, 284}));

  platform::clearRecordedAnimations();
  root_->dismissViewControllerAnimated(true);
  EXPECT_EQ(centreMoves(*chooser_->view()),
            (std::vector<std::string>{"(160, 284) -> (160, -284) in 0.4 "}));
  platform::advance(0.4);
  EXPECT_EQ(root_->presentedViewController(), nullptr);
  // After dismissal the root's view is back in the window.
  EXPECT_NE(root_->view()->window(), nullptr);
}

// The chooser still starts one full height above (−284), taken from the container, because the
// presenter's view is not part of the transition.
TEST_F(TopDownAnimatorTest, WhenThePresenterStaysInPlaceTheContainerGivesTheDistance) {
  // A custom presentation keeps the presenter's view out of the transition.
  chooser_->setModalPresentationStyle(UIModalPresentationStyle::custom);
  root_->presentViewController(chooser_, true);
  EXPECT_EQ(centreMoves(*chooser_->view()),
            (std::vector<std::string>{"(160, -284) -> (160, 284) in 0.4 "}));
  platform::advance(0.4);
  EXPECT_FALSE(chooser_->isBeingPresented());
  root_->dismissViewControllerAnimated(true);
  platform::advance(0.4);
  EXPECT_EQ(root_->presentedViewController(), nullptr);
}

// A new InteractiveAnimator has no transition context and no presenting controller.
TEST(InteractiveAnimatorTest, StartsEmpty) {
  InteractiveAnimator animator;
  EXPECT_EQ(animator.context(), nullptr);
  EXPECT_EQ(animator.presentingController(), nullptr);
}

}  // namespace
