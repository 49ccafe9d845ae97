// What the text field and the text view share: the keyboard's traits, whether the keyboard
// shows, ranges in UTF-16 code units (as the platform counts them) over UTF-8 texts, and the
// user-perceived characters typing goes by.
// Thread contract: main thread only (keyboardVisible); the rest are values and pure functions.
#pragma once

#include <string>
#include <vector>

#include "platform/uikit/NSAttributedString.h"

namespace platform {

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

// Whether a text input is first responder of the key window (the keyboard shows).
bool keyboardVisible();

// Replaces a UTF-16 range of a UTF-8 text (a range past the end is clamped).
std::string replacingUTF16Range(const std::string& text, NSRange range, const std::string& with);

// The text of a field or view: UTF-8, with its length in UTF-16 code units kept beside it, so
// that typing at the end costs the length of what is typed, not of the text.
class EditableText final {
 public:
  EditableText() = default;
  explicit EditableText(std::string text);

  const std::string& text() const { return text_; }
  size_t utf16Length() const { return length_; }
  // As replacingUTF16Range, in place.
  void replace(NSRange range, const std::string& with);

 private:
  std::string text_;
  size_t length_ = 0;
};

// The user-perceived characters (extended grapheme clusters) of a UTF-8 text, in order.
std::vector<std::string> userPerceivedCharacters(const std::string& text);

}  // namespace platform
