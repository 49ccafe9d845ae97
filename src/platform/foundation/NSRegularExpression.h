// Regular expressions in ICU syntax over UTF-8 text.
//
// Models NSRegularExpression (ICU 72's RegexPattern/RegexMatcher underneath): patterns with the
// platform's options, first match, all matches, and replacement with a template ("$0", "$1", …;
// "\$" for a dollar sign). Offsets differ from the platform's on purpose: ranges are UTF-8 BYTE
// offsets into the text given (the platform counts UTF-16 units), so they can be used with
// std::string directly; each result also carries the texts of its groups.
// Invalid UTF-8 in the text is matched as U+FFFD; offsets stay byte offsets.
// Not modelled: matching options (anchoring, transparent bounds), enumeration blocks,
// escapedPatternForString.
// Thread contract: an NSRegularExpression is immutable after make(); share and use it from any
// thread (each call makes its own matcher). TextCheckingResult is a value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexMatcher;
class RegexPattern;
U_NAMESPACE_END

namespace platform {

enum NSRegularExpressionOptions : uint32_t {
  kNSRegularExpressionCaseInsensitive = 1 << 0,
  kNSRegularExpressionAllowCommentsAndWhitespace = 1 << 1,
  kNSRegularExpressionIgnoreMetacharacters = 1 << 2,
  kNSRegularExpressionDotMatchesLineSeparators = 1 << 3,
  kNSRegularExpressionAnchorsMatchLines = 1 << 4,
  kNSRegularExpressionUseUnixLineSeparators = 1 << 5,
  kNSRegularExpressionUseUnicodeWordBoundaries = 1 << 6,
};

// A range of UTF-8 bytes.
struct TextRange {
  size_t location = 0;
  size_t length = 0;
  size_t end() const { return location + length; }
  bool operator==(const TextRange&) const = default;
};

class TextCheckingResult {
 public:
  // The whole match (group 0).
  TextRange range() const { return *ranges_[0]; }
  // The number of ranges: the capture groups + 1.
  size_t numberOfRanges() const { return ranges_.size(); }
  // The range of group n; nothing for a group that took no part in the match (or n out of
  // range).
  std::optional<TextRange> rangeAtIndex(size_t n) const;
  // The text of group n, or nothing as above.
  std::optional<std::string> group(size_t n) const;

 private:
  friend class NSRegularExpression;
  std::vector<std::optional<TextRange>> ranges_;
  std::vector<std::optional<std::string>> groups_;
};

class NSRegularExpression {
 public:
  // Nothing for a pattern ICU rejects.
  static std::optional<NSRegularExpression> make(std::string_view pattern, uint32_t options = 0);

  const std::string& pattern() const { return pattern_; }
  uint32_t options() const { return options_; }
  size_t numberOfCaptureGroups() const;

  std::optional<TextCheckingResult> firstMatch(std::string_view text) const;
  // Every non-overlapping match, left to right.
  std::vector<TextCheckingResult> matches(std::string_view text) const;
  size_t numberOfMatches(std::string_view text) const { return matches(text).size(); }
  // The text with every match replaced by the template expanded for it. REQUIRES: the template
  // names only groups the pattern has (otherwise std::invalid_argument).
  std::string stringByReplacingMatches(std::string_view text, std::string_view templ) const;

 private:
  NSRegularExpression(std::string pattern, uint32_t options,
                      std::shared_ptr<const icu::RegexPattern> compiled);
  static TextCheckingResult resultOf(icu::RegexMatcher& matcher, std::string_view text);

  std::string pattern_;
  uint32_t options_;
  std::shared_ptr<const icu::RegexPattern> compiled_;
};

}  // namespace platform
