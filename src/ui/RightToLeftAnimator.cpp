/*
 * Slides the right-hand panel. It picks the incoming view when presenting and the outgoing one
 * otherwise, places it at its start frame in the container, and animates it to the other frame.
 */
#include "ui/RightToLeftAnimator.h"

using platform::CGRect;
using platform::UITransitionContextKey;
using platform::UIView;
using platform::UIViewControllerContextTransitioning;

void RightToLeftAnimator::animateTransition(UIViewControllerContextTransitioning& context) {
  UIView* container = context.containerView();
  auto moving =
      context.viewForKey(presenting_ ? UITransitionContextKey::to : UITransitionContextKey::from);
  // The transition completes even without a container or a view, so the platform is never left
  // waiting.
  if (!container || !moving) {
    context.completeTransition(true);
    return;
  }
  const CGRect bounds = container->bounds();
  // Example: with bounds 375 wide, the panel is shown at x = 190 and hidden at x = 375.
  const CGRect shown =
      CGRect::make(bounds.width() - kPanelWidth, bounds.minY(), kPanelWidth, bounds.height());
  const CGRect hidden = CGRect::make(bounds.width(), bounds.minY(), kPanelWidth, bounds.height());

  moving->setFrame(presenting_ ? hidden : shown);
  container->addSubview(moving);
  container->bringSubviewToFront(moving.get());

  const CGRect target = presenting_ ? shown : hidden;
  UIView::animateWithDuration(
      duration_, 0, platform::UIViewAnimationOptions::none, [&] { moving->setFrame(target); },
      [&context](bool) { context.completeTransition(true); });
}
