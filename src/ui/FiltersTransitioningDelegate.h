// The transitioning delegate of the filters sheet.
//
// Supplies a FiltersPresentationController for each presentation and its one
// RightToLeftAnimator for both directions, setting the animator's `presenting` before handing
// it out. It offers no interaction controllers.
// Ownership: owns its animator. The platform holds the delegate weakly; the presenting screen
// keeps it for its own lifetime and reuses it for every presentation.
// Thread contract: main thread only.
#pragma once

#include <memory>

#include "platform/uikit/UIViewControllerTransitioning.h"
#include "ui/RightToLeftAnimator.h"

class FiltersTransitioningDelegate : public platform::UIViewControllerTransitioningDelegate {
 public:
  FiltersTransitioningDelegate() : animator_(std::make_shared<RightToLeftAnimator>()) {}

  const std::shared_ptr<RightToLeftAnimator>& animator() const { return animator_; }

  std::shared_ptr<platform::UIPresentationController>
  presentationControllerForPresentedViewController(
      const std::shared_ptr<platform::UIViewController>& presented,
      const std::shared_ptr<platform::UIViewController>& presenting,
      platform::UIViewController* source) override;
  std::shared_ptr<platform::UIViewControllerAnimatedTransitioning>
  animationControllerForPresentedController(
      const std::shared_ptr<platform::UIViewController>& presented,
      const std::shared_ptr<platform::UIViewController>& presenting,
      platform::UIViewController* source) override;
  std::shared_ptr<platform::UIViewControllerAnimatedTransitioning>
  animationControllerForDismissedController(
      const std::shared_ptr<platform::UIViewController>& dismissed) override;

 private:
  std::shared_ptr<RightToLeftAnimator> animator_;
};
