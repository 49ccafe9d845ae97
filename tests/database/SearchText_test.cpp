#include "database/SearchText.h"

#include <gtest/gtest.h>

namespace {

using namespace search_text;

TEST(SearchText, SuffixTermsOfEveryNameWord) {
  struct Case {
    const char* name;
    const char* terms;
  };
  const Case cases[] = {
      {"Casa Pepe", "Casa Pepe a asa e epe pe sa"},
      {"", ""},
      {"   \n\t ", ""},
      {"aa", "a aa"},             // duplicates collapse
      {"Doña", "Doña a oña ña"},  // ñ is one character
      {"Cafe\u0301",
       "Cafe\u0301 afe\u0301 e\u0301 fe\u0301"},  // e + combining accent stay together
      {"  Tab\tLine\nEnd  ", "End Line Tab ab b d e ine nd ne"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(suffixTerms(c.name), c.terms);
  }
}

TEST(SearchText, IndexTextIsTermsSpaceAddress) {
  EXPECT_EQ(indexText("Ab", "Calle 23"), "Ab b Calle 23");
  EXPECT_EQ(indexText(" ", "Calle 23"), " Calle 23");
  EXPECT_EQ(indexText("Ab", ""), "Ab b ");
}

TEST(SearchText, MatchExpressionKeepsOnlyPlainWords) {
  struct Case {
    const char* typed;
    const char* expression;
  };
  const Case cases[] = {
      {"pe", "\"pe*\""},
      {"  casa   pe \n", "\"casa*\" \"pe*\""},
      {"", ""},
      {" \t ", ""},
      {"\"casa", "\"casa*\""},
      {"-casa", "\"casa*\""},
      {"casa -pepe", "\"casa*\" \"pepe*\""},
      {"(casa) OR pepe", "\"casa*\" \"OR*\" \"pepe*\""},
      {"NEAR/2 casa", "\"NEAR*\" \"2*\" \"casa*\""},
      {"\"*", ""},
      {"café", "\"café*\""},
      {"O'Reilly", "\"O*\" \"Reilly*\""},
      {"a:b", "\"a*\" \"b*\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(matchExpression(c.typed), c.expression);
  }
}

TEST(SearchText, InitialIsTheFirstCharacterUpperCased) {
  struct Case {
    const char* text;
    const char* initial;
  };
  const Case cases[] = {
      {"alba", "A"}, {"Alba", "A"}, {"ñame", "Ñ"}, {"ßtraße", "SS"},  // full mapping
      {"ijs", "I"},  {"1900", "1"}, {"", ""},      {"e\u0301lan", "E\u0301"},
      {"élan", "É"}, {"😀x", "😀"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(initialOf(c.text), c.initial);
  }
}

TEST(SearchText, TrimAndCaseMapping) {
  EXPECT_EQ(trim("  \n12:00 - 23:00\t\n"), "12:00 - 23:00");
  EXPECT_EQ(trim("\u00a0x\u2003"), "x");  // no-break and em spaces are white space
  EXPECT_EQ(trim(" \n "), "");
  EXPECT_EQ(lowercased("CASA ÁNGEL İ"), "casa ángel i\u0307");  // root locale, full mapping
  EXPECT_EQ(uppercased("straße"), "STRASSE");
}

TEST(SearchText, CodePointsReplaceIllFormedInput) {
  EXPECT_EQ(codePoints("aé"), std::u32string(U"aé"));
  EXPECT_EQ(codePoints("a\xff"), std::u32string(U"a\uFFFD"));
}

}  // namespace
