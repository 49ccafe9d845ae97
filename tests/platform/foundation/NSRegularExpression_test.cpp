/*
 * Checks the regular-expression wrapper against worked cases: matches and capture groups reported
 * as byte offsets and lengths, the option flags, refusal of bad patterns, template replacement,
 * and copies that outlive the original. show renders results as text, so each case compares
 * against one string.
 */
#include "platform/foundation/NSRegularExpression.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// "[start,length:text]" for each group of each match; "-" for a group that took no part.
std::string show(const std::vector<TextCheckingResult>& results) {
  std::string out;
  for (const TextCheckingResult& r : results) {
    out += "(";
    for (size_t g = 0; g < r.numberOfRanges(); ++g) {
      if (g > 0) out += " ";
      // A group that took no part has no range and prints as a dash, as in (a)|(b) on b giving
      // (0,1:b - 0,1:b); group 0 is the whole match.
      std::optional<TextRange> range = r.rangeAtIndex(g);
      out += range ? std::to_string(range->location) + "," + std::to_string(range->length) + ":" +
                         *r.group(g)
                   : "-";
    }
    out += ")";
  }
  return out;
}

// Offsets count bytes, not characters. ñ takes two bytes, so in año the match ño starts at 1 with
// length 3 and its group o starts at 3. An empty match advances one byte, giving x* three empty
// matches on ab.
TEST(NSRegularExpression, MatchesWithGroupsAndByteOffsets) {
  struct Case {
    const char* pattern;
    uint32_t options;
    const char* text;
    const char* matches;
  } cases[] = {
      {"(\\d+)-(\\d+)", 0, "a 12-345 b 6-7", "(2,6:12-345 2,2:12 5,3:345)(11,3:6-7 11,1:6 13,1:7)"},
      {"(a)|(b)", 0, "b", "(0,1:b - 0,1:b)"},
      {"ñ(\\w+)", 0, "año ñandú", "(1,3:ño 3,1:o)(5,7:ñandú 7,5:andú)"},  // byte offsets
      {"🍲+", 0, "x🍲🍲y", "(1,8:🍲🍲)"},
      {"^\\s*([a-z]+)\\s*:\\s*(.*?)\\s*$", 0, " font : OpenSans ",
       "(0,17: font : OpenSans  1,4:font 8,8:OpenSans)"},
      {"hola", kNSRegularExpressionCaseInsensitive, "HOLA Hola", "(0,4:HOLA)(5,4:Hola)"},
      {"a.b", 0, "a\nb", ""},
      {"a.b", kNSRegularExpressionDotMatchesLineSeparators, "a\nb", "(0,3:a\nb)"},
      {"^x", 0, "x\nx", "(0,1:x)"},
      {"^x", kNSRegularExpressionAnchorsMatchLines, "x\nx", "(0,1:x)(2,1:x)"},
      {"a.b", kNSRegularExpressionIgnoreMetacharacters, "axb a.b", "(4,3:a.b)"},
      {"x*", 0, "ab", "(0,0:)(1,0:)(2,0:)"},
      {"z", 0, "", ""},
  };
  for (const Case& c : cases) {
    std::optional<NSRegularExpression> re = NSRegularExpression::make(c.pattern, c.options);
    ASSERT_TRUE(re) << c.pattern;
    EXPECT_EQ(show(re->matches(c.text)), c.matches) << c.pattern << " on " << c.text;
    std::optional<TextCheckingResult> first = re->firstMatch(c.text);
    std::vector<TextCheckingResult> all = re->matches(c.text);
    // firstMatch must agree with the front of matches, including when there are none.
    EXPECT_EQ(first.has_value(), !all.empty());
    if (first) {
      EXPECT_EQ(show({*first}), show({all.front()}));
    }
  }
}

TEST(NSRegularExpression, RejectsInvalidPatterns) {
  const char* bad[] = {"(", "[a-", "a{2,1}", "*a", "(?<name", "\\"};
  // Each bad pattern makes make return an empty optional rather than throw.
  for (const char* p : bad) EXPECT_FALSE(NSRegularExpression::make(p)) << p;
}

TEST(NSRegularExpression, ReplacesWithTemplates) {
  auto re = NSRegularExpression::make("(\\w+)@(\\w+)");
  ASSERT_TRUE(re);
  EXPECT_EQ(re->numberOfCaptureGroups(), 2u);
  // $n inserts group n and $0 the whole match, and a backslash keeps a dollar literal. Text
  // without a match comes back unchanged, and a group number beyond the two groups throws
  // std::invalid_argument.
  EXPECT_EQ(re->stringByReplacingMatches("a@b y c@d", "$2 at $1"), "b at a y d at c");
  EXPECT_EQ(re->stringByReplacingMatches("a@b", "\\$1=$0"), "$1=a@b");
  EXPECT_EQ(re->stringByReplacingMatches("nothing here", "x"), "nothing here");
  EXPECT_EQ(NSRegularExpression::make("ñ")->stringByReplacingMatches("añoñ", "n"), "anon");
  EXPECT_THROW(re->stringByReplacingMatches("a@b", "$7"), std::invalid_argument);
}

TEST(NSRegularExpression, CopiesShareTheCompiledPattern) {
  auto re = NSRegularExpression::make("b+");
  NSRegularExpression copy = *re;
  // The copy keeps working after the original is destroyed, so it cannot depend on the original
  // for the compiled pattern.
  re.reset();
  EXPECT_EQ(copy.numberOfMatches("abbcb"), 2u);
  EXPECT_EQ(copy.pattern(), "b+");
}

}  // namespace
}  // namespace platform
