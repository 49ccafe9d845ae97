/*
 * Holds a frame and a colour that each new DimmingPresentationController copies when its
 * presentation begins. shared() returns one instance for the process. It registers, once, a test
 * reset hook that brings back no frame and black at 40 %.
 */
#include "ui/DimmingTransitioningDelegate.h"

#include <mutex>

#include "platform/foundation/TestHooks.h"
#include "ui/DimmingPresentationController.h"

using platform::UIColor;

DimmingTransitioningDelegate::DimmingTransitioningDelegate()
    : dimmingColor_(UIColor::colorWithWhite(0, 0.4)) {}

const std::shared_ptr<DimmingTransitioningDelegate>& DimmingTransitioningDelegate::shared() {
  static const std::shared_ptr<DimmingTransitioningDelegate> instance =
      std::make_shared<DimmingTransitioningDelegate>();
  static std::once_flag hook;
  // call_once adds the reset hook a single time, however often shared() is called.
  std::call_once(hook, [] {
    platform::addResetHook([] {
      instance->setPresentedViewFrame(std::nullopt);
      instance->setDimmingColor(UIColor::colorWithWhite(0, 0.4));
    });
  });
  return instance;
}

std::shared_ptr<platform::UIPresentationController>
DimmingTransitioningDelegate::presentationControllerForPresentedViewController(
    const std::shared_ptr<platform::UIViewController>& presented,
    const std::shared_ptr<platform::UIViewController>& presenting, platform::UIViewController*) {
  auto controller = std::make_shared<DimmingPresentationController>(presented, presenting);
  controller->setPresentedViewFrame(presentedViewFrame_);
  // Colours the view and stores the colour separately, which has the same effect as
  // setDimmingColor.
  controller->dimmingView()->setBackgroundColor(dimmingColor_);
  controller->storeDimmingColor(dimmingColor_);
  return controller;
}
