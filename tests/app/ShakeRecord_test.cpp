/*
 * Tests a bounded record of shake times and the rule that decides when a warning is due. A new
 * time is appended and the oldest is dropped once the record is full, and the warning looks only
 * at the times held.
 */
#include "app/ShakeRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ShakeRecord, KeepsTheSevenNewestOldestFirst) {
  ShakeRecord record;
  // Nine shakes at 100 to 108 push out 100 and 101, leaving the seven newest.
  for (int i = 0; i < 9; ++i) record.record(100.0 + i);
  EXPECT_EQ(record.timestamps(), (std::vector<double>{102, 103, 104, 105, 106, 107, 108}));
}

TEST(ShakeRecord, WarningNeedsSevenShakesWithinLessThanThirtySeconds) {
  struct Case {
    std::string name;
    std::vector<double> times;
    bool warning;
  } cases[] = {
      {"seven 4 s apart (spread 24 s)", {0, 4, 8, 12, 16, 20, 24}, true},
      {"spread exactly 30 s", {0, 5, 10, 15, 20, 25, 30}, false},
      {"spread just under 30 s", {0, 5, 10, 15, 20, 25, 29.999}, true},
      {"six quick shakes", {0, 0.1, 0.2, 0.3, 0.4, 0.5}, false},
      {"eighth shake pushes the old one out", {-100, 0, 1, 2, 3, 4, 5, 6}, true},
      {"old shake still in the window", {-100, 1, 2, 3, 4, 5, 6}, false},
      {"clock went back", {50, 40, 30, 45, 41, 42, 43}, true},
  };
  // A warning needs seven held shakes spread over less than 30 s. Exactly 30 s does not count, and
  // an eighth shake can push an old outlier out of the window.
  for (const Case& c : cases) {
    ShakeRecord record;
    for (double t : c.times) record.record(t);
    EXPECT_EQ(record.warningDue(), c.warning) << c.name;
  }
}

TEST(ShakeRecord, AnOverlongWrittenRecordLosesOneEntryPerShake) {
  ShakeRecord record;
  // A stored record of nine shrinks by only one per shake: after one more shake it still holds
  // nine, now starting at 2.
  record.setTimestamps({1, 2, 3, 4, 5, 6, 7, 8, 9});
  record.record(10);
  EXPECT_EQ(record.timestamps().size(), 9u);
  EXPECT_EQ(record.timestamps().front(), 2);
  record.clear();
  EXPECT_TRUE(record.timestamps().empty());
}

}  // namespace
