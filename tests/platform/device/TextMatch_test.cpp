#include "platform/device/TextMatch.h"

#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <random>

namespace platform {
namespace {

// The folding as ICU makes it of a whole text: the canonical decomposition, its non-spacing marks
// dropped, full case folding.
std::string foldedByICU(const std::string& text) {
  const icu::UnicodeString source = icu::UnicodeString::fromUTF8(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString decomposed =
      icu::Normalizer2::getNFDInstance(status)->normalize(source, status);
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

std::string utf8(UChar32 c) {
  std::string out;
  icu::UnicodeString(c).toUTF8String(out);
  return out;
}

TEST(TextMatchTest, EachStageFindsWhatTheLastOneMissed) {
  // wanted, shown, then whether it matches exactly, containing, folded, folded containing
  const struct {
    const char* wanted;
    const char* shown;
    bool stages[4];
  } cases[] = {
      {"Places", "Places", {true, true, true, true}},
      {"Plac", "Places", {false, true, false, true}},
      {"places", "Places", {false, false, true, true}},
      {"Cafe Obispo", "Café Obispo 52", {false, false, false, true}},
      {"cafe obispo 52", "Café Obispo 52", {false, false, true, true}},
      {"Starters", "STARTERS", {false, false, true, true}},
      {"ÁVILA", "avila", {false, false, true, true}},
      {"strasse", "Straße", {false, false, true, true}},  // full case folding
      {"nº", "Calle Línea nº 636", {false, true, false, true}},
      {"[menu]", "[menu]", {true, true, true, true}},
      {"Casa", "Cosa", {false, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.wanted) + " / " + c.shown);
    const TextMatcher matcher(c.wanted);
    for (size_t i = 0; i < kMatchStages.size(); ++i)
      EXPECT_EQ(matcher.matches(c.shown, kMatchStages[i]), c.stages[i]) << "stage " << i;
  }
  EXPECT_EQ(foldedForMatching("Bodegón ÑOÑO"), "bodegon nono");
}

TEST(TextMatchTest, TextsAreSetAsideAsICUSetsAsideTheWholeText) {
  // Every character up to U+02FF alone and between others (the Latin letters are set aside a
  // character at a time, the rest by ICU), then texts drawn from Latin letters, combining marks
  // (U+0300-U+036F), Greek, ASCII and broken UTF-8.
  std::vector<std::string> texts;
  for (UChar32 c = 0x20; c < 0x300; ++c) {
    texts.push_back(utf8(c));
    texts.push_back("Ab" + utf8(c) + "Z" + utf8(c));
  }
  std::mt19937_64 draw(3);
  const UChar32 ranges[][2] = {{0x41, 0x7A}, {0xC0, 0x24F}, {0x300, 0x36F}, {0x391, 0x3C9}};
  for (int t = 0; t < 5000; ++t) {
    std::string text;
    for (size_t n = draw() % 12; n > 0; --n) {
      const auto& range = ranges[draw() % 4];
      text += utf8(range[0] + UChar32(draw() % uint64_t(range[1] - range[0] + 1)));
    }
    texts.push_back(text);
  }
  texts.insert(texts.end(), {"\xC3", "caf\xC3", "\xC3(",
                             "\x80"
                             "abc",
                             "a\xE2\x82\xAC", "ǅemal", "İstanbul", "ŉ", "ǰ", "ß", "ﬁ"});
  std::string into = "left over";
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(foldedForMatching(text), foldedByICU(text));
    foldForMatching(text, into);
    EXPECT_EQ(into, foldedByICU(text));
  }
}

}  // namespace
}  // namespace platform
