#include "platform/device/TextMatch.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <optional>

namespace platform {
namespace {

// The folding of ICU: the canonical decomposition without its non-spacing marks, then full case
// folding.
void foldWithICU(std::string_view text, std::string& out) {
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
  bare.toUTF8String(out);
}

// The Latin letters of two UTF-8 bytes (U+0080 to U+024F), each folded alone. A text whose
// characters are all ASCII or such letters folds character by character to what ICU makes of the
// whole: each is a starter whose decomposition starts with one, so no reordering of marks crosses
// from one character to the next, and dropping marks and case folding look at one character at a
// time. (A letter that were not such a starter would be left to ICU.)
constexpr char32_t kLatinFirst = 0x80;
constexpr char32_t kLatinEnd = 0x250;

struct LatinFolds {
  std::array<std::optional<std::string>, kLatinEnd - kLatinFirst> folds;
  LatinFolds() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    for (char32_t c = kLatinFirst; c < kLatinEnd; ++c) {
      if (U_FAILURE(status) || u_getCombiningClass(UChar32(c)) != 0) continue;
      icu::UnicodeString decomposition;
      if (nfd->getDecomposition(UChar32(c), decomposition) &&
          u_getCombiningClass(decomposition.char32At(0)) != 0) {
        continue;
      }
      const icu::UnicodeString alone{UChar32(c)};
      std::string utf8;
      alone.toUTF8String(utf8);
      std::string folded;
      foldWithICU(utf8, folded);
      folds[c - kLatinFirst] = std::move(folded);
    }
  }
};

// The text folded a character at a time, or false (with `out` unfinished) when it holds anything
// but ASCII and the Latin letters above (other scripts, longer sequences, broken UTF-8).
bool foldLatin(std::string_view text, std::string& out) {
  static const LatinFolds latin;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      out += byte >= 'A' && byte <= 'Z' ? char(byte - 'A' + 'a') : char(byte);
      continue;
    }
    if ((byte & 0xE0) != 0xC0 || i + 1 >= text.size()) return false;
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if ((next & 0xC0) != 0x80) return false;
    const char32_t c = char32_t(byte & 0x1F) << 6 | char32_t(next & 0x3F);
    if (c < kLatinFirst || c >= kLatinEnd || !latin.folds[c - kLatinFirst]) return false;
    out += *latin.folds[c - kLatinFirst];
    ++i;
  }
  return true;
}

}  // namespace

void foldForMatching(std::string_view text, std::string& out) {
  out.clear();
  if (foldLatin(text, out)) return;
  out.clear();
  foldWithICU(text, out);
}

std::string foldedForMatching(std::string_view text) {
  std::string out;
  foldForMatching(text, out);
  return out;
}

TextMatcher::TextMatcher(std::string wanted)
    : wanted_(std::move(wanted)), folded_(foldedForMatching(wanted_)) {}

bool TextMatcher::matches(std::string_view shown, MatchStage stage) const {
  switch (stage) {
    case MatchStage::exact:
      return shown == wanted_;
    case MatchStage::containing:
      return shown.find(wanted_) != std::string_view::npos;
    case MatchStage::foldedExact:
    case MatchStage::foldedContaining:
      return matchesFolded(foldedForMatching(shown), stage);
  }
  return false;
}

bool TextMatcher::matchesFolded(std::string_view foldedShown, MatchStage stage) const {
  if (stage == MatchStage::foldedExact) return foldedShown == folded_;
  return stage == MatchStage::foldedContaining &&
         foldedShown.find(folded_) != std::string_view::npos;
}

}  // namespace platform
