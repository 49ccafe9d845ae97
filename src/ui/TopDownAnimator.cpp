/*
 * Slides the presented screen vertically, moving the incoming view when presenting and the
 * outgoing one when dismissing. It travels between the outgoing view's centre and a point one
 * height above it.
 */
#include "ui/TopDownAnimator.h"

using platform::CGPoint;
using platform::UITransitionContextKey;
using platform::UIView;
using platform::UIViewControllerContextTransitioning;

void TopDownAnimator::animateTransition(UIViewControllerContextTransitioning& context) {
  UIView* container = context.containerView();
  auto toView = context.viewForKey(UITransitionContextKey::to);
  auto fromView = context.viewForKey(UITransitionContextKey::from);
  auto moving = presenting_ ? toView : fromView;
  auto other = presenting_ ? fromView : toView;
  if (!container || !moving) {
    context.completeTransition(true);
    return;
  }
  // The outgoing view gives the place and the distance; the container stands in for it when
  // the platform keeps it out of the transition.
  const CGPoint centre = fromView ? fromView->center() : container->bounds().center();
  const double height = fromView ? fromView->frame().height() : container->bounds().height();
  // Example: an outgoing centre of (187, 406) and a height of 812 give above = (187, -406).
  const CGPoint above{centre.x, centre.y - height};

  moving->setCenter(presenting_ ? above : centre);
  container->addSubview(moving);
  // Both views end up in the container. Bringing the moving view to the front afterwards keeps it
  // on top of the other.
  if (other) container->addSubview(other);
  container->bringSubviewToFront(moving.get());

  const CGPoint target = presenting_ ? centre : above;
  UIView::animateWithDuration(
      duration_, 0, platform::UIViewAnimationOptions::curveEaseInOut,
      [&] { moving->setCenter(target); }, [&context](bool) { context.completeTransition(true); });
}
