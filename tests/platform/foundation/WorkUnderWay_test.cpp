#include "platform/foundation/WorkUnderWay.h"

#include <gtest/gtest.h>

#include <thread>

using namespace platform;

namespace {

TEST(WorkUnderWayTest, EachKindCountsItsPiecesUntilTheirLastTokenGoes) {
  auto search = beginWork("search");
  auto list = beginWork("list");
  auto second = beginWork("list");
  EXPECT_EQ(workUnderWay("search"), 1u);
  EXPECT_EQ(workUnderWay("list"), 2u);
  EXPECT_EQ(workUnderWay("picture"), 0u);

  // The token travels with the work: a copy handed on keeps it under way.
  std::shared_ptr<void> handedOn = search;
  search.reset();
  EXPECT_EQ(workUnderWay("search"), 1u);
  // The last copy may go on another thread.
  std::thread([token = std::move(handedOn)]() mutable { token.reset(); }).join();
  EXPECT_EQ(workUnderWay("search"), 0u);

  second.reset();
  EXPECT_EQ(workUnderWay("list"), 1u);
  list.reset();
  EXPECT_EQ(workUnderWay("list"), 0u);
}

TEST(WorkUnderWayTest, WorkThatNothingWaitsForNowIsUnderWayButNotAwaited) {
  bool listShown = false;
  auto list = beginWork("list", [&] { return listShown; });
  auto picture = beginWork("picture");  // awaited always
  EXPECT_EQ(workUnderWay("list"), 1u);
  EXPECT_EQ(workAwaited("list"), 0u);  // the list is out of sight
  EXPECT_EQ(workAwaited("picture"), 1u);
  listShown = true;
  EXPECT_EQ(workAwaited("list"), 1u);
  list.reset();
  EXPECT_EQ(workAwaited("list"), 0u);
}

}  // namespace
