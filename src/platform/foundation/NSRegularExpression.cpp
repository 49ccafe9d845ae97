/*
 * Compiles patterns with ICU and runs them over UTF-8 text. make() maps the option bits to ICU
 * flags and compiles once, and the compiled pattern is shared by every copy of the expression.
 * Each query builds a fresh matcher from it, so the object itself holds no matcher state.
 * matches() and firstMatch() drive eachMatch, which walks find() over a UTF-8 UText so that ICU's
 * native indices are byte offsets. resultOf turns the matcher's current match into byte ranges and
 * group texts, while replacement converts to a UnicodeString and lets ICU's replaceAll expand the
 * template.
 */
#include "platform/foundation/NSRegularExpression.h"

#include <unicode/regex.h>
#include <unicode/utext.h>

#include <stdexcept>

namespace platform {
namespace {

// Each option bit is translated on its own, and bits with no mapping are dropped; for example
// CaseInsensitive|AnchorsMatchLines (0x11) gives UREGEX_CASE_INSENSITIVE|UREGEX_MULTILINE.
uint32_t icuFlags(uint32_t options) {
  uint32_t flags = 0;
  if (options & kNSRegularExpressionCaseInsensitive) flags |= UREGEX_CASE_INSENSITIVE;
  if (options & kNSRegularExpressionAllowCommentsAndWhitespace) flags |= UREGEX_COMMENTS;
  if (options & kNSRegularExpressionIgnoreMetacharacters) flags |= UREGEX_LITERAL;
  if (options & kNSRegularExpressionDotMatchesLineSeparators) flags |= UREGEX_DOTALL;
  if (options & kNSRegularExpressionAnchorsMatchLines) flags |= UREGEX_MULTILINE;
  if (options & kNSRegularExpressionUseUnixLineSeparators) flags |= UREGEX_UNIX_LINES;
  if (options & kNSRegularExpressionUseUnicodeWordBoundaries) flags |= UREGEX_UWORD;
  return flags;
}

// Deleter that closes a UText with utext_close when its owning pointer goes away, including when a
// later step throws.
struct UTextCloser {
  void operator()(UText* t) const { utext_close(t); }
};
using UTextPtr = std::unique_ptr<UText, UTextCloser>;

// The UText reads the caller's bytes in place rather than copying them, so `text` must outlive the
// returned pointer. Native indices of a UTF-8 UText are byte offsets, and that is why match
// offsets come out as byte offsets.
UTextPtr openUtf8(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  UText* t = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  if (U_FAILURE(status)) throw std::runtime_error("utext_openUTF8 failed");
  return UTextPtr(t);
}

// Runs `onMatch` for each match of `pattern` in `text`.
template <typename Fn>
void eachMatch(const icu::RegexPattern& pattern, std::string_view text, Fn onMatch) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(status));
  if (U_FAILURE(status)) throw std::runtime_error("RegexPattern::matcher failed");
  UTextPtr input = openUtf8(text);
  // Resetting with a UText makes the matcher read the UTF-8 bytes directly; `input` stays alive
  // for the whole loop because it lives in this scope.
  matcher->reset(input.get());
  // The loop stops at the first failed or unsuccessful find. A callback returning false ends it
  // early, and firstMatch uses that to take a single match.
  while (matcher->find(status) && U_SUCCESS(status)) {
    if (!onMatch(*matcher)) break;
  }
}

}  // namespace

// Slots are filled for groups 0..groupCount, so an index past the end gives nothing rather than
// throwing, the same as a group that took no part in the match.
std::optional<TextRange> TextCheckingResult::rangeAtIndex(size_t n) const {
  return n < ranges_.size() ? ranges_[n] : std::nullopt;
}

std::optional<std::string> TextCheckingResult::group(size_t n) const {
  return n < groups_.size() ? groups_[n] : std::nullopt;
}

NSRegularExpression::NSRegularExpression(std::string pattern, uint32_t options,
                                         std::shared_ptr<const icu::RegexPattern> compiled)
    : pattern_(std::move(pattern)), options_(options), compiled_(std::move(compiled)) {}

std::optional<NSRegularExpression> NSRegularExpression::make(std::string_view pattern,
                                                             uint32_t options) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError{};
  std::unique_ptr<icu::RegexPattern> compiled(
      icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(icu::StringPiece(
                                     pattern.data(), static_cast<int32_t>(pattern.size()))),
                                 icuFlags(options), parseError, status));
  // A compile error comes back as a failing status and is turned into an empty optional, not an
  // exception.
  if (U_FAILURE(status) || !compiled) return std::nullopt;
  // The unique_ptr converts into the shared_ptr member, so copies of the expression share one
  // compiled pattern.
  return NSRegularExpression(std::string(pattern), options, std::move(compiled));
}

// ICU only reports groupCount through a matcher, so one is built just to ask; if ICU cannot create
// it, the answer is 0.
size_t NSRegularExpression::numberOfCaptureGroups() const {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(compiled_->matcher(status));
  return U_SUCCESS(status) ? static_cast<size_t>(matcher->groupCount()) : 0;
}

// Fills one slot for every group 0..groupCount, so result indices line up with group numbers. A
// group that took no part reports start -1 and gets an empty slot in both vectors. For example,
// "(a)|(b)" on "b" gives ranges [{0,1}, nothing, {0,1}].
TextCheckingResult NSRegularExpression::resultOf(icu::RegexMatcher& m, std::string_view text) {
  TextCheckingResult result;
  for (int32_t g = 0; g <= m.groupCount(); ++g) {
    UErrorCode status = U_ZERO_ERROR;
    int64_t start = m.start64(g, status);
    int64_t end = m.end64(g, status);
    if (U_FAILURE(status) || start < 0 || end < start) {
      result.ranges_.push_back(std::nullopt);
      result.groups_.push_back(std::nullopt);
      continue;
    }
    // Because the input is a UTF-8 UText, start and end are byte offsets and substr cuts the
    // group's exact bytes; "é1" matched by \d gives the range {2,1}.
    TextRange range{static_cast<size_t>(start), static_cast<size_t>(end - start)};
    result.ranges_.push_back(range);
    result.groups_.push_back(std::string(text.substr(range.location, range.length)));
  }
  return result;
}

std::vector<TextCheckingResult> NSRegularExpression::matches(std::string_view text) const {
  std::vector<TextCheckingResult> out;
  // ICU's find resumes after the previous match, and that is what makes the collected results
  // non-overlapping.
  eachMatch(*compiled_, text, [&](icu::RegexMatcher& m) {
    out.push_back(resultOf(m, text));
    return true;
  });
  return out;
}

std::optional<TextCheckingResult> NSRegularExpression::firstMatch(std::string_view text) const {
  std::optional<TextCheckingResult> first;
  // Returning false stops after the first match; when there is none, `first` stays empty.
  eachMatch(*compiled_, text, [&](icu::RegexMatcher& m) {
    first = resultOf(m, text);
    return false;
  });
  return first;
}

std::string NSRegularExpression::stringByReplacingMatches(std::string_view text,
                                                          std::string_view templ) const {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(compiled_->matcher(status));
  if (U_FAILURE(status)) throw std::runtime_error("RegexPattern::matcher failed");
  // Unlike the match functions, replacement works on a UTF-16 copy of the text. The result is
  // converted back to UTF-8, so no UTF-16 offsets reach the caller.
  icu::UnicodeString input = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  matcher->reset(input);
  icu::UnicodeString replaced =
      matcher->replaceAll(icu::UnicodeString::fromUTF8(
                              icu::StringPiece(templ.data(), static_cast<int32_t>(templ.size()))),
                          status);
  // Any failure status from replaceAll, such as a template naming a group the pattern lacks,
  // surfaces as invalid_argument carrying the template.
  if (U_FAILURE(status)) {
    throw std::invalid_argument("NSRegularExpression: bad replacement template " +
                                std::string(templ));
  }
  std::string out;
  replaced.toUTF8String(out);
  return out;
}

}  // namespace platform
