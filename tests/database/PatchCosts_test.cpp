/*
 * Checks the estimates that bound a patch statement before it runs. It counts the wildcard runs
 * after which a LIKE or GLOB match has to branch, and the worst-case work of a scan or a pattern
 * match, which stays at the uint64_t maximum instead of wrapping. It also counts a statement's
 * terms, stopping once the count passes a cap.
 */
#include "database/PatchCosts.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace patch_costs;

TEST(PatchCostsTest, WildcardRunsThatMorePatternFollowsBranch) {
  const struct {
    const char* pattern;
    int runs;
  } cases[] = {
      {"", 0},         {"abc", 0},  {"abc%", 0},  {"%", 0},     {"%%_%", 0},
      {"_a_", 0},      {"%abc", 1}, {"%abc%", 1}, {"a%b%c", 2}, {"%_%x", 1},
      {"%x%x%x%y", 4}, {"__x%", 0}, {"%x_y", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(branchingRuns(c.pattern, '%', '_'), c.runs) << c.pattern;
  }
  // The wildcard and single-character signs are arguments, so GLOB's * and ? are counted the same
  // way: "*x?*y*" has two branching runs.
  EXPECT_EQ(branchingRuns("*x?*y*", '*', '?'), 2);
}

TEST(PatchCostsTest, WorkIsTheWorstCaseAndNeverWraps) {
  EXPECT_EQ(scanWork(999, 1), 2000u);
  EXPECT_EQ(wildcardWork("Casa%", 1'000'000, '%', '_'), 6u);
  EXPECT_EQ(wildcardWork("%pizza%", 9'999, '%', '_'), 80'000u);
  // The expected values fit (text length + 1) raised to the number of branching runs, times
  // (pattern length + 1): here "%a%b" has two runs, so 100 × 100 × 5.
  EXPECT_EQ(wildcardWork("%a%b", 99, '%', '_'), 100u * 100u * 5u);
  constexpr uint64_t kMost = std::numeric_limits<uint64_t>::max();
  std::string alternating;
  for (int i = 0; i < 100; ++i) alternating += "%x";
  EXPECT_EQ(wildcardWork(alternating, 1'000'000, '%', '_'), kMost);
  EXPECT_EQ(scanWork(std::numeric_limits<size_t>::max() - 1, 2), kMost);
  EXPECT_EQ(product(kMost, 0), 0u);
}

// Terms are counted up to the end of the statement, a literal of any length being one.
TEST(PatchCostsTest, AStatementsTermsAreItsWordsLiteralsAndSigns) {
  using namespace std::string_literals;
  const struct {
    std::string text;
    int64_t terms;
  } cases[] = {
      {"", 0},
      {"  \n\t", 0},
      {"UPDATE restaurants SET phone = '1' WHERE id = 100", 10},
      {"UPDATE t SET a = '" + std::string(100'000, 'x') + "'", 6},
      {"UPDATE t SET a = 'it''s', b = \"a \"\" b\", [c d] = `e`", 14},
      {"DELETE FROM t; DELETE FROM u", 3},
      {"DELETE FROM t WHERE a = ';' -- ; a comment\n AND b = 1 /* ; */ ; DELETE", 11},
      {"DELETE FROM t WHERE a = x'00ff' AND b >= 1.5", 15},
      {"DELETE FROM t\0 WHERE a = 1"s, 3},
      {"UPDATE t SET a = 'never closed; DELETE FROM t", 6},
      {"DELETE FROM t /* never closed; DELETE FROM t", 3},
  };
  for (const auto& c : cases) EXPECT_EQ(statementTerms(c.text, 1000), c.terms) << c.text;
  // A CASE of 300,000 branches: counting stops past the most asked for.
  std::string longCase = "UPDATE t SET phone = CASE id";
  for (int i = 0; i < 300'000; ++i)
    longCase += " WHEN " + std::to_string(i) + " THEN '" + std::to_string(i) + "'";
  EXPECT_EQ(statementTerms(longCase, 20'000), 20'001);
  // "UPDATE t SET phone = CASE id" is 7 terms, and each branch adds four: WHEN, its number, THEN
  // and its literal.
  EXPECT_EQ(statementTerms(longCase, 10'000'000), 7 + 4 * 300'000);
}

}  // namespace
