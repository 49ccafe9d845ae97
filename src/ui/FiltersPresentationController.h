// The presentation of the filters sheet: a 185-point panel at the right over a dimmed screen.
//
// The dimming view (Globals::colour7f1616aa) fills the container below the sheet; its alpha
// goes from 0 to 1 alongside the presentation and back to 0 alongside the dismissal, and it is
// removed when a presentation does not complete and after every dismissal. A tap on it, or a
// swipe to the right, dismisses the sheet (animated). The sheet lies at (W - 185, 0, 185, H) in
// a container of width W and height H, and the presenting screen stays in place beneath
// (over-full-screen).
// Ownership: made by a FiltersTransitioningDelegate for one presentation and owned by the
// presented controller for that presentation. Owns the dimming view and, through it, its
// gesture recognisers (detached when the controller goes).
// Thread contract: main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIViewControllerTransitioning.h"

class FiltersPresentationController : public platform::UIPresentationController {
 public:
  FiltersPresentationController(const std::shared_ptr<platform::UIViewController>& presented,
                                const std::shared_ptr<platform::UIViewController>& presenting);
  ~FiltersPresentationController() override;

  const std::shared_ptr<platform::UIView>& dimmingView() const { return dimmingView_; }
  void setDimmingView(std::shared_ptr<platform::UIView> view) { dimmingView_ = std::move(view); }
  // Nothing sets or reads it.
  const std::shared_ptr<platform::UIPercentDrivenInteractiveTransition>& interactiveAnimator()
      const {
    return interactiveAnimator_;
  }
  void setInteractiveAnimator(std::shared_ptr<platform::UIPercentDrivenInteractiveTransition> a) {
    interactiveAnimator_ = std::move(a);
  }

  // Dismisses the presented controller when the recogniser has recognised its gesture.
  void handleGesture(platform::UIGestureRecognizer& recognizer);

  void presentationTransitionWillBegin() override;
  void presentationTransitionDidEnd(bool completed) override;
  void dismissalTransitionWillBegin() override;
  void dismissalTransitionDidEnd(bool completed) override;
  platform::CGRect frameOfPresentedViewInContainerView() const override;
  platform::UIModalPresentationStyle presentationStyle() const override;

 private:
  std::shared_ptr<platform::UIView> dimmingView_;
  std::vector<std::weak_ptr<platform::UIGestureRecognizer>> recognizers_;
  std::shared_ptr<platform::UIPercentDrivenInteractiveTransition> interactiveAnimator_;
};
