/*
 * Builds the dimming view in the constructor, with a tap recogniser and a downward swipe
 * recogniser that both call handleGesture. The transition callbacks call animateDimmingViewAlpha,
 * which hands the work to fadeDimmingLayer. The presented frame is presentedViewFrame_ when set,
 * else the container's bounds. The recognisers are held weakly, since the dimming view owns them,
 * and they are detached in the destructor because their actions point at this controller.
 */
#include "ui/DimmingPresentationController.h"

#include "platform/uikit/UIViewController.h"
#include "ui/DimmingLayer.h"

using platform::CGRect;
using platform::UIColor;
using platform::UIGestureRecognizer;
using platform::UIGestureRecognizerState;
using platform::UISwipeGestureRecognizer;
using platform::UISwipeGestureRecognizerDirection;
using platform::UITapGestureRecognizer;
using platform::UIView;

DimmingPresentationController::DimmingPresentationController(
    const std::shared_ptr<platform::UIViewController>& presented,
    const std::shared_ptr<platform::UIViewController>& presenting)
    : UIPresentationController(presented, presenting),
      dimmingColor_(UIColor::colorWithWhite(0, 0.4)) {
  dimmingView_ = std::make_shared<UIView>();
  dimmingView_->setBackgroundColor(dimmingColor_);
  // Alpha 0 makes the presentation's fade start from invisible.
  dimmingView_->setAlpha(0);
  auto tap =
      std::make_shared<UITapGestureRecognizer>(this, &DimmingPresentationController::handleGesture);
  auto swipe = std::make_shared<UISwipeGestureRecognizer>(
      this, &DimmingPresentationController::handleGesture);
  swipe->setDirection(UISwipeGestureRecognizerDirection::down);
  dimmingView_->addGestureRecognizer(tap);
  dimmingView_->addGestureRecognizer(swipe);
  recognizers_ = {tap, swipe};
}

DimmingPresentationController::~DimmingPresentationController() {
  detachRecognizers(recognizers_);
}

void DimmingPresentationController::setDimmingColor(const UIColor& colour) {
  // The view is recoloured first; storeDimmingColor changes only the stored value.
  dimmingView_->setBackgroundColor(colour);
  dimmingColor_ = colour;
}

void DimmingPresentationController::handleGesture(UIGestureRecognizer& recognizer) {
  // A recogniser reports several states; only `ended` dismisses, so one gesture dismisses once.
  if (recognizer.state() != UIGestureRecognizerState::ended) return;
  if (auto presented = presentedViewController()) {
    presented->dismissViewControllerAnimated(true, nullptr);
  }
}

void DimmingPresentationController::animateDimmingViewAlpha(platform::CGFloat start,
                                                            platform::CGFloat end) {
  // Without a container, fadeDimmingLayer would still set the alpha; returning early leaves the
  // view untouched.
  if (!containerView()) return;
  fadeDimmingLayer(*dimmingView_, containerView(), presentedViewController().get(), start, end);
}

CGRect DimmingPresentationController::frameOfPresentedViewInContainerView() const {
  // There is no container to measure, so the result is an empty rectangle.
  if (!containerView()) return CGRect{};
  return presentedViewFrame_.value_or(containerView()->bounds());
}
