#include "platform/services/EngineTally.h"

#include <gtest/gtest.h>

#include "platform/services/Database.h"

namespace {

using platform::Database;
using platform::DatabaseQueue;
using platform::EngineTally;

// What the statements of `work` added to the tally.
template <typename Work>
EngineTally added(Work work) {
  const EngineTally before = platform::engineTally();
  work();
  const EngineTally after = platform::engineTally();
  return {after.steps - before.steps, after.rows - before.rows};
}

class EngineTallyTest : public testing::Test {
 protected:
  void SetUp() override {
    queue_ = DatabaseQueue::open(":memory:", platform::kOpenReadWrite | platform::kOpenCreate);
    queue_->inDatabase([](Database& db) {
      ASSERT_TRUE(db.executeStatements(
          "CREATE TABLE t(a INTEGER); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
          "FROM n WHERE i < 1000) INSERT INTO t SELECT i FROM n"));
    });
  }

  std::shared_ptr<DatabaseQueue> queue_;
};

// A query's rows are counted as they come, its steps once it is done; a statement kept to run
// again counts each run once.
TEST_F(EngineTallyTest, CountsTheStepsAndRowsOfEachRun) {
  EngineTally one, again, some;
  queue_->inDatabase([&](Database& db) {
    const auto scan = [&](const char* sql) {
      return added([&] {
        auto rows = db.executeQuery(sql);
        while (rows && rows->next()) {
        }
      });
    };
    one = scan("SELECT a FROM t");
    again = scan("SELECT a FROM t");
    some = scan("SELECT a FROM t WHERE a % 10 = 0");
  });
  EXPECT_EQ(one.rows, 1000u);
  EXPECT_GT(one.steps, 3000u);  // each row: the column, the result, the next row, at least
  EXPECT_LT(one.steps, 20000u);
  EXPECT_EQ(again.rows, one.rows);
  EXPECT_EQ(again.steps, one.steps);
  EXPECT_EQ(some.rows, 100u);
  EXPECT_GT(some.steps, one.steps);  // every row is read and tested
}

// A result set left early counts the steps made so far; an update counts its steps, no rows.
TEST_F(EngineTallyTest, CountsWorkLeftEarlyAndUpdates) {
  EngineTally early, whole, update;
  queue_->inDatabase([&](Database& db) {
    early = added([&] {
      auto rows = db.executeQuery("SELECT a FROM t");
      for (int i = 0; i < 10 && rows && rows->next(); ++i) {
      }
    });
    whole = added([&] {
      auto rows = db.executeQuery("SELECT a FROM t");
      while (rows && rows->next()) {
      }
    });
    update = added([&] { ASSERT_TRUE(db.executeUpdate("UPDATE t SET a = a + 1")); });
  });
  EXPECT_EQ(early.rows, 10u);
  EXPECT_GT(early.steps, 0u);
  EXPECT_LT(early.steps * 10, whole.steps);
  EXPECT_EQ(update.rows, 0u);
  EXPECT_GT(update.steps, 3000u);
}

}  // namespace
