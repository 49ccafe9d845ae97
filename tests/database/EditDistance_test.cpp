#include "database/EditDistance.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* a;
  const char* b;
  int distance;
};

TEST(EditDistance, SubstitutionCostsAnInsertionAndADeletion) {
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
    EXPECT_EQ(levenshteinDistance(c.b, c.a), c.distance);
  }
}

TEST(EditDistance, IllFormedTextReadsAsReplacementCharacters) {
  EXPECT_EQ(levenshteinDistance("a\xff", "a\xef\xbf\xbd"), 0);
  EXPECT_EQ(levenshteinDistance("\xc3", "x"), 2);
}

}  // namespace
