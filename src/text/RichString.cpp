/*
 * Parses style sheets into a map from tag name to StyleSpec. The constructors join the sheets, a
 * rule pattern splits each tag from its body, and parseStyle walks the body with a property
 * pattern, reading values with the number, colour and alignment readers. The map is filled only
 * during construction.
 */
#include "text/RichString.h"

#include "platform/foundation/NSRegularExpression.h"
#include "platform/foundation/NumberReading.h"
#include "text/ColorNotation.h"

using platform::NSRegularExpression;
using platform::NSTextAlignment;

namespace {

const NSRegularExpression& rulePattern() {
  static const NSRegularExpression pattern =
      *NSRegularExpression::make(R"(\s*([\w-]+)\s*\{(.*?)\})");
  return pattern;
}

const NSRegularExpression& propertyPattern() {
  // The \s+ after the colon means a property such as "color:red;" with no blank is passed over.
  static const NSRegularExpression pattern = *NSRegularExpression::make(R"(\s*([\w-]+):\s+(.*?);)");
  return pattern;
}

// A sheet number, kept at single precision ("0.9" is the float nearest 0.9).
std::optional<double> sheetNumber(const std::string& text) {
  std::optional<double> number = platform::readNumber(text);
  if (!number) return std::nullopt;
  return static_cast<double>(static_cast<float>(*number));
}

std::optional<NSTextAlignment> alignmentNamed(const std::string& name) {
  if (name == "left") return NSTextAlignment::left;
  if (name == "center") return NSTextAlignment::center;
  if (name == "right") return NSTextAlignment::right;
  if (name == "justified") return NSTextAlignment::justified;
  if (name == "natural") return NSTextAlignment::natural;
  return std::nullopt;
}

std::string joined(const std::vector<std::string>& sheets) {
  std::string all;
  // Joining with nothing between still splits into separate rules because the rule pattern allows
  // zero leading blanks, as in "a{…}b{…}".
  for (const std::string& sheet : sheets) all += sheet;
  return all;
}

}  // namespace

RichString::RichString(std::string_view styleSheet)
    : RichString(std::vector<std::string>{std::string(styleSheet)}) {}

RichString::RichString(std::initializer_list<std::string_view> styleSheets)
    : RichString(std::vector<std::string>(styleSheets.begin(), styleSheets.end())) {}

RichString::RichString(const std::vector<std::string>& styleSheets) {
  std::string sheet = joined(styleSheets);
  for (const platform::TextCheckingResult& rule : rulePattern().matches(sheet)) {
    // insert_or_assign makes a later rule for the same tag replace the earlier StyleSpec whole
    // rather than merge properties; a missing group reads as empty.
    styleMap_.insert_or_assign(rule.group(1).value_or(""), parseStyle(rule.group(2).value_or("")));
  }
}

const StyleSpec* RichString::lookup(std::string_view tag) const {
  auto found = styleMap_.find(tag);
  // The pointer targets a map node, so it stays valid as long as this RichString exists.
  return found == styleMap_.end() ? nullptr : &found->second;
}

StyleSpec RichString::parseStyle(std::string_view body) {
  StyleSpec spec;
  for (const platform::TextCheckingResult& property :
       propertyPattern().matches(std::string(body))) {
    std::string name = property.group(1).value_or("");
    std::string value = property.group(2).value_or("");
    if (name == "font-name") {
      spec.fontName = value;
    } else if (name == "font-size") {
      // A value that does not read leaves an earlier font-size from this body in place, while a
      // later readable one overwrites it.
      if (auto n = sheetNumber(value)) spec.fontSize = n;
    } else if (name == "color") {
      spec.color = parseColor(value);  // an unreadable colour clears an earlier one
    } else if (name == "alignment" || name == "align" || name == "text-alignment") {
      if (auto a = alignmentNamed(value)) spec.alignment = a;
    } else if (name == "line-height") {
      if (auto n = sheetNumber(value)) spec.line_height = n;
    } else if (name == "baseline-offset") {
      if (auto n = sheetNumber(value)) spec.baseline_offset = n;
    }
  }
  return spec;
}
