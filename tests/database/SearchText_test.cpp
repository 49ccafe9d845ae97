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

// Repeats a text until it holds `count` copies.
std::string repeated(std::string_view text, size_t count) {
  std::string out;
  out.reserve(text.size() * count);
  for (size_t i = 0; i < count; ++i) out += text;
  return out;
}

TEST(SearchText, WordsLongerThanAnyNameAreIndexedWhole) {
  const std::string longest = repeated("ñ", kLongestSuffixedWord);        // 64 characters
  const std::string tooLong = repeated("ñ", kLongestSuffixedWord) + "a";  // 65
  struct Case {
    std::string name;
    std::string terms;
  };
  const Case cases[] = {
      // Every suffix up to the bound (sorted: the shortest first).
      {longest,
       [&] {
         std::string terms;
         for (size_t n = 1; n <= kLongestSuffixedWord; ++n) {
           terms += (n > 1 ? " " : "") + repeated("ñ", n);
         }
         return terms;
       }()},
      {tooLong, tooLong},
      // The other words of the name keep their suffixes.
      {"Casa " + tooLong, "Casa a asa sa " + tooLong},
      // 8 characters of 39 bytes each: past the bound in bytes.
      {repeated("e" + repeated("\u0301", 19), 8), repeated("e" + repeated("\u0301", 19), 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 40));
    EXPECT_EQ(suffixTerms(c.name), c.terms);
  }
}

TEST(SearchText, TheIndexTextIsLinearInTheName) {
  // One word of 100,000 characters is itself; words at the bound give at most their suffixes.
  const std::string word = repeated("PeñóndelaAbuela", 100'000 / 15);
  EXPECT_EQ(suffixTerms(word), word);
  EXPECT_EQ(indexText(word, "Calle 23"), word + " Calle 23");
  // Distinct words at the bound: the suffixes of the first kMostSuffixedWords, then the rest
  // whole.
  std::string words;
  for (int i = 0; words.size() < 100'000; ++i) {
    std::string w = std::to_string(i);
    words += w + repeated("x", kLongestSuffixedWord - w.size()) + " ";
  }
  EXPECT_LE(suffixTerms(words).size(),
            words.size() + kMostSuffixedWords * kLongestSuffixedWord * kLongestSuffixedWord);
}

TEST(SearchText, TheWordsOfANameLongerThanAnyAreKeptWholeAfterTheFirst) {
  // Real names have a handful of words: every word keeps its suffixes.
  EXPECT_EQ(suffixTerms("La Casa de Pepe"), "Casa La Pepe a asa de e epe pe sa");
  // Past kMostSuffixedWords words, a word is found by its beginning only.
  std::string name;
  for (size_t i = 0; i < kMostSuffixedWords; ++i) name += "ab ";
  EXPECT_EQ(suffixTerms(name + "cd ef"), "ab b cd ef");
  EXPECT_EQ(suffixTerms("cd " + name + "ef"), "ab b cd d ef");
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
  EXPECT_EQ(codePoints("aéb", 2), std::u32string(U"aé"));
}

TEST(SearchText, ContainsFindsARunOfBytes) {
  const std::string text = std::string(200'000, 'a') + "b";
  EXPECT_TRUE(contains(text, std::string(100'000, 'a') + "b"));
  EXPECT_FALSE(contains(text, std::string(100'000, 'a') + "c"));
  EXPECT_TRUE(contains("casa pepe", "sa pe"));
  EXPECT_TRUE(contains("casa", ""));
  EXPECT_FALSE(contains("", "a"));
}

}  // namespace
