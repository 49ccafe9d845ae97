#include "ui/DimmingTransitioningDelegate.h"

#include "ui/DimmingPresentationController.h"

using platform::UIColor;

DimmingTransitioningDelegate::DimmingTransitioningDelegate()
    : dimmingColor_(UIColor::colorWithWhite(0, 0.4)) {}

std::shared_ptr<platform::UIPresentationController>
DimmingTransitioningDelegate::presentationControllerForPresentedViewController(
    const std::shared_ptr<platform::UIViewController>& presented,
    const std::shared_ptr<platform::UIViewController>& presenting, platform::UIViewController*) {
  auto controller = std::make_shared<DimmingPresentationController>(presented, presenting);
  controller->setPresentedViewFrame(presentedViewFrame_);
  controller->dimmingView()->setBackgroundColor(dimmingColor_);
  controller->storeDimmingColor(dimmingColor_);
  return controller;
}
