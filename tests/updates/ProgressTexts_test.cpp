// What the download page and the progress cell show of progress, and the download page's
// throttle.
#include "updates/ProgressTexts.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

std::string shown(const ProgressDisplay& d) {
  char fraction[32];
  std::snprintf(fraction, sizeof fraction, "%.3f", double(d.fraction));
  return std::string(d.fraction < 0 ? "indeterminate" : fraction) + " \"" + d.line + "\"";
}

TEST(ProgressTextsTest, DownloadsInDecimalMegabytesAndUnknownTotalsIndeterminate) {
  struct Case {
    int64_t written, total;
    const char* expected;
  };
  const Case cases[] = {
      {12'345'678, 50'000'000, "0.247 \"12.3 / 50.0 MB\""},
      {1'500'000, 3'000'000, "0.500 \"1.5 / 3.0 MB\""},
      {1'048'576, 1'048'576, "1.000 \"1.0 / 1.0 MB\""},
      {0, 0, "indeterminate \"0.0 MB\""},           // no length: never 0 / 0
      {2'500'000, -1, "indeterminate \"2.5 MB\""},  // the server sent no length
      {2'500'000, 0, "indeterminate \"2.5 MB\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(downloadProgressDisplay(c.written, c.total)), c.expected)
        << c.written << "/" << c.total;
  }
}

TEST(ProgressTextsTest, PatchesInPercentMultipliedFirst) {
  EXPECT_EQ(shown(patchProgressDisplay(0, 100)), "0.000 \"0.0%\"");
  EXPECT_EQ(shown(patchProgressDisplay(1, 3)), "0.333 \"33.3%\"");
  EXPECT_EQ(shown(patchProgressDisplay(10'000, 10'000)), "1.000 \"100.0%\"");
  EXPECT_EQ(shown(patchProgressDisplay(5, 0)), "indeterminate \"\"");
}

TEST(ProgressTextsTest, TheThrottleLetsAReportThroughEveryFiftiethOfASecondAndTheLastAlways) {
  ProgressThrottle throttle;
  const double t0 = 1.0;
  EXPECT_TRUE(throttle.shouldShow(t0, 10, 100));          // the first always
  EXPECT_FALSE(throttle.shouldShow(t0 + 0.03, 20, 100));  // too soon
  EXPECT_TRUE(throttle.shouldShow(t0 + 0.04, 100, 100));  // every byte: shown
  EXPECT_TRUE(throttle.shouldShow(t0 + 0.09, 100, 100));  // exactly 0.05 s later
  EXPECT_DOUBLE_EQ(throttle.lastUpdate(), t0 + 0.09);
}

TEST(ProgressTextsTest, WithAnUnknownTotalOnlyTheTimeCounts) {
  ProgressThrottle throttle;
  EXPECT_TRUE(throttle.shouldShow(1.0, 10, -1));
  // written >= total holds for every report of an unknown total: it must not pass them all.
  EXPECT_FALSE(throttle.shouldShow(1.01, 20, -1));
  EXPECT_FALSE(throttle.shouldShow(1.02, 30, 0));
  EXPECT_TRUE(throttle.shouldShow(1.05, 40, -1));
}

}  // namespace
