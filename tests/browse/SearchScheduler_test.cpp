// The search screen's scheduling of queries: one at a time, and only the newest text waits.
#include "browse/SearchScheduler.h"

#include <gtest/gtest.h>

namespace {

TEST(SearchSchedulerTest, OneQueryAtATimeAndOnlyTheNewestTextWaits) {
  SearchScheduler scheduler;
  EXPECT_EQ(scheduler.start("a"), "a");  // idle: query now
  EXPECT_TRUE(scheduler.running());
  EXPECT_EQ(scheduler.start("ab"), std::nullopt);   // waits
  EXPECT_EQ(scheduler.start("abc"), std::nullopt);  // replaces "ab"
  EXPECT_EQ(scheduler.pending(), "abc");
  EXPECT_EQ(scheduler.finished(), "abc");  // "ab" is never queried
  EXPECT_FALSE(scheduler.running());
  EXPECT_EQ(scheduler.pending(), std::nullopt);
  EXPECT_EQ(scheduler.start("abc"), "abc");
  EXPECT_EQ(scheduler.finished(), std::nullopt);
  EXPECT_FALSE(scheduler.running());
}

}  // namespace
