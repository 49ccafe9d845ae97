// A one-line text field, with its delegate and the keyboard (first responder). The text view
// (UITextView.h) behaves the same way where it has the same calls.
//
// Models the platform's UITextField as state and delegate calls. Becoming first responder (a
// user's tap, or code) asks should-begin, starts editing (did-begin, then editing-did-begin) and
// shows the keyboard; resigning asks should-end and ends editing (did-end). A user's typing
// (UserInput::typeText) replaces the selection (the end of the text) one user-perceived
// character at a time (a letter with its combining marks, an emoji, a flag), asking
// shouldChangeCharactersInRange first (a refused change is not applied) and then sending
// editing changed; the delete key replaces the last user-perceived character with nothing the
// same way; the return key asks textFieldShouldReturn; the clear button (shown as
// clearButtonMode says, and only while the field has text) asks textFieldShouldClear. Ranges
// count UTF-16 code units, as on the platform: "é" written as "e" and a combining accent is 2
// units long, an emoji outside the basic plane 2 (see TextInput.h).
// Ownership: the delegate is not owned and must outlive the field or be cleared.
// Not modelled: selection handles, autocorrection, input views, text layout, undo.
// Thread contract: main thread only.
#pragma once

#include <optional>
#include <string>

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/TextInput.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIFont.h"

namespace platform {

class UITextField;

enum class UITextFieldViewMode : int { never = 0, whileEditing = 1, unlessEditing = 2, always = 3 };
class UITextFieldDelegate {
 public:
  virtual ~UITextFieldDelegate() = default;
  virtual bool textFieldShouldBeginEditing(UITextField& field) {
    (void)field;
    return true;
  }
  virtual void textFieldDidBeginEditing(UITextField& field) { (void)field; }
  virtual bool textFieldShouldEndEditing(UITextField& field) {
    (void)field;
    return true;
  }
  virtual void textFieldDidEndEditing(UITextField& field) { (void)field; }
  virtual bool shouldChangeCharactersInRange(UITextField& field, NSRange range,
                                             const std::string& replacement) {
    (void)field;
    (void)range;
    (void)replacement;
    return true;
  }
  virtual bool textFieldShouldClear(UITextField& field) {
    (void)field;
    return true;
  }
  virtual bool textFieldShouldReturn(UITextField& field) {
    (void)field;
    return true;
  }
};

class UITextField : public UIControl {
 public:
  explicit UITextField(CGRect frame = {});

  const std::string& text() const { return text_.text(); }
  void setText(std::string text) { text_ = EditableText(std::move(text)); }
  // The text's length in UTF-16 code units (the platform's count).
  size_t textLength() const { return text_.utf16Length(); }
  const std::optional<std::string>& placeholder() const { return placeholder_; }
  void setPlaceholder(std::optional<std::string> p) { placeholder_ = std::move(p); }
  const std::optional<NSAttributedString>& attributedPlaceholder() const {
    return attributedPlaceholder_;
  }
  void setAttributedPlaceholder(std::optional<NSAttributedString> p) {
    attributedPlaceholder_ = std::move(p);
  }
  const UIFont& font() const { return font_; }
  void setFont(UIFont font) { font_ = std::move(font); }
  const std::optional<UIColor>& textColor() const { return textColor_; }
  void setTextColor(std::optional<UIColor> c) { textColor_ = std::move(c); }
  NSTextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(NSTextAlignment a) { alignment_ = a; }
  UITextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
  void setClearButtonMode(UITextFieldViewMode m) { clearButtonMode_ = m; }
  UIKeyboardType keyboardType() const { return keyboardType_; }
  void setKeyboardType(UIKeyboardType t) { keyboardType_ = t; }
  UIReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(UIReturnKeyType t) { returnKeyType_ = t; }
  bool isSecureTextEntry() const { return secure_; }
  void setSecureTextEntry(bool secure) { secure_ = secure; }
  UITextFieldDelegate* delegate() const { return delegate_; }
  void setDelegate(UITextFieldDelegate* delegate) { delegate_ = delegate; }
  bool isEditing() const { return editing_; }

  bool canBecomeFirstResponder() const override { return isEnabled(); }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  // User actions (UserInput checks the field can be used first).
  void performUserTap() override { becomeFirstResponder(); }
  // Types one replacement at the end of the text; returns whether it was applied.
  bool userReplace(NSRange range, const std::string& replacement);
  // Whether the clear button shows now (its mode, editing state, and text to clear).
  bool isClearButtonShowing() const;
  void userClear();
  void userReturn();

  std::string debugDescription() const override;

 private:
  EditableText text_;
  std::optional<std::string> placeholder_;
  std::optional<NSAttributedString> attributedPlaceholder_;
  UIFont font_;
  std::optional<UIColor> textColor_;
  NSTextAlignment alignment_ = NSTextAlignment::natural;
  UITextFieldViewMode clearButtonMode_ = UITextFieldViewMode::never;
  UIKeyboardType keyboardType_ = UIKeyboardType::defaultType;
  UIReturnKeyType returnKeyType_ = UIReturnKeyType::defaultKey;
  bool secure_ = false;
  bool editing_ = false;
  UITextFieldDelegate* delegate_ = nullptr;
};

}  // namespace platform
