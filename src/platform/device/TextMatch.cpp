#include "platform/device/TextMatch.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace platform {

std::string foldedForMatching(std::string_view text) {
  const icu::UnicodeString source =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(source, status) : source;
  if (U_FAILURE(status)) decomposed = source;  // ICU's data is part of the platform
  icu::UnicodeString bare;
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
    i += U16_LENGTH(c);
  }
  bare.foldCase();
  std::string out;
  bare.toUTF8String(out);
  return out;
}

TextMatcher::TextMatcher(std::string wanted)
    : wanted_(std::move(wanted)), folded_(foldedForMatching(wanted_)) {}

bool TextMatcher::matches(const std::string& shown, MatchStage stage) const {
  switch (stage) {
    case MatchStage::exact:
      return shown == wanted_;
    case MatchStage::containing:
      return shown.find(wanted_) != std::string::npos;
    case MatchStage::foldedExact:
      return foldedForMatching(shown) == folded_;
    case MatchStage::foldedContaining:
      return foldedForMatching(shown).find(folded_) != std::string::npos;
  }
  return false;
}

}  // namespace platform
