// The transitioning delegate of dimmed custom presentations.
//
// A caller sets it, with the custom modal presentation style, as a presented controller's
// transitioning delegate. For each presentation it makes a DimmingPresentationController with
// its current presentedViewFrame (none: the container's whole bounds) and dimmingColor (black
// at 40 % by default); later changes to the delegate do not reach a presentation that has
// begun. It supplies no animation controllers, so the platform's default animation runs.
// shared() is the process-wide instance through which the place card's sheets and the places
// list's phone-number sheet present: each opener writes its presentedViewFrame just before it
// presents.
// Ownership: the platform holds a transitioning delegate weakly and consults it only when a
// presentation begins, so its owner keeps it at least until then (the shared instance lives for
// the process; a test reset gives it back its initial state). The presentation controllers it
// makes belong to the presentations.
// Thread contract: main thread only.
#pragma once

#include <memory>
#include <optional>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIViewControllerTransitioning.h"

class DimmingTransitioningDelegate : public platform::UIViewControllerTransitioningDelegate {
 public:
  DimmingTransitioningDelegate();

  // The process-wide instance: no presented frame and black at 40 % when first used.
  static const std::shared_ptr<DimmingTransitioningDelegate>& shared();

  const std::optional<platform::CGRect>& presentedViewFrame() const { return presentedViewFrame_; }
  void setPresentedViewFrame(std::optional<platform::CGRect> frame) { presentedViewFrame_ = frame; }
  const platform::UIColor& dimmingColor() const { return dimmingColor_; }
  void setDimmingColor(const platform::UIColor& colour) { dimmingColor_ = colour; }

  std::shared_ptr<platform::UIPresentationController>
  presentationControllerForPresentedViewController(
      const std::shared_ptr<platform::UIViewController>& presented,
      const std::shared_ptr<platform::UIViewController>& presenting,
      platform::UIViewController* source) override;

 private:
  std::optional<platform::CGRect> presentedViewFrame_;
  platform::UIColor dimmingColor_;
};
