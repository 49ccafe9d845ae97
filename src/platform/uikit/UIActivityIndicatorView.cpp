/*
 * Keeps the hidden flag in step with the animating state: while hidesWhenStopped is set, starting
 * shows the indicator and stopping hides it; otherwise the flag is left as it is.
 */
#include "platform/uikit/UIActivityIndicatorView.h"

namespace platform {

// The large style gets a 37-point square frame and the others 20; it starts hidden because a new
// indicator is stopped.
UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : UIView(CGRect::make(0, 0, style == UIActivityIndicatorViewStyle::whiteLarge ? 37 : 20,
                          style == UIActivityIndicatorViewStyle::whiteLarge ? 37 : 20)),
      style_(style) {
  setHidden(true);
}

UIActivityIndicatorView::UIActivityIndicatorView(CGRect frame)
    : UIView(frame), style_(UIActivityIndicatorViewStyle::white) {
  setHidden(true);
}

void UIActivityIndicatorView::startAnimating() {
  animating_ = true;
  if (hidesWhenStopped_) setHidden(false);
}

void UIActivityIndicatorView::stopAnimating() {
  animating_ = false;
  if (hidesWhenStopped_) setHidden(true);
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  if (hides && !animating_) setHidden(true);
}

std::string UIActivityIndicatorView::debugDescription() const {
  return UIView::debugDescription() + (animating_ ? " animating" : " stopped");
}

}  // namespace platform
