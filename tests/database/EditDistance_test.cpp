/*
 * Checks levenshteinDistance and EditDistanceFrom, an edit distance over Unicode scalar values in
 * which a substitution costs 2. It is tested against hand-worked cases and against a plain matrix
 * on random terms. Long texts are tested too, where only the first kEditDistancePrefix scalars
 * count. Ill-formed UTF-8 reads as U+FFFD.
 */
#include "database/EditDistance.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* a;
  const char* b;
  int distance;
};

TEST(EditDistance, SubstitutionCostsAnInsertionAndADeletion) {
  // Each distance equals the two lengths minus twice their longest common subsequence. For
  // example, horse and ros share "os", so 5 + 3 - 2*2 = 4.
  const Case cases[] = {
      {"horse", "ros", 4},  // 3 with unit substitutions
      {"a", "b", 2},
      {"Casa", "casa", 2},  // case matters
      {"flaw", "lawn", 2},
      {"abc", "abc", 0},
      {"abc", "", 3},
      {"", "abc", 3},
      {"", "", 0},
      {"kitten", "sitting", 5},
      {"café", "cafe", 2},  // é is one scalar value
      {"😀a", "a", 1},       // counted in scalar values, not bytes
      {"pepe", "Casa Pepe", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(levenshteinDistance(c.a, c.b), c.distance);
    // Both orders are checked, since the distance must be symmetric.
    EXPECT_EQ(levenshteinDistance(c.b, c.a), c.distance);
  }
}

TEST(EditDistance, IllFormedTextReadsAsReplacementCharacters) {
  // The lone 0xFF decodes as U+FFFD, whose UTF-8 form is the second string's tail, so the two are
  // equal. The truncated 0xC3 is likewise U+FFFD against x, which costs 2.
  EXPECT_EQ(levenshteinDistance("a\xff", "a\xef\xbf\xbd"), 0);
  EXPECT_EQ(levenshteinDistance("\xc3", "x"), 2);
}

}  // namespace

namespace {

// The textbook matrix, for comparison.
int reference(const std::u32string& a, const std::u32string& b) {
  // A full (m+1) by (n+1) table; row 0 and column 0 hold the cost of inserting or deleting
  // everything.
  std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = static_cast<int>(i);
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      // Equal scalars cost nothing; otherwise the cheapest of a deletion, an insertion or a
      // substitution at 2.
      d[i][j] = a[i - 1] == b[j - 1]
                    ? d[i - 1][j - 1]
                    : std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + 2});
    }
  }
  return d[a.size()][b.size()];
}

TEST(EditDistance, AgreesWithTheMatrixForShortAndLongTerms) {
  const char32_t alphabet[] = {U'a', U'b', U'c', U'é', U'Ω', U'😀'};
  uint32_t seed = 12345;
  auto next = [&seed] {
    // A fixed linear congruential generator, so every run draws the same terms and a failing round
    // can be replayed by its number.
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int round = 0; round < 400; ++round) {
    std::u32string a, b;
    // Some terms longer than one machine word (64) and some up to the prefix looked at.
    const size_t m = next() % (round % 10 == 0 ? kEditDistancePrefix + 1 : 20);
    const size_t n = next() % (round % 7 == 0 ? kEditDistancePrefix + 1 : 40);
    // Every third round uses only a and b, which gives many matches and long common runs.
    for (size_t i = 0; i < m; ++i) a += alphabet[next() % (round % 3 == 0 ? 2 : 6)];
    for (size_t i = 0; i < n; ++i) b += alphabet[next() % (round % 3 == 0 ? 2 : 6)];
    ASSERT_EQ(levenshteinDistance(a, b), reference(a, b)) << round;
    ASSERT_EQ(EditDistanceFrom(a).to(b), reference(a, b)) << round;
  }
}

TEST(EditDistance, LongTextsAreMeasuredByTheirPrefix) {
  // Beyond the prefix nothing counts: two texts of 100,000 characters that share their first
  // kEditDistancePrefix are at distance 0, whatever follows.
  const std::u32string head(kEditDistancePrefix - 1, U'a');
  // Within the prefix, only the last scalar differs (x against y), hence distance 2.
  const std::u32string a = head + U'x' + std::u32string(100'000, U'b');
  const std::u32string b = head + U'y' + std::u32string(100'000, U'c');
  EXPECT_EQ(levenshteinDistance(a, b), 2);
  // head is one shorter than the prefix, so a's first 300 scalars, cut to the prefix, are one
  // deletion away from it.
  EXPECT_EQ(levenshteinDistance(std::u32string_view(a).substr(0, 300), head), 1);
  EXPECT_EQ(EditDistanceFrom(a).to(a.substr(0, kEditDistancePrefix)), 0);
  // No character matches, so each of the prefix's scalars is deleted and inserted: 2 apiece.
  EXPECT_EQ(levenshteinDistance(std::string(100'000, 'a'), std::string(100'000, 'b')),
            2 * static_cast<int>(kEditDistancePrefix));
  // editDistanceScalars truncates to the prefix on its own.
  EXPECT_EQ(editDistanceScalars(std::string(100'000, 'a')).size(), kEditDistancePrefix);
}

}  // namespace
