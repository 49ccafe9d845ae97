// A multi-line text view, with its delegate and the keyboard (first responder).
//
// Models the platform's UITextView as state and delegate calls, as UITextField.h describes for
// the field: becoming first responder asks should-begin, starts editing (did-begin) and shows
// the keyboard; resigning asks should-end and ends editing (did-end); a user's typing
// (UserInput::typeText) goes one user-perceived character at a time, asking
// shouldChangeTextInRange first (a refused change is not applied) and then sending did-change;
// the return key offers "\n" as a change. Ranges count UTF-16 code units (see TextInput.h).
// Ownership: the delegate is not owned and must outlive the view or be cleared.
// Not modelled: selection handles, autocorrection, input views, text layout, undo.
// Thread contract: main thread only.
#pragma once

#include <optional>
#include <string>

#include "platform/uikit/TextInput.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIScrollView.h"

namespace platform {

class UITextView;

class UITextViewDelegate {
 public:
  virtual ~UITextViewDelegate() = default;
  virtual bool textViewShouldBeginEditing(UITextView& view) {
    (void)view;
    return true;
  }
  virtual void textViewDidBeginEditing(UITextView& view) { (void)view; }
  virtual bool textViewShouldEndEditing(UITextView& view) {
    (void)view;
    return true;
  }
  virtual void textViewDidEndEditing(UITextView& view) { (void)view; }
  virtual bool shouldChangeTextInRange(UITextView& view, NSRange range, const std::string& text) {
    (void)view;
    (void)range;
    (void)text;
    return true;
  }
  virtual void textViewDidChange(UITextView& view) { (void)view; }
};

class UITextView : public UIScrollView {
 public:
  explicit UITextView(CGRect frame = {});

  const std::string& text() const { return text_.text(); }
  void setText(std::string text) { text_ = EditableText(std::move(text)); }
  // The text's length in UTF-16 code units (the platform's count).
  size_t textLength() const { return text_.utf16Length(); }
  const UIFont& font() const { return font_; }
  void setFont(UIFont font) { font_ = std::move(font); }
  const std::optional<UIColor>& textColor() const { return textColor_; }
  void setTextColor(std::optional<UIColor> c) { textColor_ = std::move(c); }
  bool isEditable() const { return editable_; }
  void setEditable(bool editable) { editable_ = editable; }
  bool isSelectable() const { return selectable_; }
  void setSelectable(bool selectable) { selectable_ = selectable; }
  UIReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(UIReturnKeyType t) { returnKeyType_ = t; }
  UITextViewDelegate* delegate() const { return delegate_; }
  void setDelegate(UITextViewDelegate* delegate) { delegate_ = delegate; }
  bool isEditing() const { return editing_; }

  bool canBecomeFirstResponder() const override { return editable_; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  // User actions: a tap starts editing; typing replaces a range ("\n" is the return key).
  bool userReplace(NSRange range, const std::string& replacement);

  std::string debugDescription() const override;

 private:
  EditableText text_;
  UIFont font_;
  std::optional<UIColor> textColor_;
  bool editable_ = true;
  bool selectable_ = true;
  bool editing_ = false;
  UIReturnKeyType returnKeyType_ = UIReturnKeyType::defaultKey;
  UITextViewDelegate* delegate_ = nullptr;
};

}  // namespace platform
