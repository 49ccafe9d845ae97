/*
 * Checks the filters sheet presented through FiltersTransitioningDelegate. The sheet is a
 * 185-point-wide panel that slides in from the right screen edge in 0.3 s over a dimming layer.
 * The presentation is over full screen, so the search screen stays in the window. The fixture
 * presents from a search controller in a key window, and frameMoves reads the panel's recorded
 * frame animations as from, to and duration. Gestures go to the dimming view's recognisers, where
 * a tap or a rightward swipe dismisses the panel.
 */
#include "ui/FiltersTransitioningDelegate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/foundation/NumberText.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewAnimation.h"
#include "platform/uikit/UIWindow.h"
#include "ui/FiltersPresentationController.h"
#include "ui/Globals.h"

using platform::CGRect;
using platform::UIGestureInput;
using platform::UIModalPresentationStyle;
using platform::UISwipeGestureRecognizerDirection;
using platform::UIView;
using platform::UIViewController;
using platform::UIWindow;

namespace {

// Delivers the input to every enabled recogniser that accepts it; unlike a counting variant, it
// reports nothing back.
void performGesture(UIView& view, const UIGestureInput& input) {
  auto recognizers = view.gestureRecognizers();
  for (auto& r : recognizers) {
    if (r->isEnabled() && r->recognizes(input)) r->deliver(input);
  }
}

UIGestureInput swipeInput(UISwipeGestureRecognizerDirection direction) {
  UIGestureInput in;
  in.kind = UIGestureInput::Kind::swipe;
  in.direction = direction;
  return in;
}

// The frame changes the animations made to a view, as "from -> to in <duration>".
std::vector<std::string> frameMoves(const UIView& view) {
  // numberText prints the 0.3 s duration as "0.3", which the expected strings rely on.
  std::vector<std::string> out;
  for (const auto& a : platform::recordedAnimations()) {
    for (const auto& c : a.changes) {
      if (c.property == "frame" && c.view.lock().get() == &view) {
        out.push_back(c.from + " -> " + c.to + " in " + platform::numberText(a.duration));
      }
    }
  }
  return out;
}

class FiltersSheetTest : public testing::Test {
 protected:
  // The sheet uses the custom style so that its presentation comes from the filters delegate.
  void SetUp() override {
    window_ = std::make_shared<UIWindow>(platform::UIScreen::mainScreen().bounds());
    search_ = std::make_shared<UIViewController>();
    window_->setRootViewController(search_);
    window_->makeKeyAndVisible();
    delegate_ = std::make_shared<FiltersTransitioningDelegate>();
    sheet_ = std::make_shared<UIViewController>();
    sheet_->setModalPresentationStyle(UIModalPresentationStyle::custom);
    sheet_->setTransitioningDelegate(delegate_);
  }

  FiltersPresentationController& controller() {
    auto* pc = dynamic_cast<FiltersPresentationController*>(sheet_->presentationController());
    EXPECT_NE(pc, nullptr);
    return *pc;
  }

  void present() {
    search_->presentViewController(sheet_, true);
    // One second is more than the 0.3 s slide, so the panel has settled when this returns.
    platform::advance(1);
  }

  std::shared_ptr<UIWindow> window_;
  std::shared_ptr<UIViewController> search_;
  std::shared_ptr<FiltersTransitioningDelegate> delegate_;
  std::shared_ptr<UIViewController> sheet_;
};

TEST_F(FiltersSheetTest, ThePanelSlidesInFromTheRightEdgeOverADimmedScreen) {
  present();
  auto& pc = controller();
  // The panel is 185 wide on a 320-wide screen, so x = 320 - 185 = 135, at full height 568.
  EXPECT_EQ(pc.frameOfPresentedViewInContainerView(), CGRect::make(135, 0, 185, 568));
  EXPECT_EQ(sheet_->view()->frame(), CGRect::make(135, 0, 185, 568));
  EXPECT_EQ(frameMoves(*sheet_->view()),
            (std::vector<std::string>{"(320, 0, 185, 568) -> (135, 0, 185, 568) in 0.3"}));
  EXPECT_EQ(pc.dimmingView()->backgroundColor(), Globals::colour7f1616aa());
  EXPECT_EQ(pc.dimmingView()->alpha(), 1);
  // The dimming view is first among the container's subviews, so it lies beneath the panel, which
  // is last.
  EXPECT_EQ(pc.containerView()->subviews().front(), pc.dimmingView());
  EXPECT_EQ(pc.containerView()->subviews().back(), sheet_->view());
  // Over full screen: the search screen stays in the window beneath.
  EXPECT_EQ(pc.presentationStyle(), UIModalPresentationStyle::overFullScreen);
  EXPECT_NE(search_->view()->window(), nullptr);
}

TEST_F(FiltersSheetTest, DismissalSlidesThePanelOutAndRemovesTheDimmingLayer) {
  present();
  auto dimming = controller().dimmingView();
  // Clearing keeps only the dismissal's moves for comparison.
  platform::clearRecordedAnimations();
  sheet_->dismissViewControllerAnimated(true);
  EXPECT_EQ(frameMoves(*sheet_->view()),
            (std::vector<std::string>{"(135, 0, 185, 568) -> (320, 0, 185, 568) in 0.3"}));
  // The dimming alpha reads 0 as soon as the dismissal starts.
  EXPECT_EQ(dimming->alpha(), 0);
  platform::advance(0.3);
  EXPECT_EQ(search_->presentedViewController(), nullptr);
  // After the 0.3 s slide, the dismissal completes and the dimming view is removed from the
  // container.
  EXPECT_EQ(dimming->superview(), nullptr);
}

TEST_F(FiltersSheetTest, ATapOrASwipeToTheRightDismissesButASwipeToTheLeftDoesNot) {
  struct Case {
    const char* name;
    UIGestureInput input;
    bool dismisses;
  };
  const Case cases[] = {
      {"tap", UIGestureInput{}, true},
      {"swipe right", swipeInput(UISwipeGestureRecognizerDirection::right), true},
      {"swipe left", swipeInput(UISwipeGestureRecognizerDirection::left), false},
      {"swipe down", swipeInput(UISwipeGestureRecognizerDirection::down), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    present();
    performGesture(*controller().dimmingView(), c.input);
    platform::advance(1);
    EXPECT_EQ(search_->presentedViewController() == nullptr, c.dismisses);
    // A sheet still shown is dismissed without animation so that the next case can present it.
    if (!c.dismisses) sheet_->dismissViewControllerAnimated(false);
  }
}

TEST_F(FiltersSheetTest, EveryPresentationWithTheSameDelegateComesFromTheRight) {
  present();
  sheet_->dismissViewControllerAnimated(true);
  platform::advance(1);
  // The delegate's animator keeps a presenting flag, which is false after a dismissal.
  EXPECT_FALSE(delegate_->animator()->presenting());
  platform::clearRecordedAnimations();
  present();
  // Presenting again sets the flag back, so the second slide again runs from off-screen right to x
  // 135.
  EXPECT_TRUE(delegate_->animator()->presenting());
  EXPECT_EQ(frameMoves(*sheet_->view()),
            (std::vector<std::string>{"(320, 0, 185, 568) -> (135, 0, 185, 568) in 0.3"}));
}

TEST(FiltersPresentationControllerTest, WithoutAContainerTheFrameIsZero) {
  auto presented = std::make_shared<UIViewController>();
  auto presenting = std::make_shared<UIViewController>();
  // Built directly, the controller has no container, so its frame is zero and it offers no
  // interactive animator.
  FiltersPresentationController pc(presented, presenting);
  EXPECT_EQ(pc.frameOfPresentedViewInContainerView(), CGRect{});
  EXPECT_EQ(pc.interactiveAnimator(), nullptr);
}

}  // namespace
