/*
 * Edits UTF-8 texts by ranges counted in UTF-16 units: byteOffset maps a unit offset to a byte
 * offset, replacingUTF16Range splices at the two mapped offsets, and EditableText keeps its UTF-16
 * length cached beside the text. Also splits text into grapheme clusters with ICU and reports
 * whether a text input is first responder.
 */
#include "platform/uikit/TextInput.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIWindow.h"

namespace platform {

namespace {

// The byte offset of the UTF-16 offset `units` in a UTF-8 text (the end when past it).
size_t byteOffset(const std::string& text, size_t units) {
  size_t i = 0;
  size_t counted = 0;
  while (i < text.size() && counted < units) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Sequence length comes from the lead byte; any other byte, such as a stray continuation byte,
    // counts as one byte.
    const size_t len = c < 0x80         ? 1
                       : (c >> 5) == 6  ? 2
                       : (c >> 4) == 14 ? 3
                       : (c >> 3) == 30 ? 4
                                        : 1;
    // Four bytes make a surrogate pair, two units. Since the loop steps over whole characters, an
    // offset inside a pair ends after it: units 1 over a leading four-byte emoji gives byte 4.
    counted += len == 4 ? 2 : 1;
    i += len;
  }
  return std::min(i, text.size());
}

}  // namespace

std::string replacingUTF16Range(const std::string& text, NSRange range, const std::string& with) {
  const size_t from = byteOffset(text, range.location);
  const size_t to = byteOffset(text, range.location + range.length);
  return text.substr(0, from) + with + text.substr(to);
}

EditableText::EditableText(std::string text)
    : text_(std::move(text)), length_(platform::utf16Length(text_)) {}

void EditableText::replace(NSRange range, const std::string& with) {
  // Appending ignores the range's length and adds only the new text's units to the count.
  if (range.location >= length_) {
    text_ += with;  // at the end: nothing of the text is read
    length_ += platform::utf16Length(with);
    return;
  }
  text_ = replacingUTF16Range(text_, range, with);
  length_ = platform::utf16Length(text_);
}

std::vector<std::string> userPerceivedCharacters(const std::string& text) {
  std::vector<std::string> out;
  const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> breaks(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) {
    out.push_back(text);
    return out;
  }
  breaks->setText(unicode);
  int32_t start = breaks->first();
  // Pieces run between consecutive boundaries; an empty text has no boundary after the first, so
  // the result is empty.
  for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE;
       start = end, end = breaks->next()) {
    std::string piece;
    unicode.tempSubStringBetween(start, end).toUTF8String(piece);
    out.push_back(std::move(piece));
  }
  return out;
}

bool keyboardVisible() {
  UIWindow* window = UIApplication::sharedApplication().keyWindow();
  if (!window) return false;
  UIResponder* first = window->firstResponder();
  return dynamic_cast<UITextField*>(first) || dynamic_cast<UITextView*>(first);
}

}  // namespace platform
