/*
 * Tests three core helpers. shuffle is checked both against a scripted random source and against
 * the real one. excludeFromBackup is tried on an existing and a missing file, together with its
 * log line. localizedString falls back to the key itself for an unknown key, an unknown language
 * or a path-like language.
 */
#include "core/Helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/foundation/Log.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/Random.h"
#include "support/TempDir.h"

namespace {

// Scripts the random source: answers the given draws in order and records every bound asked.
struct ScriptedRandom {
  // Draws to hand out, taken from the front; once they are used up, every draw answers 0.
  std::vector<uint32_t> answers;
  std::vector<uint32_t> bounds;

  void install() {
    // The lambda captures this, so the ScriptedRandom must outlive any shuffle that draws from it.
    platform::setRandomSource([this](uint32_t bound) {
      bounds.push_back(bound);
      uint32_t answer = answers.empty() ? 0 : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      return answer;
    });
  }
};

TEST(Shuffle, DrawsOneBoundPerPositionAndSwapsForward) {
  // For n items, shuffle asks n-1 draws with bounds n, n-1, ..., 2 and swaps position i with i
  // plus the draw. With {1,2,3,4} and draws 3,2,1: swapping 0 and 3 gives 4,2,3,1; swapping 1 and
  // 3 gives 4,1,3,2; swapping 2 and 3 gives 4,1,2,3.
  struct Case {
    std::vector<int> list;
    std::vector<uint32_t> draws;
    std::vector<int> shuffled;
    std::vector<uint32_t> bounds;
  } cases[] = {
      {{}, {}, {}, {}},
      {{7}, {}, {7}, {}},
      {{1, 2}, {0}, {1, 2}, {2}},
      {{1, 2}, {1}, {2, 1}, {2}},
      {{1, 2, 3, 4}, {0, 0, 0}, {1, 2, 3, 4}, {4, 3, 2}},
      {{1, 2, 3, 4}, {3, 2, 1}, {4, 1, 2, 3}, {4, 3, 2}},
      {{1, 2, 3, 4}, {1, 0, 1}, {2, 1, 4, 3}, {4, 3, 2}},
  };
  for (Case& c : cases) {
    ScriptedRandom random{c.draws, {}};
    random.install();
    shuffle(c.list);
    EXPECT_EQ(c.list, c.shuffled);
    EXPECT_EQ(random.bounds, c.bounds);
  }
}

TEST(Shuffle, EveryPermutationIsReachableWithTheRealSource) {
  std::map<std::vector<int>, int> seen;
  for (int round = 0; round < 3000; ++round) {
    std::vector<int> list = {1, 2, 3};
    shuffle(list);
    ++seen[list];
  }
  ASSERT_EQ(seen.size(), 6u);
  // 3000 rounds over six permutations average 500 each; the 350 floor allows for chance but
  // catches a missing or starved permutation.
  for (const auto& [permutation, count] : seen) EXPECT_GT(count, 350);  // about 500 each
}

TEST(ExcludeFromBackup, MarksAnExistingFileAndReportsAMissingOne) {
  test::TempDir scratch;
  const std::filesystem::path dir = scratch.path();
  std::string file = (dir / "guide.db").string();
  std::ofstream(file) << "data";

  platform::LogCapture log;
  EXPECT_TRUE(excludeFromBackup(file));
  EXPECT_TRUE(platform::NSFileManager::defaultManager().isExcludedFromBackup(file));
  EXPECT_EQ(log.text(), "");

  // The missing name holds quote marks, so the expected log line is built with debugForm over the
  // whole message rather than written out.
  std::string missing = (dir / "missing \"x\".db").string();
  EXPECT_FALSE(excludeFromBackup(missing));
  EXPECT_EQ(log.lines(), std::vector<std::string>({platform::debugForm("Excluding " + missing +
                                                                       " from backups failed")}));
  // Failing on the missing path leaves the existing file untouched.
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST(LocalizedString, LooksTheKeyUpInTheNamedLanguage) {
  struct Case {
    std::string language, key, text;
  } cases[] = {
      {"es", "adv_email_subject", "Información desde Zarbuto"},
      {"en", "adv_email_subject", "Information from Zarbuto"},
      {"es", "no_such_key", "no_such_key"},
      {"fr", "adv_email_subject", "adv_email_subject"},
      {"", "adv_email_subject", "adv_email_subject"},
      {"../resources/es", "adv_email_subject", "adv_email_subject"},
  };
  // A path-like language name is not followed as a folder; it falls back to the key, like an
  // unknown language.
  for (const Case& c : cases) EXPECT_EQ(localizedString(c.language, c.key), c.text) << c.language;
}

}  // namespace
