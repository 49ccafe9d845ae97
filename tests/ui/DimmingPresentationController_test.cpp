/*
 * Checks the presentation controller that DimmingTransitioningDelegate hands out for a custom
 * modal style. That controller lays a dimming view beneath the presented view in the container,
 * fades it with each transition, and dismisses on a tap or a downward swipe. The fixture builds a
 * key window with a root controller and a sheet that uses the delegate. Each test presents through
 * the root and reaches the controller through the sheet. platform::advance moves the run loop's
 * clock so that recorded animations finish. The expected full-screen frames are the main screen's
 * 320 by 568 bounds.
 */
#include "ui/DimmingPresentationController.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewAnimation.h"
#include "platform/uikit/UIWindow.h"
#include "ui/DimmingTransitioningDelegate.h"

using platform::CGRect;
using platform::UIColor;
using platform::UIGestureInput;
using platform::UIModalPresentationStyle;
using platform::UISwipeGestureRecognizerDirection;
using platform::UIView;
using platform::UIViewController;
using platform::UIWindow;

namespace {

// Delivers a user's gesture to the recognisers of a view that recognise it; returns how many did.
int perform(UIView& view, const UIGestureInput& input) {
  // Counts only enabled recognisers that accept the input, so a caller can see whether a gesture
  // reached anything at all.
  int n = 0;
  auto recognizers = view.gestureRecognizers();
  for (auto& r : recognizers) {
    if (r->isEnabled() && r->recognizes(input)) {
      r->deliver(input);
      ++n;
    }
  }
  return n;
}

// A value-initialised input is what the tap cases pass; the swipe cases set the kind and a
// direction instead.
UIGestureInput tap() {
  return {};
}

UIGestureInput swipe(UISwipeGestureRecognizerDirection direction) {
  UIGestureInput in;
  in.kind = UIGestureInput::Kind::swipe;
  in.direction = direction;
  return in;
}

class DimmingPresentationTest : public testing::Test {
 protected:
  // The root must be in a key, visible window before it can present. The custom style makes the
  // sheet take its presentation controller from the transitioning delegate set here.
  void SetUp() override {
    window_ = std::make_shared<UIWindow>(platform::UIScreen::mainScreen().bounds());
    root_ = std::make_shared<UIViewController>();
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
    delegate_ = std::make_shared<DimmingTransitioningDelegate>();
    sheet_ = std::make_shared<UIViewController>();
    sheet_->setModalPresentationStyle(UIModalPresentationStyle::custom);
    sheet_->setTransitioningDelegate(delegate_);
  }

  // The cast yields null if the delegate supplied another kind of controller, and the EXPECT
  // records that as a failure.
  DimmingPresentationController& controller() {
    auto* pc = dynamic_cast<DimmingPresentationController*>(sheet_->presentationController());
    EXPECT_NE(pc, nullptr);
    return *pc;
  }

  // Advancing one second runs the default transition to its end, so callers check settled frames
  // and alphas.
  void present(bool animated = true) {
    root_->presentViewController(sheet_, animated);
    platform::advance(1);
  }

  std::shared_ptr<UIWindow> window_;
  std::shared_ptr<UIViewController> root_;
  std::shared_ptr<DimmingTransitioningDelegate> delegate_;
  std::shared_ptr<UIViewController> sheet_;
};

TEST_F(DimmingPresentationTest, WithoutAFrameTheSheetCoversTheContainer) {
  present();
  auto& pc = controller();
  // With no frame set on the delegate, both the container and the sheet take the 320 by 568 screen
  // bounds.
  EXPECT_EQ(pc.containerView()->bounds(), CGRect::make(0, 0, 320, 568));
  EXPECT_EQ(sheet_->view()->frame(), CGRect::make(0, 0, 320, 568));
}

TEST_F(DimmingPresentationTest, TheSheetTakesTheDelegatesFrameAndTheDimmingLayerLiesBelowIt) {
  delegate_->setPresentedViewFrame(CGRect::make(0, 418, 320, 150));
  present();
  auto& pc = controller();
  EXPECT_EQ(sheet_->view()->frame(), CGRect::make(0, 418, 320, 150));
  const auto& subviews = pc.containerView()->subviews();
  // Subview order is the stacking order: the dimming view at index 0 lies beneath the sheet's view
  // at index 1.
  ASSERT_EQ(subviews.size(), 2u);
  EXPECT_EQ(subviews[0], pc.dimmingView());
  EXPECT_EQ(subviews[1], sheet_->view());
  EXPECT_EQ(pc.dimmingView()->frame(), CGRect::make(0, 0, 320, 568));
  EXPECT_EQ(pc.dimmingView()->alpha(), 1);
  // The default dimming colour is black at 0.4 alpha, and it is the view's background while the
  // view's own alpha stays 1.
  EXPECT_EQ(pc.dimmingView()->backgroundColor(), UIColor::colorWithWhite(0, 0.4));
}

TEST_F(DimmingPresentationTest, TheDimmingLayerFadesAlongsideTheTransitions) {
  // The run loop is not advanced here, so the fade is still only a recorded animation.
  root_->presentViewController(sheet_, true);
  auto dimming = controller().dimmingView();
  EXPECT_EQ(dimming->alpha(), 1);  // the model value; the fade is recorded
  bool recordedFadeIn = false;
  for (const auto& a : platform::recordedAnimations()) {
    for (const auto& c : a.changes) {
      // Looks for an alpha change on the dimming view from "0" to "1". Only a match with the
      // default modal duration counts, and the last match found decides the result.
      if (c.view.lock() == dimming && c.property == "alpha" && c.from == "0" && c.to == "1") {
        recordedFadeIn = a.duration == platform::kDefaultModalTransitionDuration;
      }
    }
  }
  EXPECT_TRUE(recordedFadeIn) << platform::recordedAnimationsText();
  platform::advance(1);

  // Clearing first leaves only the dismissal's animations in the text searched below.
  platform::clearRecordedAnimations();
  sheet_->dismissViewControllerAnimated(true);
  // The model alpha reads 0 at once, while the recorded 1 -> 0 animation carries the visible fade.
  EXPECT_EQ(dimming->alpha(), 0);
  EXPECT_NE(platform::recordedAnimationsText().find("alpha 1 -> 0"), std::string::npos)
      << platform::recordedAnimationsText();
  platform::advance(1);
  EXPECT_EQ(root_->presentedViewController(), nullptr);
}

TEST_F(DimmingPresentationTest, WithoutAnimationTheLayerJumpsToFullAlpha) {
  present(false);
  EXPECT_EQ(controller().dimmingView()->alpha(), 1);
  // A non-animated presentation records no animations at all.
  EXPECT_EQ(platform::recordedAnimationsText(), "");
}

TEST_F(DimmingPresentationTest, ATapOrADownwardSwipeDismissesOnce) {
  struct Case {
    const char* name;
    UIGestureInput input;
    bool dismisses;
  };
  const Case cases[] = {
      {"tap", tap(), true},
      {"swipe down", swipe(UISwipeGestureRecognizerDirection::down), true},
      {"swipe up", swipe(UISwipeGestureRecognizerDirection::up), false},
      {"swipe left", swipe(UISwipeGestureRecognizerDirection::left), false},
      {"swipe right", swipe(UISwipeGestureRecognizerDirection::right), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    present();
    auto dimming = controller().dimmingView();
    perform(*dimming, c.input);
    // The capture starts after the first gesture, so it holds only what the second gesture and the
    // settling transition write to the console.
    platform::LogCapture console;
    perform(*dimming, c.input);  // a second gesture during the dismissal changes nothing
    platform::advance(1);
    EXPECT_EQ(root_->presentedViewController() == nullptr, c.dismisses);
    if (!c.dismisses) {
      EXPECT_EQ(console.text(), "");
      // Cases that leave the sheet up dismiss it without animation, so the next case can present
      // it again.
      sheet_->dismissViewControllerAnimated(false);
    }
  }
}

TEST_F(DimmingPresentationTest, DelegateChangesDoNotReachARunningPresentation) {
  present();
  auto& pc = controller();
  // These delegate setters run after the controller exists. The checks below show the controller
  // kept the values it read at creation.
  delegate_->setDimmingColor(UIColor::redColor());
  delegate_->setPresentedViewFrame(CGRect::make(0, 0, 10, 10));
  EXPECT_EQ(pc.dimmingView()->backgroundColor(), UIColor::colorWithWhite(0, 0.4));
  EXPECT_EQ(pc.dimmingColor(), UIColor::colorWithWhite(0, 0.4));
  EXPECT_EQ(pc.frameOfPresentedViewInContainerView(), CGRect::make(0, 0, 320, 568));

  // The next presentation reads them again.
  sheet_->dismissViewControllerAnimated(false);
  present();
  // The second presentation builds a new controller, and that controller reads the red colour and
  // the 10 by 10 frame.
  EXPECT_EQ(controller().dimmingView()->backgroundColor(), UIColor::redColor());
  EXPECT_EQ(sheet_->view()->frame(), CGRect::make(0, 0, 10, 10));
}

TEST_F(DimmingPresentationTest, SettingTheControllersColourRecoloursTheLayerAtOnce) {
  present();
  // The controller's own setter recolours the live dimming view at once, unlike the delegate's
  // setter.
  controller().setDimmingColor(UIColor::blueColor());
  EXPECT_EQ(controller().dimmingView()->backgroundColor(), UIColor::blueColor());
  EXPECT_EQ(controller().dimmingColor(), UIColor::blueColor());
}

TEST(DimmingPresentationControllerTest, WithoutAContainerTheFrameIsZeroAndNothingIsInserted) {
  auto presented = std::make_shared<UIViewController>();
  auto presenting = std::make_shared<UIViewController>();
  // Built directly, outside any presentation, the controller has no container view.
  DimmingPresentationController pc(presented, presenting);
  pc.setPresentedViewFrame(CGRect::make(1, 2, 3, 4));
  // Without a container, the frame stays zero even after a frame was set.
  EXPECT_EQ(pc.frameOfPresentedViewInContainerView(), CGRect{});
  // With no container, asking for a 0 to 1 fade leaves the alpha at 0 and inserts the dimming view
  // nowhere.
  pc.animateDimmingViewAlpha(0, 1);
  EXPECT_EQ(pc.dimmingView()->alpha(), 0);
  EXPECT_EQ(pc.dimmingView()->superview(), nullptr);
}

}  // namespace
