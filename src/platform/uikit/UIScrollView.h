// A scroll view: a view whose bounds' origin (the content offset) moves over a larger content.
//
// Models the platform's UIScrollView as state and delegate calls: content offset (the bounds'
// origin), content size and insets, scrolling flags, and the delegate's scroll callbacks. A
// change of the offset calls scrollViewDidScroll at once; an animated change also records an
// animation, during which a finger may take the content (allowUserInteraction), and calls
// scrollViewDidEndScrollingAnimation when it has passed on the manual clock.
// A user's drag (UserInput::scroll) calls will-begin-dragging, did-scroll, did-end-dragging.
// When the frame changes size (the device turns), an offset the content no longer allows is
// brought back inside it.
// Zooming acts on the delegate's zooming view (viewForZoomingInScrollView; without one nothing
// zooms): the scale, kept between the minimum and maximum zoom scales, becomes the view's
// transform, the view sits at the content's origin and the content size becomes its scaled
// size; setZoomScale keeps the point at the middle of the visible area where it was (as far as
// the content allows), zoomToRect scales so that the rectangle (in the zooming view's
// coordinates) fills the visible area as far as the scales allow and centres it; each then
// calls scrollViewDidZoom and keeps the content offset inside the content and its insets.
// Ownership: the delegate is not owned and must outlive the scroll view or be cleared.
// Not modelled: deceleration physics, pinching, bouncing back from beyond the zoom scales,
// paging snap, bouncing, refresh controls.
// Thread contract: main thread only.
#pragma once

#include "platform/uikit/UIView.h"

namespace platform {

class UIScrollView;

class UIScrollViewDelegate {
 public:
  virtual ~UIScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(UIScrollView& scrollView) { (void)scrollView; }
  virtual void scrollViewWillBeginDragging(UIScrollView& scrollView) { (void)scrollView; }
  virtual void scrollViewDidEndDragging(UIScrollView& scrollView, bool decelerate) {
    (void)scrollView;
    (void)decelerate;
  }
  virtual void scrollViewDidEndDecelerating(UIScrollView& scrollView) { (void)scrollView; }
  virtual void scrollViewDidEndScrollingAnimation(UIScrollView& scrollView) { (void)scrollView; }
  virtual UIView* viewForZoomingInScrollView(UIScrollView& scrollView) {
    (void)scrollView;
    return nullptr;
  }
  virtual void scrollViewDidZoom(UIScrollView& scrollView) { (void)scrollView; }
};

class UIScrollView : public UIView {
 public:
  explicit UIScrollView(CGRect frame = {}) : UIView(frame) { setClipsToBounds(true); }

  CGPoint contentOffset() const { return bounds().origin; }
  void setContentOffset(CGPoint offset) { setContentOffset(offset, false); }
  virtual void setContentOffset(CGPoint offset, bool animated);
  CGSize contentSize() const { return contentSize_; }
  void setContentSize(CGSize size) { contentSize_ = size; }
  UIEdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(UIEdgeInsets insets) { contentInset_ = insets; }
  UIEdgeInsets scrollIndicatorInsets() const { return indicatorInsets_; }
  void setScrollIndicatorInsets(UIEdgeInsets insets) { indicatorInsets_ = insets; }
  // Scrolls the least distance that shows the rectangle (content coordinates).
  void scrollRectToVisible(CGRect rect, bool animated);
  // The largest offset the content allows (never below the top inset).
  CGPoint maximumContentOffset() const;

  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
  bool isPagingEnabled() const { return pagingEnabled_; }
  void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }
  bool bounces() const { return bounces_; }
  void setBounces(bool bounces) { bounces_ = bounces; }
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool b) { alwaysBounceVertical_ = b; }
  bool showsVerticalScrollIndicator() const { return showsVertical_; }
  void setShowsVerticalScrollIndicator(bool shows) { showsVertical_ = shows; }
  bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
  void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontal_ = shows; }
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool s) { scrollsToTop_ = s; }
  bool isDragging() const { return dragging_; }
  // Zooming (see the header comment).
  CGFloat zoomScale() const { return zoomScale_; }
  void setZoomScale(CGFloat scale, bool animated = false);
  void zoomToRect(CGRect rect, bool animated);
  CGFloat minimumZoomScale() const { return minimumZoomScale_; }
  void setMinimumZoomScale(CGFloat scale) { minimumZoomScale_ = scale; }
  CGFloat maximumZoomScale() const { return maximumZoomScale_; }
  void setMaximumZoomScale(CGFloat scale) { maximumZoomScale_ = scale; }

  UIScrollViewDelegate* scrollDelegate() const { return scrollDelegate_; }
  void setScrollDelegate(UIScrollViewDelegate* delegate) { scrollDelegate_ = delegate; }

  // A user's drag to the offset (UserInput::scroll calls it after its checks).
  void performUserScroll(CGPoint offset);

  void setFrame(CGRect frame) override;

 private:
  // Applies the scale to the zooming view and the content size, then moves the offset to
  // `offset` kept inside the content; tells the delegate.
  void applyZoom(UIView& zoomed, CGFloat scale, CGPoint offset, bool animated);
  CGFloat clampedScale(CGFloat scale) const;

  CGSize contentSize_;
  UIEdgeInsets contentInset_;
  UIEdgeInsets indicatorInsets_;
  bool scrollEnabled_ = true;
  bool pagingEnabled_ = false;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool showsVertical_ = true;
  bool showsHorizontal_ = true;
  bool scrollsToTop_ = true;
  bool dragging_ = false;
  CGFloat zoomScale_ = 1;
  CGFloat minimumZoomScale_ = 1;
  CGFloat maximumZoomScale_ = 1;
  UIScrollViewDelegate* scrollDelegate_ = nullptr;
  uint64_t scrollSerial_ = 0;
};

}  // namespace platform
