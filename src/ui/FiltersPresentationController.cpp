/*
 * Builds the dimming view with tap and swipe recognisers that both call handleGesture. The dimming
 * view fades in and out through fadeDimmingLayer in the will-begin callbacks and is removed in the
 * did-end callbacks. The sheet lies against the right edge, RightToLeftAnimator::kPanelWidth wide.
 * The swipe keeps its recogniser's default direction.
 */
#include "ui/FiltersPresentationController.h"

#include "platform/uikit/UIViewController.h"
#include "ui/DimmingLayer.h"
#include "ui/Globals.h"
#include "ui/RightToLeftAnimator.h"

using platform::CGRect;
using platform::UIGestureRecognizer;
using platform::UIGestureRecognizerState;
using platform::UISwipeGestureRecognizer;
using platform::UITapGestureRecognizer;
using platform::UIView;

FiltersPresentationController::FiltersPresentationController(
    const std::shared_ptr<platform::UIViewController>& presented,
    const std::shared_ptr<platform::UIViewController>& presenting)
    : UIPresentationController(presented, presenting) {
  dimmingView_ = std::make_shared<UIView>();
  dimmingView_->setBackgroundColor(Globals::colour7f1616aa());
  dimmingView_->setAlpha(0);
  auto tap =
      std::make_shared<UITapGestureRecognizer>(this, &FiltersPresentationController::handleGesture);
  auto swipe = std::make_shared<UISwipeGestureRecognizer>(
      this, &FiltersPresentationController::handleGesture);
  dimmingView_->addGestureRecognizer(tap);
  dimmingView_->addGestureRecognizer(swipe);
  recognizers_ = {tap, swipe};
}

FiltersPresentationController::~FiltersPresentationController() {
  detachRecognizers(recognizers_);
}

void FiltersPresentationController::handleGesture(UIGestureRecognizer& recognizer) {
  // Only the `ended` state dismisses, so one gesture dismisses once.
  if (recognizer.state() != UIGestureRecognizerState::ended) return;
  if (auto presented = presentedViewController()) {
    presented->dismissViewControllerAnimated(true, nullptr);
  }
}

void FiltersPresentationController::presentationTransitionWillBegin() {
  fadeDimmingLayer(*dimmingView_, containerView(), presentedViewController().get(), 0, 1);
}

void FiltersPresentationController::presentationTransitionDidEnd(bool completed) {
  // A cancelled presentation would leave the dimming view over the presenting screen.
  if (!completed) dimmingView_->removeFromSuperview();
}

void FiltersPresentationController::dismissalTransitionWillBegin() {
  fadeDimmingLayer(*dimmingView_, containerView(), presentedViewController().get(), 1, 0);
}

void FiltersPresentationController::dismissalTransitionDidEnd(bool) {
  // Removed after every dismissal, whether it completed or not.
  dimmingView_->removeFromSuperview();
}

CGRect FiltersPresentationController::frameOfPresentedViewInContainerView() const {
  if (!containerView()) return CGRect{};
  const CGRect bounds = containerView()->bounds();
  const auto width = RightToLeftAnimator::kPanelWidth;
  // For example, a container 375 wide with a 185-point panel gives the frame (190, 0, 185, H).
  return CGRect::make(bounds.width() - width, 0, width, bounds.height());
}

platform::UIModalPresentationStyle FiltersPresentationController::presentationStyle() const {
  // Over-full-screen keeps the presenting screen's views in place beneath the sheet.
  return platform::UIModalPresentationStyle::overFullScreen;
}
