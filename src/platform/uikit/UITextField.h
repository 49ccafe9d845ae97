// Text input: a one-line text field and a multi-line text view, with their delegates and the
// keyboard (first responder).
//
// Models the platform's UITextField and UITextView as state and delegate calls. Becoming first
// responder (a user's tap, or code) asks should-begin, starts editing (did-begin; the field
// also sends editing-did-begin) and shows the keyboard; resigning asks should-end and ends
// editing (did-end). A user's typing (UserInput::typeText) replaces the selection (the end of
// the text) one user-perceived character at a time (a letter with its combining marks, an
// emoji, a flag), asking shouldChangeCharactersInRange / shouldChangeText first (a refused
// change is not applied) and then sending editing changed / did change; the delete key
// replaces the last user-perceived character with nothing the same way; the return key asks
// textFieldShouldReturn, or for a text view offers "\n" as a change; the clear button (shown as
// clearButtonMode says, and only while the field has text) asks textFieldShouldClear. Ranges
// count UTF-16 code units, as on the platform: "é" written as "e" and a combining accent is 2
// units long, an emoji outside the basic plane 2.
// keyboardVisible() tells whether a text input is first responder in the key window.
// Ownership: delegates are not owned and must outlive the input or be cleared.
// Not modelled: selection handles, autocorrection, input views, text layout, undo.
// Thread contract: main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIScrollView.h"

namespace platform {

class UITextField;
class UITextView;

enum class UITextFieldViewMode : int { never = 0, whileEditing = 1, unlessEditing = 2, always = 3 };
enum class UIKeyboardType : int {
  defaultType = 0,
  asciiCapable = 1,
  numbersAndPunctuation = 2,
  url = 3,
  numberPad = 4,
  phonePad = 5,
  emailAddress = 7
};
enum class UIReturnKeyType : int { defaultKey = 0, go = 1, search = 6, done = 9 };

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

class UITextField : public UIControl {
 public:
  explicit UITextField(CGRect frame = {});

  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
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
  std::string text_;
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

class UITextView : public UIScrollView {
 public:
  explicit UITextView(CGRect frame = {});

  const std::string& text() const { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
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
  std::string text_;
  UIFont font_;
  std::optional<UIColor> textColor_;
  bool editable_ = true;
  bool selectable_ = true;
  bool editing_ = false;
  UIReturnKeyType returnKeyType_ = UIReturnKeyType::defaultKey;
  UITextViewDelegate* delegate_ = nullptr;
};

// Whether a text input is first responder of the key window (the keyboard shows).
bool keyboardVisible();

// Replaces a UTF-16 range of a UTF-8 text (a range past the end is clamped).
std::string replacingUTF16Range(const std::string& text, NSRange range, const std::string& with);

// The user-perceived characters (extended grapheme clusters) of a UTF-8 text, in order.
std::vector<std::string> userPerceivedCharacters(const std::string& text);

}  // namespace platform
