// The oracle's walks (Walk.h) for a fixed set of seeds, and every seed that ever found a fault:
// each answer of a seeded random walk over the app is compared with the screen once everything
// has settled. A script walks on the manual clock in every build; a typed walk (the real clock)
// only in the plain build, as under the sanitizers the app is several times slower than any
// phone (tests/README.md). `make seeds-walks SEEDS=N FIRST=S` walks any number of seeds.
#include <gtest/gtest.h>

#include <string>

#include "walks/Walk.h"

namespace {

struct SeedCase {
  uint64_t seed;
  walk::Way way;
  // Why the seed is skipped for now ("" when it runs): a fault another change mends.
  const char* skipped = "";
};

// CI's fixed set first (about a minute of two cores in each build), then every seed that ever
// failed, with what it found.
const SeedCase kSeedCases[] = {
    {1, walk::Way::script},
    {2, walk::Way::script},
    {3, walk::Way::script},
    {4, walk::Way::script},
    {5, walk::Way::script},
    {6, walk::Way::script},
    {7, walk::Way::script},
    {8, walk::Way::script},
    {1, walk::Way::typed},
    {2, walk::Way::typed},
    // Seeds that failed. 8 and 148: the first `tap [search]` on the sample guide named the list
    // as still coming over the rows it had, before their spinner showed (the rows the search
    // brings are the same: the oracle now fails such an answer only over an earlier screen).
    {8, walk::Way::typed},
    {148, walk::Way::typed},
    // `tap Download the guide` on the walkthrough (and `screen` right after it, seed 110)
    // waited for the bar's first one-second animation and answered with the bar at 100% while
    // the settled screen says the guide is ready. The answer now comes at once with the
    // download under way (the page's state is the transfer's, which goes on after it).
    {40, walk::Way::typed},
    {80, walk::Way::typed},
    {110, walk::Way::typed},
    {145, walk::Way::typed},
    {155, walk::Way::typed},
};

std::string seedName(const testing::TestParamInfo<SeedCase>& info) {
  return std::string(info.param.way == walk::Way::script ? "Script" : "Typed") +
         std::to_string(info.param.seed);
}

class WalkSeedTest : public testing::TestWithParam<SeedCase> {};

TEST_P(WalkSeedTest, EveryAnswerShowsWhatTheCommandDid) {
  const SeedCase& c = GetParam();
  if (*c.skipped) GTEST_SKIP() << c.skipped;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  if (c.way == walk::Way::typed) GTEST_SKIP() << "typed walks run in the plain build only";
#endif
  const walk::WalkResult result = walk::runWalk(walk::planOf(c.seed, c.way));
  EXPECT_TRUE(result.passed()) << result.report();
}

INSTANTIATE_TEST_SUITE_P(Seeds, WalkSeedTest, testing::ValuesIn(kSeedCases), seedName);

}  // namespace
