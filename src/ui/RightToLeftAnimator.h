// The transition animator that slides a 185-point-wide panel in from the right edge and back.
//
// With the container's bounds of width W, height H and top Y, the panel is shown at
// (W - 185, Y, 185, H) and hidden just beyond the right edge at (W, Y, 185, H). Presenting
// moves the incoming view from hidden to shown over `duration` (0.3 s); dismissing moves the
// outgoing view back. The transition always completes with success; without a view to move it
// completes at once. The owner sets `presenting` before each transition.
// Ownership: shared_ptr, owned by its transitioning delegate; the animation's completion
// reaches the transition context, which the platform keeps until the transition completes.
// Thread contract: main thread only.
#pragma once

#include "platform/uikit/UIViewControllerTransitioning.h"

class RightToLeftAnimator : public platform::UIViewControllerAnimatedTransitioning {
 public:
  static constexpr platform::CGFloat kPanelWidth = 185;

  RightToLeftAnimator() = default;

  double duration() const { return duration_; }
  bool presenting() const { return presenting_; }
  void setPresenting(bool presenting) { presenting_ = presenting; }
  // Neither frame is read by the animation.
  platform::CGRect originFrame() const { return originFrame_; }
  platform::CGRect presentedViewFrame() const { return presentedViewFrame_; }
  void setPresentedViewFrame(platform::CGRect frame) { presentedViewFrame_ = frame; }

  double transitionDuration(platform::UIViewControllerContextTransitioning*) override {
    return duration_;
  }
  void animateTransition(platform::UIViewControllerContextTransitioning& context) override;

 private:
  static constexpr double kDuration = 0.3;
  const double duration_ = kDuration;
  bool presenting_ = true;
  platform::CGRect originFrame_;
  platform::CGRect presentedViewFrame_;
};
