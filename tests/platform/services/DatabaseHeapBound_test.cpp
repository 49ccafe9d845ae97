#include "platform/services/DatabaseHeapBound.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/services/Database.h"

namespace {

using platform::Database;
using platform::DatabaseHeapBound;
using platform::DatabaseQueue;

// A value of `bytes` letters made by the engine, or its error.
std::string make(DatabaseQueue& queue, int64_t bytes) {
  std::string outcome;
  queue.inDatabase([&](Database& db) {
    auto rows = db.executeQuery("SELECT length(replace(hex(zeroblob(?)), '0', 'x'))",
                                {static_cast<int64_t>(bytes / 2)});
    if (rows && rows->next()) outcome = std::to_string(rows->longLongIntForColumn(0));
    if (db.hadError()) outcome = db.lastErrorMessage();
  });
  return outcome;
}

std::shared_ptr<DatabaseQueue> memoryDatabase() {
  return DatabaseQueue::open(":memory:", platform::kOpenReadWrite | platform::kOpenCreate);
}

TEST(DatabaseHeapBoundTest, TheEngineFailsWhatWouldGoPastTheBoundOfItsThread) {
  ASSERT_TRUE(DatabaseHeapBound::isAvailable());
  auto queue = memoryDatabase();
  ASSERT_EQ(make(*queue, 8 << 20), std::to_string(8 << 20));
  {
    DatabaseHeapBound bound(4 << 20);
    EXPECT_EQ(make(*queue, 1 << 20), std::to_string(1 << 20));
    EXPECT_FALSE(bound.exceeded());
    EXPECT_GE(bound.peak(), 2 << 20);  // the blob's text and the replaced text
    EXPECT_EQ(make(*queue, 8 << 20), "out of memory");
    EXPECT_TRUE(bound.exceeded());
    // Another thread is not bound by it.
    std::string elsewhere;
    std::thread([&] { elsewhere = make(*memoryDatabase(), 8 << 20); }).join();
    EXPECT_EQ(elsewhere, std::to_string(8 << 20));
    // The engine keeps going: what fits still runs.
    EXPECT_EQ(make(*queue, 1 << 20), std::to_string(1 << 20));
  }
  EXPECT_EQ(make(*queue, 8 << 20), std::to_string(8 << 20));
}

TEST(DatabaseHeapBoundTest, AnInnerBoundHoldsUntilItEnds) {
  auto queue = memoryDatabase();
  DatabaseHeapBound outer(64 << 20);
  {
    DatabaseHeapBound inner(2 << 20);
    EXPECT_EQ(make(*queue, 4 << 20), "out of memory");
  }
  EXPECT_EQ(make(*queue, 4 << 20), std::to_string(4 << 20));
  EXPECT_FALSE(outer.exceeded());
}

// Preparing a statement runs no progress handler; an interruption stops it all the same. A
// CASE of 5,000 branches asks the allocator some ten thousand times while it is prepared.
TEST(DatabaseHeapBoundTest, AnInterruptionStopsThePreparationOfAStatement) {
  auto queue = memoryDatabase();
  std::string longCase = "SELECT CASE 1";
  for (int i = 0; i < 5000; ++i)
    longCase += " WHEN " + std::to_string(i) + " THEN '" + std::to_string(i) + "'";
  longCase += " END";
  auto prepare = [&] {
    std::string outcome;
    queue->inDatabase([&](Database& db) {
      auto rows = db.executeQuery(longCase);
      outcome =
          rows && rows->next() ? rows->stringForColumn(0).value_or("") : db.lastErrorMessage();
    });
    return outcome;
  };
  DatabaseHeapBound bound(int64_t{1} << 30);
  int questions = 0;
  bound.setInterruption([&] { return ++questions > 10; });
  EXPECT_EQ(prepare(), "out of memory");
  EXPECT_TRUE(bound.interrupted());
  EXPECT_EQ(questions, 11);  // asked no more once it said yes
  EXPECT_FALSE(bound.exceeded());
  // Cleared, the same statement is prepared and runs.
  bound.setInterruption({});
  EXPECT_FALSE(bound.interrupted());
  EXPECT_EQ(prepare(), "1");
}

}  // namespace
