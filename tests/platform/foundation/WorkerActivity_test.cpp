#include "platform/foundation/WorkerActivity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <set>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/RunLoop.h"

namespace platform {
namespace {

// Whether the activities, but for those passed over, are settled now (no real wait).
bool settledNow(const std::set<uint64_t>& passedOver = {}) {
  return waitUntilActivitiesSettle(0, passedOver);
}

TEST(WorkerActivityTest, AWaitPassesOverTheActivitiesItIsTold) {
  auto patch = beginActivity();
  auto search = beginActivity();
  const uint64_t p = activityId(patch);
  const uint64_t s = activityId(search);
  EXPECT_NE(p, 0u);
  EXPECT_NE(s, 0u);
  EXPECT_NE(p, s);
  EXPECT_EQ(activityId(std::make_shared<int>(1)), 0u);  // no activity's token
  const std::set<uint64_t> going = activitiesUnderWay();
  EXPECT_EQ(going.count(p) + going.count(s), 2u);

  EXPECT_FALSE(settledNow());
  EXPECT_FALSE(settledNow({p}));
  EXPECT_TRUE(settledNow({p, s}));
  search.reset();
  EXPECT_TRUE(settledNow({p}));
  EXPECT_EQ(activitiesUnderWay().count(s), 0u);
  // An id is never given again: a later activity is waited for though the ended one is passed
  // over.
  auto later = beginActivity();
  EXPECT_EQ(activitiesUnderWay().count(s), 0u);
  EXPECT_FALSE(settledNow({p, s}));
  later.reset();
  patch.reset();
  EXPECT_TRUE(settledNow());
  EXPECT_EQ(activityId(patch), 0u);
}

TEST(WorkerActivityTest, AParkCountsForItsOwnActivityOnly) {
  // A transfer waiting for a lookup nobody answers (parked) that a wait passes over, and a
  // search that is busy: the transfer's park must not hide the search.
  auto transfer = beginActivity();
  auto search = beginActivity();
  const uint64_t t = activityId(transfer);
  auto transferPark = parkActivityUntil(now() + 10, t);
  EXPECT_FALSE(settledNow({t}));
  EXPECT_FALSE(settledNow());  // the search is busy
  search.reset();
  EXPECT_TRUE(settledNow());
  // Its time-out comes: busy again, but still passed over.
  advance(10);
  EXPECT_FALSE(settledNow());
  EXPECT_TRUE(settledNow({t}));
  transferPark.reset();
  transfer.reset();

  // A park of an activity not known counts against the others, as before ids.
  auto other = beginActivity();
  auto unknownPark = parkActivityUntil(now() + 10);
  EXPECT_TRUE(settledNow());
  unknownPark.reset();
  EXPECT_FALSE(settledNow());
}

TEST(WorkerActivityTest, AnOperationsSleepOnTheClockIsItsOwnPark) {
  NSOperationQueue queue;
  const std::set<uint64_t> before = activitiesUnderWay();
  queue.addOperation([] { sleepForTimeInterval(5); });
  const std::set<uint64_t> after = activitiesUnderWay();
  std::set<uint64_t> added;
  std::ranges::set_difference(after, before, std::inserter(added, added.end()));
  ASSERT_EQ(added.size(), 1u);
  // Settled once it sleeps (a bounded real wait for the worker to get there).
  ASSERT_TRUE(waitUntilActivitiesSettle(20));
  // Passed over, its park does not hide other work.
  auto search = beginActivity();
  EXPECT_FALSE(settledNow(added));
  search.reset();
  EXPECT_TRUE(settledNow(added));
  advance(5);
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_TRUE(settledNow());
}

}  // namespace
}  // namespace platform
