/*
 * Implements the text view's editing lifecycle in the same way as the text field's, but every
 * report goes through the delegate. It sends no control events, and an accepted edit is reported
 * with textViewDidChange.
 */
#include "platform/uikit/UITextView.h"

#include "platform/foundation/Log.h"

namespace platform {

UITextView::UITextView(CGRect frame) : UIScrollView(frame), font_(UIFont::systemFontOfSize(12)) {}

bool UITextView::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  // canBecomeFirstResponder follows editable, so a view that is not editable never starts editing.
  if (!window() || !canBecomeFirstResponder()) return false;
  if (delegate_ && !delegate_->textViewShouldBeginEditing(*this)) return false;
  if (!UIScrollView::becomeFirstResponder()) return false;
  editing_ = true;
  if (delegate_) delegate_->textViewDidBeginEditing(*this);
  return true;
}

bool UITextView::resignFirstResponder() {
  if (!isFirstResponder()) return UIScrollView::resignFirstResponder();
  if (delegate_ && !delegate_->textViewShouldEndEditing(*this)) return false;
  UIScrollView::resignFirstResponder();
  editing_ = false;
  if (delegate_) delegate_->textViewDidEndEditing(*this);
  return true;
}

bool UITextView::userReplace(NSRange range, const std::string& replacement) {
  // A refused change leaves the text unchanged and sends no did-change.
  if (delegate_ && !delegate_->shouldChangeTextInRange(*this, range, replacement)) return false;
  text_.replace(range, replacement);
  if (delegate_) delegate_->textViewDidChange(*this);
  return true;
}

std::string UITextView::debugDescription() const {
  return UIView::debugDescription() + " " + debugForm(text_.text());
}

}  // namespace platform
