// A custom presentation that lays a dimming layer over the presenting screen.
//
// The dimming view fills the container below everything else it holds; its alpha goes from 0
// to 1 alongside the presentation and from 1 to 0 alongside the dismissal (at once when the
// transition has no coordinator, that is without animation). The presented screen takes
// presentedViewFrame in the container, or the container's whole bounds when that is unset. A
// tap on the dimming view, or a downward swipe on it, dismisses the presented screen
// (animated) once recognised.
// Ownership: made by a DimmingTransitioningDelegate for one presentation and owned by the
// presented controller for that presentation. Owns the dimming view and, through it, its two
// gesture recognisers (whose actions point back at this controller; they are detached when the
// controller goes).
// Thread contract: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIViewControllerTransitioning.h"

class DimmingPresentationController : public platform::UIPresentationController {
 public:
  DimmingPresentationController(const std::shared_ptr<platform::UIViewController>& presented,
                                const std::shared_ptr<platform::UIViewController>& presenting);
  ~DimmingPresentationController() override;

  const std::shared_ptr<platform::UIView>& dimmingView() const { return dimmingView_; }
  void setDimmingView(std::shared_ptr<platform::UIView> view) { dimmingView_ = std::move(view); }

  const std::optional<platform::CGRect>& presentedViewFrame() const { return presentedViewFrame_; }
  void setPresentedViewFrame(std::optional<platform::CGRect> frame) { presentedViewFrame_ = frame; }

  const platform::UIColor& dimmingColor() const { return dimmingColor_; }
  // Recolours the dimming view at once, then keeps the colour.
  void setDimmingColor(const platform::UIColor& colour);
  // Only keeps the colour (the stored value behind dimmingColor).
  void storeDimmingColor(const platform::UIColor& colour) { dimmingColor_ = colour; }

  // Dismisses the presented controller when the recogniser has recognised its gesture.
  void handleGesture(platform::UIGestureRecognizer& recognizer);

  // Places the dimming view over the container's bounds at index 0 with alpha `start`, then
  // takes its alpha to `end` alongside the transition (at once without a coordinator). Does
  // nothing without a container.
  virtual void animateDimmingViewAlpha(platform::CGFloat start, platform::CGFloat end);

  void presentationTransitionWillBegin() override { animateDimmingViewAlpha(0, 1); }
  void dismissalTransitionWillBegin() override { animateDimmingViewAlpha(1, 0); }
  platform::CGRect frameOfPresentedViewInContainerView() const override;

 private:
  std::shared_ptr<platform::UIView> dimmingView_;
  std::vector<std::weak_ptr<platform::UIGestureRecognizer>> recognizers_;
  std::optional<platform::CGRect> presentedViewFrame_;
  platform::UIColor dimmingColor_;
};
