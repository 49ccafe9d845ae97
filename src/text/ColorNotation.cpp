/*
 * Turns colour text into UIColor values with three readers: a name table, a regular expression for
 * the rgb()/rgba() form, and a hex reader that lower-cases each digit and looks it up in a byte
 * table. parseColor picks a reader by exact name first, then by the "rgb" or "#" prefix.
 * initWithHtmlColor wraps the hex reader with an opaque black fallback. The tables are
 * function-local statics, built on first call and only read afterwards.
 */
#include "text/ColorNotation.h"

#include <array>
#include <map>
#include <string>

#include "platform/foundation/Log.h"
#include "platform/foundation/NSRegularExpression.h"
#include "platform/foundation/NumberReading.h"

using platform::UIColor;

namespace {

// Values of the hex digits "0123456789abcdef"; -1 for every other byte.
const std::array<int, 256>& hexDigits() {
  // Only lower-case letters get values, so callers must fold "A"…"Z" first; an unsigned char index
  // always falls inside the 256 entries.
  static const std::array<int, 256> table = [] {
    std::array<int, 256> t;
    t.fill(-1);
    const char* digits = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) t[static_cast<unsigned char>(digits[i])] = i;
    return t;
  }();
  return table;
}

// The transparent comparator lets parseColor look up a std::string_view key without building a
// std::string.
const std::map<std::string, UIColor, std::less<>>& namedColours() {
  static const std::map<std::string, UIColor, std::less<>> table = {
      {"black", UIColor::blackColor()},         {"darkGray", UIColor::darkGrayColor()},
      {"lightGray", UIColor::lightGrayColor()}, {"white", UIColor::whiteColor()},
      {"gray", UIColor::grayColor()},           {"red", UIColor::redColor()},
      {"green", UIColor::greenColor()},         {"blue", UIColor::blueColor()},
      {"cyan", UIColor::cyanColor()},           {"yellow", UIColor::yellowColor()},
      {"magenta", UIColor::magentaColor()},     {"orange", UIColor::orangeColor()},
      {"purple", UIColor::purpleColor()},       {"brown", UIColor::brownColor()},
      {"clear", UIColor::clearColor()},
  };
  return table;
}

const platform::NSRegularExpression& rgbPattern() {
  // Group 4 wraps the optional comma and alpha, and group 5 holds the alpha digits alone, which is
  // why the loop below reads groups 1, 2, 3 and 5.
  static const platform::NSRegularExpression pattern = *platform::NSRegularExpression::make(
      R"(rgba?\s*\((\d+)\s*,\s*(\d+)\s*,\s*(\d+)(\s*,\s*(\d+)\s*)?\))");
  return pattern;
}

std::optional<UIColor> parseFunctionalForm(std::string_view value) {
  std::string text(value);
  std::optional<platform::TextCheckingResult> match = rgbPattern().firstMatch(text);
  if (!match) {
    platform::debugLog("did not understand rgb color value: " + text);
    return std::nullopt;
  }
  // Alpha defaults to 255, so "rgb(255,128,0)" gives red 1.0, green 128/255 ≈ 0.502, blue 0 and
  // alpha 1.0.
  double components[4] = {0, 0, 0, 255};
  const int groups[4] = {1, 2, 3, 5};
  for (int i = 0; i < 4; ++i) {
    std::optional<std::string> group = match->group(groups[i]);
    if (!group) continue;  // the optional alpha did not take part
    std::optional<double> number = platform::readNumber(*group);
    if (!number) {
      platform::debugLog("Error parsing number in " + text);
      return std::nullopt;
    }
    components[i] = *number;
  }
  return UIColor::colorWithRed(components[0] / 255.0, components[1] / 255.0, components[2] / 255.0,
                               components[3] / 255.0);
}

}  // namespace

std::optional<UIColor> parseHexColor(std::string_view text) {
  // A text that can pass is plain ASCII, where user-perceived characters are bytes and
  // lower-casing touches only "A"…"Z"; any other text fails one of the checks below.
  if (!text.starts_with('#')) return std::nullopt;
  // Seven bytes is "#" plus six digits, and nine adds two alpha digits; for example, "#FF800080"
  // folds to ff800080 and yields 255, 128, 0 and alpha 128/255.
  if (text.size() != 7 && text.size() != 9) return std::nullopt;
  int digits[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  for (size_t i = 1; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) return std::nullopt;
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    int value = hexDigits()[c];
    if (value < 0) return std::nullopt;
    digits[i - 1] = value;
  }
  // Each pair is the high digit times 16 plus the low digit, giving 0…255 per component.
  double red = 16 * digits[0] + digits[1];
  double green = 16 * digits[2] + digits[3];
  double blue = 16 * digits[4] + digits[5];
  double alpha = text.size() == 9 ? 16 * digits[6] + digits[7] : 255;
  return UIColor::colorWithRed(red / 255.0, green / 255.0, blue / 255.0, alpha / 255.0);
}

std::optional<UIColor> parseColor(std::string_view value) {
  const auto& names = namedColours();
  if (auto found = names.find(value); found != names.end()) return found->second;
  // The prefix alone picks the reader, so a "#" value that fails is never tried as another form,
  // and a value with leading blanks falls through to the log line below.
  if (value.starts_with("rgb")) return parseFunctionalForm(value);
  if (value.starts_with('#')) return parseHexColor(value);
  platform::debugLog("did not understand color value: " + std::string(value));
  return std::nullopt;
}

UIColor initWithHtmlColor(std::string_view text) {
  return parseHexColor(text).value_or(UIColor::colorWithRed(0, 0, 0, 1));
}
