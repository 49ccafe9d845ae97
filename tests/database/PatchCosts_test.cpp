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
  EXPECT_EQ(branchingRuns("*x?*y*", '*', '?'), 2);
}

TEST(PatchCostsTest, WorkIsTheWorstCaseAndNeverWraps) {
  EXPECT_EQ(scanWork(999, 1), 2000u);
  EXPECT_EQ(wildcardWork("Casa%", 1'000'000, '%', '_'), 6u);
  EXPECT_EQ(wildcardWork("%pizza%", 9'999, '%', '_'), 80'000u);
  EXPECT_EQ(wildcardWork("%a%b", 99, '%', '_'), 100u * 100u * 5u);
  constexpr uint64_t kMost = std::numeric_limits<uint64_t>::max();
  std::string alternating;
  for (int i = 0; i < 100; ++i) alternating += "%x";
  EXPECT_EQ(wildcardWork(alternating, 1'000'000, '%', '_'), kMost);
  EXPECT_EQ(scanWork(std::numeric_limits<size_t>::max() - 1, 2), kMost);
  EXPECT_EQ(product(kMost, 0), 0u);
}

}  // namespace
