// Styled text as the platform models it: a text with runs of attributes.
//
// The text is kept as UTF-8; ranges and indexes are counted in UTF-16 code units, as on the
// platform (a character outside the Basic Multilingual Plane counts two). Runs are kept as they
// were appended or split: two neighbouring runs with equal attributes are not merged, so a test
// sees exactly the runs that were built. Runs never hold empty text.
// The attributes are the four the app uses (font, foreground colour, paragraph style, baseline
// offset); each is either absent or set.
// Not modelled: other attribute keys, text layout and drawing, links and attachments.
// A range outside the text is a programming error and throws std::out_of_range, as the platform
// raises its range exception.
// Thread contract: a plain value; any thread, one writer at a time.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/uikit/NSParagraphStyle.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"

namespace platform {

// A range of UTF-16 code units.
struct NSRange {
  size_t location = 0;
  size_t length = 0;

  size_t end() const { return location + length; }
  bool operator==(const NSRange&) const = default;
};

inline NSRange NSMakeRange(size_t location, size_t length) {
  return {location, length};
}

// The attributes of one run. Each member stands for one of the platform's attribute keys.
struct NSAttributes {
  std::optional<UIFont> font;                      // NSFontAttributeName
  std::optional<UIColor> foregroundColor;          // NSForegroundColorAttributeName
  std::optional<NSParagraphStyle> paragraphStyle;  // NSParagraphStyleAttributeName
  std::optional<double> baselineOffset;            // NSBaselineOffsetAttributeName

  bool empty() const { return !font && !foregroundColor && !paragraphStyle && !baselineOffset; }
  // Every attribute set in `other` replaces this one's; the others stay.
  void add(const NSAttributes& other);
  // "font: OpenSans 12; color: grey(1 1); paragraph: alignment=center; baseline: 1", only the
  // attributes that are set; "" when none is.
  std::string toString() const;

  bool operator==(const NSAttributes&) const = default;
};

class NSAttributedString {
 public:
  struct Run {
    std::string text;  // UTF-8, never empty
    NSAttributes attributes;
    bool operator==(const Run&) const = default;
  };

  NSAttributedString() = default;
  explicit NSAttributedString(std::string text, NSAttributes attributes = {});

  // The plain text (UTF-8).
  const std::string& string() const { return string_; }
  // The length in UTF-16 code units.
  size_t length() const;
  const std::vector<Run>& runs() const { return runs_; }

  // The attributes of the character at `index`; `effectiveRange` (if given) receives the range
  // of the run that holds it. REQUIRES: index < length().
  NSAttributes attributesAtIndex(size_t index, NSRange* effectiveRange = nullptr) const;
  // REQUIRES: range.end() <= length().
  NSAttributedString attributedSubstringFromRange(NSRange range) const;

  // The runs as `"text" {attributes}` joined with blanks, e.g. "\"a\" {font: OpenSans 12}
  // \"b\" {}". For tests and screen dumps.
  std::string toString() const;

  bool operator==(const NSAttributedString& other) const { return runs_ == other.runs_; }

 protected:
  void appendRun(std::string text, const NSAttributes& attributes);
  // Splits runs so that a run boundary falls at the UTF-16 offset `at`.
  // REQUIRES: at <= length().
  void splitAt(size_t at);

  std::string string_;     // the texts of all runs, joined
  std::vector<Run> runs_;  // in text order
};

class NSMutableAttributedString final : public NSAttributedString {
 public:
  NSMutableAttributedString() = default;
  explicit NSMutableAttributedString(std::string text, NSAttributes attributes = {})
      : NSAttributedString(std::move(text), std::move(attributes)) {}
  // initWithAttributedString: a mutable copy.
  explicit NSMutableAttributedString(const NSAttributedString& other) : NSAttributedString(other) {}

  void appendAttributedString(const NSAttributedString& other);
  // Appends one run (nothing when `text` is empty).
  void append(std::string text, const NSAttributes& attributes);
  // Sets the given attributes over the range; the other attributes of the text stay.
  void addAttributes(const NSAttributes& attributes, NSRange range);
  // Replaces all attributes over the range.
  void setAttributes(const NSAttributes& attributes, NSRange range);
};

// Length of a UTF-8 text in UTF-16 code units (an invalid byte counts one).
size_t utf16Length(std::string_view utf8);

}  // namespace platform
