#include "database/SearchText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "guide/GuideBuilder.h"
#include "support/BuildPaths.h"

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
  // Words past the bound, each kept whole, make the name long enough for its budget to hold
  // every suffix of `longest` (4,224 bytes of them, with their spaces).
  const std::string past = repeated("x", kLongestSuffixedWord + 1);
  const std::string filler = repeated(" " + past, 16);
  ASSERT_GE(suffixBudget(longest.size() + filler.size()), 4224u);
  struct Case {
    std::string name;
    std::string terms;
  };
  const Case cases[] = {
      // Every suffix up to the bound (sorted: the shortest first).
      {longest + filler,
       [&] {
         std::string terms = past;
         for (size_t n = 1; n <= kLongestSuffixedWord; ++n) terms += " " + repeated("ñ", n);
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

// Words drawn apart from `letters` (each a UTF-8 character), `count` words of `length` letters,
// the same for the same seed.
std::string drawnWords(const std::vector<std::string>& letters, size_t count, size_t length,
                       uint64_t seed) {
  std::string out;
  for (size_t w = 0; w < count; ++w) {
    if (w > 0) out += ' ';
    for (size_t i = 0; i < length; ++i) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      out += letters[(seed >> 33) % letters.size()];
    }
  }
  return out;
}

const std::vector<std::string> kLatin = {"a", "b", "c", "d", "e", "f", "g", "h", "i",
                                         "j", "k", "l", "m", "n", "o", "p", "q", "r",
                                         "s", "t", "u", "v", "w", "x", "y", "z"};
const std::vector<std::string> kAccented = {"á", "é", "í", "ó", "ú", "ñ", "ü", "ç", "ø", "å"};

// A name's suffixes take at most a small multiple of the name's own bytes, whatever its words:
// 32 words of 64 letters drawn apart gave 33 times the name.
TEST(SearchText, TheSuffixesOfANameStayWithinASmallMultipleOfIt) {
  struct Case {
    const char* what;
    std::string name;
  };
  const Case cases[] = {
      {"32 words of 64 letters", drawnWords(kLatin, 32, 64, 1)},
      {"32 words of 64 accented letters", drawnWords(kAccented, 32, 64, 2)},
      {"32 words of 40 letters", drawnWords(kLatin, 32, 40, 3)},
      {"8 words of 64 letters", drawnWords(kLatin, 8, 64, 4)},
      {"one word of 64 letters", drawnWords(kLatin, 1, 64, 5)},
      {"one word of 30 letters", drawnWords(kLatin, 1, 30, 6)},
      {"200 words of 64 letters", drawnWords(kLatin, 200, 64, 7)},
      {"32 words of 64 letters and hyphens",
       [] {
         std::string name = drawnWords(kLatin, 32, 64, 8);
         for (size_t i = 1; i < name.size(); i += 2) {
           if (name[i] != ' ' && name[i - 1] != ' ') name[i] = '-';
         }
         return name;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string terms = suffixTerms(c.name);
    EXPECT_LE(terms.size(), c.name.size() + suffixBudget(c.name.size()));
    EXPECT_LE(terms.size(), (1 + kSuffixBytesPerNameByte) * c.name.size() + kLeastSuffixBytes);
    // Every word is found by its beginning still.
    for (std::string_view word : splitWords(c.name)) {
      EXPECT_TRUE(contains(" " + terms + " ", " " + std::string(word) + " ")) << word;
    }
  }
  // The budget goes to the words in their order: the first words of the long name keep their
  // inner parts, the last are found by their beginnings only.
  const std::string name = drawnWords(kLatin, 32, 64, 1);
  const std::vector<std::string_view> words = splitWords(name);
  const std::string terms = " " + suffixTerms(name) + " ";
  EXPECT_TRUE(contains(terms, " " + std::string(words.front().substr(10)) + " "));
  EXPECT_FALSE(contains(terms, " " + std::string(words.back().substr(10)) + " "));
}

// Every suffix of every word of a name, at code point boundaries, sorted and joined: the index
// text of a name as it was before any bound (for names without combining marks).
std::string everySuffix(std::string_view name) {
  std::vector<std::string_view> terms;
  for (std::string_view word : splitWords(name)) {
    for (size_t i = 0; i < word.size(); ++i) {
      if ((static_cast<unsigned char>(word[i]) & 0xC0) != 0x80) terms.push_back(word.substr(i));
    }
  }
  std::sort(terms.begin(), terms.end());
  terms.erase(std::unique(terms.begin(), terms.end()), terms.end());
  std::string out;
  for (std::string_view term : terms) out += (out.empty() ? "" : " ") + std::string(term);
  return out;
}

// Real names stay far within the budget: each indexes every suffix of every word, as before.
TEST(SearchText, OrdinaryNamesKeepEverySuffixOfEveryWord) {
  const char* names[] = {
      "Casa Pepe",
      "La Bodeguita del Medio",
      "Restaurante",
      "Paladar Doña Eutimia",
      "Bar-Restaurante-Cafetería El Rincón Criollo",
      "Internacionalización",
      "Restaurante Internacional La Terraza de Cojímar 1900",
      "O'Reilly 304",
      "Café Taberna Benny Moré (Plaza Vieja)",
      "Supercalifragilisticoespialidoso",  // one word of 32 letters
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(suffixTerms(name), everySuffix(name));
  }
  // The places of the synthetic guides the tools make, and of the sample guide (read from its
  // description: the guide itself would make its pictures).
  guide::SyntheticOptions options;
  options.places = 300;
  std::vector<std::string> placeNames;
  for (const guide::Restaurant& place : guide::syntheticDescription(options).restaurants)
    placeNames.push_back(place.name.value_or(""));
  std::ifstream sample(test::sourceDir() + "/resources/sample-guide.json");
  const nlohmann::json description = nlohmann::json::parse(sample);
  for (const nlohmann::json& place : description.at("restaurants"))
    placeNames.push_back(place.at("name").get<std::string>());
  ASSERT_GT(placeNames.size(), 300u);
  for (const std::string& name : placeNames) {
    SCOPED_TRACE(name);
    EXPECT_EQ(suffixTerms(name), everySuffix(name));
  }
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
