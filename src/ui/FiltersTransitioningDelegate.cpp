/*
 * Gives each filters presentation a new FiltersPresentationController. It hands out one animator
 * for both presenting and dismissing, setting the animator's direction flag just before each
 * hand-out.
 */
#include "ui/FiltersTransitioningDelegate.h"

#include "ui/FiltersPresentationController.h"

using platform::UIViewController;
using platform::UIViewControllerAnimatedTransitioning;

std::shared_ptr<platform::UIPresentationController>
FiltersTransitioningDelegate::presentationControllerForPresentedViewController(
    const std::shared_ptr<UIViewController>& presented,
    const std::shared_ptr<UIViewController>& presenting, UIViewController*) {
  return std::make_shared<FiltersPresentationController>(presented, presenting);
}

std::shared_ptr<UIViewControllerAnimatedTransitioning>
FiltersTransitioningDelegate::animationControllerForPresentedController(
    const std::shared_ptr<UIViewController>&, const std::shared_ptr<UIViewController>&,
    UIViewController*) {
  // animator_ serves both directions, so the flag is set on every request before the animator is
  // returned.
  animator_->setPresenting(true);
  return animator_;
}

std::shared_ptr<UIViewControllerAnimatedTransitioning>
FiltersTransitioningDelegate::animationControllerForDismissedController(
    const std::shared_ptr<UIViewController>&) {
  // Set to false here so the same animator dismisses.
  animator_->setPresenting(false);
  return animator_;
}
