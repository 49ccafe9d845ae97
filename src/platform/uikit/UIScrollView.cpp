/*
 * Moves the content offset, which is the bounds' origin, within the range maximumContentOffset
 * gives. setContentOffset writes it and calls scrollViewDidScroll on a change; scrolling to a
 * rectangle, resizing, user drags and zooming each compute a target, clamp it to content and
 * insets, and pass it there. Zooming gets its view from the delegate, and applyZoom scales it and
 * resizes the content before clamping.
 */
#include "platform/uikit/UIScrollView.h"

#include <algorithm>

namespace platform {

void UIScrollView::setContentOffset(CGPoint offset, bool animated) {
  requireMainThread("UIScrollView::setContentOffset");
  CGRect b = bounds();
  // Compared before the bounds move, so scrollViewDidScroll fires only on a real change, animated
  // or not.
  const bool changed = b.origin != offset;
  if (animated) {
    // Each animated scroll bumps the serial; the completion reports the end only if no later
    // animated scroll started, and the weak pointer skips it once the view is gone.
    const uint64_t serial = ++scrollSerial_;
    std::weak_ptr<UIResponder> weak = weak_from_this();
    // As on the phone, a finger may take the content while it scrolls by itself.
    UIView::animateWithDuration(
        0.3, 0, UIViewAnimationOptions::allowUserInteraction,
        [&] {
          b.origin = offset;
          setBounds(b);
        },
        [weak, serial](bool) {
          auto self = std::static_pointer_cast<UIScrollView>(weak.lock());
          if (self && self->scrollSerial_ == serial && self->scrollDelegate_) {
            self->scrollDelegate_->scrollViewDidEndScrollingAnimation(*self);
          }
        });
  } else {
    b.origin = offset;
    setBounds(b);
  }
  if (changed) {
    setNeedsLayout();
    if (scrollDelegate_) scrollDelegate_->scrollViewDidScroll(*this);
  }
}

CGPoint UIScrollView::maximumContentOffset() const {
  // Example: content height 1000, bottom inset 20, bounds height 500 give maxY 520; content height
  // 300 gives -180, which the max below lifts to minus the top inset.
  const CGFloat maxX = contentSize_.width + contentInset_.right - bounds().width();
  const CGFloat maxY = contentSize_.height + contentInset_.bottom - bounds().height();
  return {std::max(-contentInset_.left, maxX), std::max(-contentInset_.top, maxY)};
}

void UIScrollView::scrollRectToVisible(CGRect rect, bool animated) {
  CGPoint offset = contentOffset();
  const CGRect visible = bounds();
  // Only the vertical offset moves: with 0…500 visible, a rect spanning 600…650 gives offset.y =
  // 650 - 500 = 150.
  if (rect.minY() < visible.minY()) {
    offset.y = rect.minY();
  } else if (rect.maxY() > visible.maxY()) {
    offset.y = rect.maxY() - visible.height();
  }
  const CGPoint maximum = maximumContentOffset();
  offset.y = std::clamp(offset.y, -contentInset_.top, maximum.y);
  setContentOffset(offset, animated);
}

CGFloat UIScrollView::clampedScale(CGFloat scale) const {
  // The upper bound is raised to the minimum when the maximum is below it, since std::clamp needs
  // low ≤ high; minimum 2, maximum 1 give 2.
  return std::clamp(scale, minimumZoomScale_, std::max(minimumZoomScale_, maximumZoomScale_));
}

void UIScrollView::applyZoom(UIView& zoomed, CGFloat scale, CGPoint offset, bool animated) {
  zoomScale_ = scale;
  const CGSize size = zoomed.bounds().size;
  const CGSize scaled{size.width * scale, size.height * scale};
  auto apply = [&] {
    zoomed.setTransform(CGAffineTransform::makeScale(scale, scale));
    zoomed.setCenter({scaled.width / 2, scaled.height / 2});
  };
  if (animated) {
    UIView::animateWithDuration(0.3, apply);
  } else {
    apply();
  }
  contentSize_ = scaled;
  // Reached only from setZoomScale and zoomToRect, which return early unless the delegate gave a
  // zooming view, so scrollDelegate_ is set here.
  scrollDelegate_->scrollViewDidZoom(*this);
  // The delegate may have changed the insets: keep the offset inside the content.
  const CGPoint maximum = maximumContentOffset();
  offset.x = std::clamp(offset.x, -contentInset_.left, maximum.x);
  offset.y = std::clamp(offset.y, -contentInset_.top, maximum.y);
  if (offset != contentOffset()) setContentOffset(offset, animated);
}

void UIScrollView::setZoomScale(CGFloat scale, bool animated) {
  requireMainThread("UIScrollView::setZoomScale");
  UIView* zoomed = scrollDelegate_ ? scrollDelegate_->viewForZoomingInScrollView(*this) : nullptr;
  if (!zoomed) return;  // no zooming view: the platform does not zoom
  scale = clampedScale(scale);
  // The point at the middle of the visible area stays there.
  const CGSize visible = bounds().size;
  const CGPoint offset = contentOffset();
  const CGFloat ratio = zoomScale_ > 0 ? scale / zoomScale_ : 1;
  // Example: offset.x 100, width 300, scale 1 to 2: the middle point 250 becomes 500, so offset.x
  // becomes 350.
  const CGPoint next{(offset.x + visible.width / 2) * ratio - visible.width / 2,
                     (offset.y + visible.height / 2) * ratio - visible.height / 2};
  applyZoom(*zoomed, scale, next, animated);
}

void UIScrollView::zoomToRect(CGRect rect, bool animated) {
  requireMainThread("UIScrollView::zoomToRect");
  UIView* zoomed = scrollDelegate_ ? scrollDelegate_->viewForZoomingInScrollView(*this) : nullptr;
  if (!zoomed || rect.width() <= 0 || rect.height() <= 0) return;
  const CGSize visible = bounds().size;
  // The smaller ratio fits the whole rectangle: visible 300 x 600, a 100 x 100 rect centred at
  // (100, 100), maximum scale 4 give scale 3 and offset (150, 0).
  const CGFloat scale =
      clampedScale(std::min(visible.width / rect.width(), visible.height / rect.height()));
  const CGPoint next{rect.midX() * scale - visible.width / 2,
                     rect.midY() * scale - visible.height / 2};
  applyZoom(*zoomed, scale, next, animated);
}

void UIScrollView::setFrame(CGRect frame) {
  const CGSize old = bounds().size;
  UIView::setFrame(frame);
  // Skipped during a user drag, which clamps its own target.
  if (bounds().size == old || dragging_) return;
  const CGPoint maximum = maximumContentOffset();
  const CGPoint offset{std::clamp(contentOffset().x, -contentInset_.left, maximum.x),
                       std::clamp(contentOffset().y, -contentInset_.top, maximum.y)};
  if (offset != contentOffset()) setContentOffset(offset, false);
}

void UIScrollView::performUserScroll(CGPoint offset) {
  // Set while setContentOffset runs, so isDragging() reads true inside scrollViewDidScroll and
  // setFrame leaves the offset alone.
  dragging_ = true;
  if (scrollDelegate_) scrollDelegate_->scrollViewWillBeginDragging(*this);
  const CGPoint maximum = maximumContentOffset();
  offset.x = std::clamp(offset.x, -contentInset().left, maximum.x);
  offset.y = std::clamp(offset.y, -contentInset().top, maximum.y);
  setContentOffset(offset, false);
  dragging_ = false;
  if (scrollDelegate_) scrollDelegate_->scrollViewDidEndDragging(*this, false);
}

}  // namespace platform
