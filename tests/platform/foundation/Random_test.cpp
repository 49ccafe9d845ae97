/*
 * Checks platform::arc4random_uniform on its real source, and with a source set through
 * setRandomSource that gets each requested bound and supplies the result until resetForTests
 * brings the real source back.
 */
#include "platform/foundation/Random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/foundation/TestHooks.h"

namespace platform {
namespace {

TEST(Random, TheRealSourceStaysBelowTheBound) {
  EXPECT_EQ(platform::arc4random_uniform(0), 0u);
  EXPECT_EQ(platform::arc4random_uniform(1), 0u);
  std::set<uint32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    uint32_t v = platform::arc4random_uniform(5);
    ASSERT_LT(v, 5u);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 5u);
}

TEST(Random, AnInjectedSourceScriptsTheDrawsUntilTheReset) {
  std::vector<uint32_t> bounds;
  setRandomSource([&](uint32_t upper) {
    bounds.push_back(upper);
    // Returning upper - 1 makes each result show its bound: a bound of 2 gives 1 and 10 gives 9.
    return upper - 1;
  });
  EXPECT_EQ(platform::arc4random_uniform(2), 1u);
  EXPECT_EQ(platform::arc4random_uniform(10), 9u);
  EXPECT_EQ(bounds, (std::vector<uint32_t>{2, 10}));
  resetForTests();
  EXPECT_LT(platform::arc4random_uniform(3), 3u);
  // The list still holding two bounds shows the draw for 3 did not reach the injected source.
  EXPECT_EQ(bounds.size(), 2u);
}

}  // namespace
}  // namespace platform
