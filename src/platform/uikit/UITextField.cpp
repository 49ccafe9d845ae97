/*
 * Implements the text field's editing lifecycle. Each transition or edit first asks the delegate,
 * when one is set, and a refusal leaves the state unchanged. After a change the field updates its
 * editing flag, tells the delegate and sends the matching control event.
 */
#include "platform/uikit/UITextField.h"

#include "platform/foundation/Log.h"

namespace platform {

UITextField::UITextField(CGRect frame) : UIControl(frame), font_(UIFont::systemFontOfSize(17)) {}

bool UITextField::becomeFirstResponder() {
  // A field that is already first responder succeeds without asking the delegate or sending events
  // again.
  if (isFirstResponder()) return true;
  if (!window() || !canBecomeFirstResponder()) return false;
  if (delegate_ && !delegate_->textFieldShouldBeginEditing(*this)) return false;
  // editing_ is set only after the base responder change succeeds, so a refusal there leaves the
  // field not editing.
  if (!UIControl::becomeFirstResponder()) return false;
  editing_ = true;
  if (delegate_) delegate_->textFieldDidBeginEditing(*this);
  sendActionsForControlEvents(UIControlEvents::editingDidBegin);
  return true;
}

bool UITextField::resignFirstResponder() {
  // When the field is not first responder the base class decides, with no delegate calls.
  if (!isFirstResponder()) return UIControl::resignFirstResponder();
  if (delegate_ && !delegate_->textFieldShouldEndEditing(*this)) return false;
  UIControl::resignFirstResponder();
  editing_ = false;
  if (delegate_) delegate_->textFieldDidEndEditing(*this);
  sendActionsForControlEvents(UIControlEvents::editingDidEnd);
  return true;
}

bool UITextField::userReplace(NSRange range, const std::string& replacement) {
  if (delegate_ && !delegate_->shouldChangeCharactersInRange(*this, range, replacement))
    return false;
  text_.replace(range, replacement);
  sendActionsForControlEvents(UIControlEvents::editingChanged);
  return true;
}

bool UITextField::isClearButtonShowing() const {
  // An empty field never shows the button, whatever the mode.
  if (text_.text().empty()) return false;
  switch (clearButtonMode_) {
    case UITextFieldViewMode::never:
      return false;
    case UITextFieldViewMode::whileEditing:
      return editing_;
    case UITextFieldViewMode::unlessEditing:
      return !editing_;
    case UITextFieldViewMode::always:
      return true;
  }
  return false;
}

void UITextField::userClear() {
  if (delegate_ && !delegate_->textFieldShouldClear(*this)) return;
  text_ = EditableText();
  sendActionsForControlEvents(UIControlEvents::editingChanged);
}

void UITextField::userReturn() {
  if (delegate_ && !delegate_->textFieldShouldReturn(*this)) return;
  // Return only sends the event; it does not resign first responder here.
  sendActionsForControlEvents(UIControlEvents::editingDidEndOnExit);
}

std::string UITextField::debugDescription() const {
  return UIView::debugDescription() + " " + debugForm(text_.text());
}

}  // namespace platform
