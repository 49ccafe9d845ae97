/*
 * Places a dimming view in a container and fades it along with a transition, and takes gesture
 * recognisers off the views that hold them.
 */
#include "ui/DimmingLayer.h"

using platform::UIView;
using platform::UIViewControllerContextTransitioning;

void fadeDimmingLayer(UIView& dimming, UIView* container, platform::UIViewController* presented,
                      platform::CGFloat start, platform::CGFloat end) {
  if (container) {
    dimming.setFrame(container->bounds());
    dimming.setAlpha(start);
    // Index 0 keeps the dimming view below the presented view that the container also holds.
    container->insertSubviewAtIndex(dimming.sharedFromThis(), 0);
  }
  auto* coordinator = presented ? presented->transitionCoordinator() : nullptr;
  if (!coordinator) {
    dimming.setAlpha(end);
    return;
  }
  // A weak reference means the alongside block does not keep the dimming view alive.
  std::weak_ptr<UIView> weak = dimming.sharedFromThis();
  coordinator->animateAlongsideTransition(
      [weak, end](UIViewControllerContextTransitioning&) {
        if (auto view = weak.lock()) view->setAlpha(end);
      },
      nullptr);
}

void detachRecognizers(
    const std::vector<std::weak_ptr<platform::UIGestureRecognizer>>& recognizers) {
  for (auto& weak : recognizers) {
    auto recognizer = weak.lock();
    // Recognisers that are gone, or that no view holds, are skipped.
    if (recognizer && recognizer->view())
      recognizer->view()->removeGestureRecognizer(recognizer.get());
  }
}
