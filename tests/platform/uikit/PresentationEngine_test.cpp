// Custom presentations through transitioning delegates, presentation controllers and animators.
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIViewAnimation.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UserInput.h"
#include "support/UIKitTesting.h"

namespace platform {
namespace {

using testing_support::CallLog;
using testing_support::RecordingViewController;
using testing_support::showInWindow;

// A presentation that dims what lies beneath and dismisses on a tap or a downward swipe.
class DimmingController : public UIPresentationController {
 public:
  // The dimming view starts transparent; presentationTransitionWillBegin raises it to alpha 1.
  // Both recognizers route to handleGesture.
  DimmingController(const std::shared_ptr<UIViewController>& presented,
                    const std::shared_ptr<UIViewController>& presenting,
                    std::optional<CGRect> frame, CallLog& log)
      : UIPresentationController(presented, presenting), frame_(frame), log_(log) {
    dimming->setAlpha(0);
    auto tap = std::make_shared<UITapGestureRecognizer>(this, &DimmingController::handleGesture);
    auto swipe =
        std::make_shared<UISwipeGestureRecognizer>(this, &DimmingController::handleGesture);
    // Only downward swipes are recognized, so an upward swipe reaches no handler.
    swipe->setDirection(UISwipeGestureRecognizerDirection::down);
    dimming->addGestureRecognizer(tap);
    dimming->addGestureRecognizer(swipe);
  }
  void handleGesture(UIGestureRecognizer& g) {
    // Only the ended state dismisses, so a gesture that is still in progress does nothing.
    if (g.state() == UIGestureRecognizerState::ended) {
      presentedViewController()->dismissViewControllerAnimated(true);
    }
  }
  void presentationTransitionWillBegin() override {
    // Logs whether a coordinator exists; a non-animated presentation logs "no".
    log_.add("willBegin coordinator " +
             std::string(presentedViewController()->transitionCoordinator() ? "yes" : "no"));
    dimming->setFrame(containerView()->bounds());
    // Index 0 places the dimming view beneath the presented view in the container.
    containerView()->insertSubviewAtIndex(dimming, 0);
    if (auto* c = presentedViewController()->transitionCoordinator()) {
      // With a coordinator, the fade becomes part of the transition's animation, which the
      // animated test sees as "alpha 0 -> 1" in the same 0.3 s animation.
      c->animateAlongsideTransition([this](auto&) { dimming->setAlpha(1); }, nullptr);
    } else {
      dimming->setAlpha(1);
    }
  }
  void presentationTransitionDidEnd(bool completed) override {
    log_.add(std::string("didEnd ") + (completed ? "completed" : "cancelled"));
  }
  void dismissalTransitionWillBegin() override { log_.add("dismissal willBegin"); }
  void dismissalTransitionDidEnd(bool completed) override {
    log_.add(std::string("dismissal didEnd ") + (completed ? "completed" : "cancelled"));
  }
  CGRect frameOfPresentedViewInContainerView() const override {
    // Before a container exists, the frame is an empty rectangle. After that, it is the configured
    // frame or the whole container.
    if (!containerView()) return {};
    return frame_.value_or(containerView()->bounds());
  }
  // The dimming view is public so that tests can tap and swipe it.
  std::shared_ptr<UIView> dimming = std::make_shared<UIView>();

 private:
  std::optional<CGRect> frame_;
  CallLog& log_;
};

// Slides the presented view in from the right over `duration`.
class SlideAnimator : public UIViewControllerAnimatedTransitioning {
 public:
  bool presenting = true;
  double transitionDuration(UIViewControllerContextTransitioning*) override { return 0.3; }
  void animateTransition(UIViewControllerContextTransitioning& context) override {
    auto view =
        context.viewForKey(presenting ? UITransitionContextKey::to : UITransitionContextKey::from);
    UIView* container = context.containerView();
    const CGRect bounds = container->bounds();
    // The panel is 185 wide against the right edge, so in a 320-wide container it sits at x = 135.
    // hidden moves it 185 further right, to x = 320.
    const CGRect shown = CGRect::make(bounds.width() - 185, 0, 185, bounds.height());
    const CGRect hidden = shown.offsetBy(185, 0);
    // Presenting starts hidden and animates to shown; dismissing runs the reverse.
    view->setFrame(presenting ? hidden : shown);
    container->addSubview(view);
    // The completion reports success to the context once the 0.3 s animation ends.
    UIView::animateWithDuration(
        0.3, 0, UIViewAnimationOptions::none, [&] { view->setFrame(presenting ? shown : hidden); },
        [&context](bool) { context.completeTransition(true); });
  }
};

class Delegate : public UIViewControllerTransitioningDelegate {
 public:
  explicit Delegate(CallLog& log) : log_(log) {}
  std::optional<CGRect> frame;
  std::shared_ptr<SlideAnimator> animator;
  std::shared_ptr<DimmingController> last;
  std::shared_ptr<UIPresentationController> presentationControllerForPresentedViewController(
      const std::shared_ptr<UIViewController>& presented,
      const std::shared_ptr<UIViewController>& presenting, UIViewController*) override {
    // The controller is kept as `last` so tests can reach its dimming view.
    last = std::make_shared<DimmingController>(presented, presenting, frame, log_);
    return last;
  }
  std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForPresentedController(
      const std::shared_ptr<UIViewController>&, const std::shared_ptr<UIViewController>&,
      UIViewController*) override {
    // One animator serves both directions, so presenting is set before it is handed back. A null
    // animator leaves the default animation in place.
    if (animator) animator->presenting = true;
    return animator;
  }
  std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForDismissedController(
      const std::shared_ptr<UIViewController>&) override {
    if (animator) animator->presenting = false;
    return animator;
  }

 private:
  CallLog& log_;
};

class PresentationEngineTest : public ::testing::Test {
 protected:
  // Members initialise in declaration order, so log_ must come first: the view controllers and
  // delegate_ take it, and window_ shows presenter_.
  std::shared_ptr<CallLog> log_ = std::make_shared<CallLog>();
  std::shared_ptr<RecordingViewController> presenter_ =
      std::make_shared<RecordingViewController>("A", log_);
  std::shared_ptr<RecordingViewController> sheet_ =
      std::make_shared<RecordingViewController>("S", log_);
  std::shared_ptr<UIWindow> window_ = showInWindow(presenter_);
  std::shared_ptr<Delegate> delegate_ = std::make_shared<Delegate>(*log_);

  void presentSheet(bool animated) {
    sheet_->setModalPresentationStyle(UIModalPresentationStyle::custom);
    sheet_->setTransitioningDelegate(delegate_);
    // Clears what showing the window logged, so tests see only the presentation's calls.
    log_->take();
    presenter_->presentViewController(sheet_, animated);
  }
};

TEST_F(PresentationEngineTest, ACustomPresentationKeepsThePresenterAndUsesTheControllersFrame) {
  delegate_->frame = CGRect::make(0, 300, 320, 268);
  presentSheet(false);
  // Without animation, willBegin runs before the sheet's viewWillAppear, and didEnd runs before
  // its viewDidAppear.
  EXPECT_EQ(log_->take(),
            "S viewDidLoad; willBegin coordinator no; S viewWillAppear; didEnd completed; S "
            "viewDidAppear");
  EXPECT_EQ(sheet_->view()->frame(), CGRect::make(0, 300, 320, 268));
  EXPECT_EQ(delegate_->last->dimming->alpha(), 1) << "no coordinator: the dimming jumps to full";
  EXPECT_EQ(presenter_->view()->window(), window_.get()) << "the presenter stays beneath";
  EXPECT_EQ(sheet_->presentationController(), delegate_->last.get());
}

TEST_F(PresentationEngineTest, AnimatedWithoutAnimatorUsesTheDefaultAnimationAndAlongsideBlocks) {
  presentSheet(true);
  EXPECT_EQ(delegate_->last->dimming->alpha(), 1);
  // The default animation slides the sheet up from y = 568 to 0, with the dimming fade alongside
  // it over the same 0.3 s.
  EXPECT_EQ(recordedAnimationsText(),
            "0.3s: UIView frame (0, 568, 320, 568) -> (0, 0, 320, 568); UIView alpha 0 -> 1");
  EXPECT_EQ(log_->take(), "S viewDidLoad; willBegin coordinator yes; S viewWillAppear animated");
  // Advancing 0.3 s finishes the animation, after which the transition's end and the appearance
  // are logged.
  advance(0.3);
  EXPECT_EQ(log_->take(), "didEnd completed; S viewDidAppear animated");
}

TEST_F(PresentationEngineTest, ATapOnTheDimmingLayerDismissesOnceAndAnUpwardSwipeDoesNothing) {
  presentSheet(false);
  auto dimming = delegate_->last->dimming;
  // The swipe returns false because no recognizer accepts an upward swipe, and the sheet stays
  // presented.
  EXPECT_FALSE(UserInput::swipe(*dimming, UISwipeGestureRecognizerDirection::up));
  EXPECT_EQ(presenter_->presentedViewController(), sheet_);
  log_->take();
  EXPECT_TRUE(UserInput::tap(*dimming));
  EXPECT_EQ(log_->take(), "dismissal willBegin; S viewWillDisappear animated");
  EXPECT_THROW(UserInput::tap(*dimming), InputRefused) << "the dismissal is under way";
  advance(0.3);
  EXPECT_EQ(log_->take(), "dismissal didEnd completed; S viewDidDisappear animated");
  EXPECT_EQ(presenter_->presentedViewController(), nullptr);
  // After dismissal, the dimming view has left the window.
  EXPECT_EQ(dimming->window(), nullptr);
}

TEST_F(PresentationEngineTest, AnAnimatorDrivesBothTransitionsAndTheContextCompletesThem) {
  delegate_->animator = std::make_shared<SlideAnimator>();
  presentSheet(true);
  // The frame already reads its final x = 135 while the recorded animation starts from x = 320.
  EXPECT_EQ(sheet_->view()->frame(), CGRect::make(135, 0, 185, 568));
  EXPECT_EQ(recordedAnimations().front().changes.front().from, "(320, 0, 185, 568)");
  advance(0.3);
  EXPECT_TRUE(sheet_->isAppeared());
  // A downward swipe dismisses through the same animator, now with presenting = false.
  UserInput::swipe(*delegate_->last->dimming, UISwipeGestureRecognizerDirection::down);
  // x = 320 is the hidden frame, just off the container's right edge.
  EXPECT_EQ(sheet_->view()->frame(), CGRect::make(320, 0, 185, 568));
  advance(0.3);
  EXPECT_EQ(presenter_->presentedViewController(), nullptr);
}

TEST_F(PresentationEngineTest, TheDelegateIsHeldWeaklyAndConsultedWhenThePresentationBegins) {
  sheet_->setModalPresentationStyle(UIModalPresentationStyle::custom);
  {
    auto temporary = std::make_shared<Delegate>(*log_);
    sheet_->setTransitioningDelegate(temporary);
    presenter_->presentViewController(sheet_, false);
    EXPECT_NE(temporary->last, nullptr);
  }
  // The delegate was destroyed at the end of the scope, so the weak reference now reads null.
  EXPECT_EQ(sheet_->transitioningDelegate(), nullptr);
  EXPECT_NE(sheet_->presentationController(), nullptr) << "the presentation keeps its controller";
}

TEST_F(PresentationEngineTest, ATapBeneathAPresentedControllerIsRefused) {
  auto button = std::make_shared<UIView>(CGRect::make(0, 0, 50, 50));
  presenter_->view()->addSubview(button);
  presentSheet(false);
  try {
    // The button lies under the presented sheet, so the tap throws InputRefused naming the
    // controller that covers it.
    UserInput::tap(*button);
    FAIL();
  } catch (const InputRefused& e) {
    EXPECT_EQ(std::string(e.what()),
              "tap refused: UIView is covered by <RecordingViewController \"S\">");
  }
}

}  // namespace
}  // namespace platform
