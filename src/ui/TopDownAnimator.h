// The transition animator that slides a presented screen down from above and back up.
//
// Presenting: the incoming view starts one height above the outgoing view and moves down over
// `duration` (0.4 s, ease in and out). Dismissing: the outgoing view moves up by its height.
// The transition always completes with success. The owner sets `presenting` before each
// transition. When the platform withholds the presenter's view (a presentation that keeps it
// in place), the container's bounds stand in for it; without a view to move the transition
// completes at once.
// Ownership: shared_ptr, owned by the screen that hands it out; the animation's completion
// reaches the transition context, which the platform keeps until the transition completes.
// Thread contract: main thread only.
#pragma once

#include "platform/uikit/UIViewControllerTransitioning.h"

class TopDownAnimator : public platform::UIViewControllerAnimatedTransitioning {
 public:
  TopDownAnimator() = default;

  double duration() const { return duration_; }
  bool presenting() const { return presenting_; }
  void setPresenting(bool presenting) { presenting_ = presenting; }
  // Not read by the animation.
  platform::CGRect originFrame() const { return originFrame_; }

  double transitionDuration(platform::UIViewControllerContextTransitioning*) override {
    return duration_;
  }
  void animateTransition(platform::UIViewControllerContextTransitioning& context) override;

 private:
  static constexpr double kDuration = 0.4;
  const double duration_ = kDuration;
  bool presenting_ = true;
  platform::CGRect originFrame_;
};
