/*
 * Checks the Database wrapper over SQLite through DatabaseQueue. Each test opens a queue on a file
 * in its own temporary directory and works inside inDatabase or inTransaction blocks. The queue
 * runs these blocks one at a time and refuses re-entry from inside itself. After a failure, the
 * error code and message stay readable from the connection. The tests cover binding and column
 * reads, failures, transactions, keyed files, open flags, closed connections, authorizers and the
 * statements the connection keeps prepared for reuse.
 */
#include "platform/services/Database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>
#include <thread>

#include "platform/foundation/Log.h"
#include "support/TempDir.h"

namespace platform {
namespace {

// A key used only by these tests.
constexpr const char* kTestKey = "t3st-K&y!x";

std::string keyStatement(std::string_view key) {
  return "PRAGMA KEY='" + std::string(key) + "'";
}

// Each test gets a fresh temporary directory, and path() places file names under it, so files
// never carry over from one test to the next.
class DatabaseTest : public testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir_.path() + "/" + name; }

  // A keyed file with a small table of every kind of value.
  std::string makeKeyedFile(const std::string& name, std::string_view key) {
    const std::string file = path(name);
    auto queue = DatabaseQueue::open(file, kOpenReadWrite | kOpenCreate);
    EXPECT_NE(queue, nullptr);
    queue->inDatabase([&](Database& db) {
      // The key is set before the table is created, so the file's contents are written under it.
      EXPECT_TRUE(db.executeStatements(keyStatement(key)));
      EXPECT_TRUE(db.executeStatements(
          "CREATE TABLE price_ranks(id INTEGER PRIMARY KEY, name TEXT, name_en TEXT);"
          "INSERT INTO price_ranks VALUES(1, 'Barato', 'Cheap');"));
    });
    // Only the path is returned; the queue closes with this scope, and callers reopen the file,
    // usually read-only.
    return file;
  }

  test::TempDir dir_;
};

TEST_F(DatabaseTest, BoundArgumentsRoundTripEveryKindOfValue) {
  auto queue = DatabaseQueue::open(path("a.db"), kOpenReadWrite | kOpenCreate);
  ASSERT_NE(queue, nullptr);
  queue->inDatabase([](Database& db) {
    ASSERT_TRUE(db.executeStatements("CREATE TABLE t(i INTEGER, r REAL, s TEXT, b BLOB, n TEXT)"));
    const std::vector<uint8_t> bytes{0, 1, 2, 255};
    // The integer needs more than 32 bits. The text holds quotes and a semicolon that stay data
    // because they are bound. The blob has 0 and 255 bytes, and the last value is NULL.
    ASSERT_TRUE(db.executeUpdate(
        "INSERT INTO t VALUES(?, ?, ?, ?, ?)",
        {int64_t{1} << 40, 2.5, std::string("Ñandú 'quoted'; DROP"), bytes, nullptr}));
    // The same text is bound in the WHERE clause, which shows that binding also works for lookups.
    auto rows = db.executeQuery("SELECT i, r, s, b, n FROM t WHERE s = ?",
                                {std::string("Ñandú 'quoted'; DROP")});
    ASSERT_TRUE(rows.has_value());
    ASSERT_TRUE(rows->next());
    EXPECT_EQ(rows->longLongIntForColumn(0), int64_t{1} << 40);
    EXPECT_EQ(rows->longLongIntForColumn("I"), int64_t{1} << 40);  // names ignore case
    EXPECT_EQ(rows->doubleForColumn("r"), 2.5);
    EXPECT_EQ(rows->stringForColumn(2), "Ñandú 'quoted'; DROP");
    EXPECT_EQ(rows->dataForColumn("b"), bytes);
    EXPECT_TRUE(rows->columnIsNull("n"));
    EXPECT_EQ(rows->stringForColumn("n"), std::nullopt);
    // A NULL read as an integer gives 0, while the string read above gives nullopt.
    EXPECT_EQ(rows->longLongIntForColumn("n"), 0);
    EXPECT_FALSE(rows->columnIsNull(0));
    EXPECT_FALSE(rows->next());
    EXPECT_FALSE(rows->failed());
    // After a run with no failure, the code is 0.
    EXPECT_EQ(db.lastErrorCode(), 0);
  });
}

TEST_F(DatabaseTest, IntForColumnTruncatesLikeSqliteAndEmptyBlobIsNotNull) {
  auto queue = DatabaseQueue::open(path("a.db"), kOpenReadWrite | kOpenCreate);
  queue->inDatabase([](Database& db) {
    // 0x100000001 is 2^32 + 1; intForColumn keeps the low 32 bits, giving 1. An empty vector binds
    // a zero-length blob, not NULL.
    auto rows = db.executeQuery("SELECT ?, ?", {int64_t{0x100000001}, std::vector<uint8_t>{}});
    ASSERT_TRUE(rows && rows->next());
    EXPECT_EQ(rows->intForColumn(0), 1);
    EXPECT_FALSE(rows->columnIsNull(1));
    EXPECT_TRUE(rows->dataForColumn(1).empty());
  });
}

TEST_F(DatabaseTest, ReadsOutsideARowGiveEmptyValuesAndUnknownNamesAreReported) {
  auto queue = DatabaseQueue::open(path("a.db"), kOpenReadWrite | kOpenCreate);
  queue->inDatabase([](Database& db) {
    auto rows = db.executeQuery("SELECT 7 AS seven");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->columnCount(), 1);
    // Column names are matched without regard to case; an unknown name gives -1.
    EXPECT_EQ(rows->columnIndex("SEVEN"), 0);
    EXPECT_EQ(rows->columnIndex("eight"), -1);
    // Reads before the first next(), after the last row, or with an index out of range give 0
    // rather than failing.
    EXPECT_EQ(rows->longLongIntForColumn(0), 0);  // before next()
    ASSERT_TRUE(rows->next());
    EXPECT_EQ(rows->longLongIntForColumn(5), 0);  // index out of range
    // The capture starts here, so it holds only the one line logged for the unknown name.
    LogCapture capture;
    EXPECT_EQ(rows->stringForColumn("eight"), std::nullopt);
    EXPECT_EQ(capture.text(), "ResultSet: no column named \"eight\"");
    EXPECT_FALSE(rows->next());
    EXPECT_EQ(rows->longLongIntForColumn(0), 0);  // after the end
  });
}

TEST_F(DatabaseTest, FailuresLeaveTheSqliteCodeAndMessage) {
  struct Case {
    const char* sql;
    std::vector<SqlValue> args;
    int code;
    const char* message;
  };
  // Each case expects a specific SQLite code and message. The last four cases cover argument
  // counts that do not match the placeholders, and text with more than one statement or with none.
  const std::vector<Case> cases = {
      {"SELECT * FROM missing", {}, SQLITE_ERROR, "no such table: missing"},
      {"SELEC 1", {}, SQLITE_ERROR, "near \"SELEC\": syntax error"},
      {"SELECT ?", {}, SQLITE_RANGE, "The statement has 1 parameters but 0 arguments were given"},
      {"SELECT 1",
       {int64_t{1}},
       SQLITE_RANGE,
       "The statement has 0 parameters but 1 arguments were given"},
      {"SELECT 1; SELECT 2", {}, SQLITE_MISUSE, "The text holds more than one statement"},
      {"   ", {}, SQLITE_MISUSE, "The text holds no statement"},
  };
  auto queue = DatabaseQueue::open(path("a.db"), kOpenReadWrite | kOpenCreate);
  queue->inDatabase([&](Database& db) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.sql);
      // Each case is tried as a query and then as an update, and both must leave the same code.
      EXPECT_FALSE(db.executeQuery(c.sql, c.args).has_value());
      const NSError error = db.lastError();
      EXPECT_EQ(error.domain, "FMDatabase");
      EXPECT_EQ(error.code, c.code);
      EXPECT_EQ(error.localizedDescription, c.message);
      EXPECT_FALSE(db.executeUpdate(c.sql, c.args));
      EXPECT_EQ(db.lastErrorCode(), c.code);
    }
    // A trailing separator is one statement; success clears the error.
    EXPECT_TRUE(db.executeQuery("SELECT 1;  \n").has_value());
    EXPECT_FALSE(db.hadError());
  });
}

TEST_F(DatabaseTest, ExecuteStatementsRunsInOrderAndStopsAtTheFirstFailure) {
  auto queue = DatabaseQueue::open(path("a.db"), kOpenReadWrite | kOpenCreate);
  queue->inDatabase([](Database& db) {
    // The third statement fails, so the fourth never runs. The first two are not undone, which
    // leaves only the value 1 in t.
    EXPECT_FALSE(db.executeStatements(
        "CREATE TABLE t(x); INSERT INTO t VALUES(1); INSERT INTO nope VALUES(2); "
        "INSERT INTO t VALUES(3);"));
    EXPECT_EQ(db.lastErrorMessage(), "no such table: nope");
    auto rows = db.executeQuery("SELECT group_concat(x) AS xs FROM t");
    ASSERT_TRUE(rows && rows->next());
    EXPECT_EQ(rows->stringForColumn("xs"), "1");
  });
}

TEST_F(DatabaseTest, TableAndColumnExistence) {
  auto queue = DatabaseQueue::open(path("a.db"), kOpenReadWrite | kOpenCreate);
  queue->inDatabase([](Database& db) {
    ASSERT_TRUE(
        db.executeStatements("CREATE TABLE restaurants(id INTEGER PRIMARY KEY, profile_url TEXT);"
                             "CREATE VIEW offers AS SELECT 1 AS restaurant_id;"
                             "CREATE TABLE \"odd\"\"name\"(x);"));
    EXPECT_TRUE(db.tableExists("restaurants"));
    EXPECT_TRUE(db.tableExists("RESTAURANTS"));
    EXPECT_FALSE(db.tableExists("offers"));  // a view is not a table
    EXPECT_FALSE(db.tableExists("restaurants_promoted"));
    EXPECT_TRUE(db.tableExists("odd\"name"));
    EXPECT_TRUE(db.columnExists("profile_url", "restaurants"));
    EXPECT_TRUE(db.columnExists("PROFILE_URL", "Restaurants"));
    EXPECT_FALSE(db.columnExists("email", "restaurants"));
    // A missing table gives false for any column instead of an error.
    EXPECT_FALSE(db.columnExists("id", "missing"));
    EXPECT_TRUE(db.columnExists("x", "odd\"name"));
  });
}

TEST_F(DatabaseTest, TransactionCommitsOrRollsBackByTheFlag) {
  auto queue = DatabaseQueue::open(path("a.db"), kOpenReadWrite | kOpenCreate);
  queue->inDatabase([](Database& db) { ASSERT_TRUE(db.executeStatements("CREATE TABLE t(x)")); });
  // Returns true when the block ends without setting the rollback flag, meaning the insert was
  // committed.
  EXPECT_TRUE(queue->inTransaction([](Database& db, bool&) {
    EXPECT_TRUE(db.isInTransaction());
    db.executeUpdate("INSERT INTO t VALUES(1)");
  }));
  // Setting the flag rolls back row 2, and the call returns false.
  EXPECT_FALSE(queue->inTransaction([](Database& db, bool& rollback) {
    db.executeUpdate("INSERT INTO t VALUES(2)");
    rollback = true;
  }));
  // The exception passes through to the caller, and row 3 is rolled back.
  EXPECT_THROW(queue->inTransaction([](Database& db, bool&) {
    db.executeUpdate("INSERT INTO t VALUES(3)");
    throw std::runtime_error("block failed");
  }),
               std::runtime_error);
  // Only row 1 survives, and no transaction is left open.
  queue->inDatabase([](Database& db) {
    EXPECT_FALSE(db.isInTransaction());
    auto rows = db.executeQuery("SELECT group_concat(x) FROM t");
    ASSERT_TRUE(rows && rows->next());
    EXPECT_EQ(rows->stringForColumn(0), "1");
  });
}

TEST_F(DatabaseTest, ReenteringTheSameQueueIsReportedAndOtherQueuesNest) {
  auto first = DatabaseQueue::open(path("first.db"), kOpenReadWrite | kOpenCreate);
  auto second = DatabaseQueue::open(path("second.db"), kOpenReadWrite | kOpenCreate);
  LogCapture capture;
  bool nestedRan = false;
  // A block may enter a different queue, but entering its own queue throws logic_error, and each
  // attempt logs one line naming the file.
  first->inDatabase([&](Database&) {
    second->inDatabase([&](Database&) { nestedRan = true; });
    EXPECT_THROW(first->inDatabase([](Database&) {}), std::logic_error);
    EXPECT_THROW(first->inTransaction([](Database&, bool&) {}), std::logic_error);
  });
  EXPECT_TRUE(nestedRan);
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{
                                 "DatabaseQueue re-entered from inside its own block: first.db",
                                 "DatabaseQueue re-entered from inside its own block: first.db"}));
  // The queue is usable again after the report.
  bool ran = false;
  // The queue takes blocks again after the report.
  first->inDatabase([&](Database&) { ran = true; });
  EXPECT_TRUE(ran);
}

TEST_F(DatabaseTest, BlocksFromManyThreadsRunOneAtATime) {
  auto queue = DatabaseQueue::open(path("a.db"), kOpenReadWrite | kOpenCreate);
  queue->inDatabase([](Database& db) {
    // No disk flush per statement: the test is about ordering, not durability.
    ASSERT_TRUE(db.executeStatements("PRAGMA synchronous = OFF; CREATE TABLE t(x)"));
  });
  // fetch_add returns the count from before the increment, so a non-zero result means another
  // block was already inside.
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::vector<std::thread> threads;
  // Four threads run 50 blocks each, which is why 200 rows are expected, each with its own value
  // t*1000+i.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        queue->inDatabase([&](Database& db) {
          if (inside.fetch_add(1) != 0) overlapped = true;
          db.executeUpdate("INSERT INTO t VALUES(?)", {int64_t{t * 1000 + i}});
          inside.fetch_sub(1);
        });
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(overlapped);
  queue->inDatabase([](Database& db) {
    auto rows = db.executeQuery("SELECT count(*) FROM t");
    ASSERT_TRUE(rows && rows->next());
    EXPECT_EQ(rows->longLongIntForColumn(0), 200);
  });
}

TEST_F(DatabaseTest, RightKeyReadsAndWrongKeyFailsAtTheFirstRead) {
  const std::string file = makeKeyedFile("guide.db", kTestKey);
  struct Case {
    const char* key;
    bool readable;
  };
  for (const Case& c : {Case{kTestKey, true}, Case{"other-key!", false}, Case{"", false}}) {
    SCOPED_TRACE(c.key);
    auto queue = DatabaseQueue::open(file, kOpenReadOnly);
    ASSERT_NE(queue, nullptr);
    queue->inDatabase([&](Database& db) {
      if (*c.key != '\0') {
        EXPECT_TRUE(db.executeStatements(keyStatement(c.key)));  // any key is accepted
      }
      auto rows = db.executeQuery("SELECT id FROM price_ranks LIMIT 1");
      EXPECT_EQ(rows.has_value() && rows->next(), c.readable);
      if (!c.readable) {
        // A wrong key or no key is found out only when data is first read, with SQLITE_NOTADB.
        EXPECT_EQ(db.lastErrorCode(), SQLITE_NOTADB);
        EXPECT_EQ(db.lastErrorMessage(), "file is encrypted or is not a database");
      }
    });
  }
  // setKey is the same as the key statement.
  auto queue = DatabaseQueue::open(file, kOpenReadOnly);
  queue->inDatabase([](Database& db) {
    ASSERT_TRUE(db.setKey(kTestKey));
    auto rows = db.executeQuery("SELECT name_en FROM price_ranks");
    ASSERT_TRUE(rows && rows->next());
    EXPECT_EQ(rows->stringForColumn(0), "Cheap");
  });
}

TEST_F(DatabaseTest, ReadOnlyConnectionRefusesWrites) {
  const std::string file = makeKeyedFile("guide.db", kTestKey);
  auto queue = DatabaseQueue::open(file, kOpenReadOnly);
  queue->inDatabase([](Database& db) {
    // The key is set so that the write fails for being read-only, not for a bad key.
    db.executeStatements(keyStatement(kTestKey));
    EXPECT_FALSE(db.executeUpdate("INSERT INTO price_ranks VALUES(2, 'x', 'y')"));
    EXPECT_EQ(db.lastErrorCode(), SQLITE_READONLY);
    EXPECT_FALSE(db.executeStatements("DELETE FROM price_ranks"));
  });
}

TEST_F(DatabaseTest, OpenFailuresAndFlagChecks) {
  struct Case {
    std::string file;
    int flags;
    int64_t code;
  };
  // A missing file or folder fails to open with SQLITE_CANTOPEN. Read-only together with create,
  // read-only together with read-write, or no flags at all fail with SQLITE_MISUSE.
  const std::vector<Case> cases = {
      {path("missing.db"), kOpenReadOnly, SQLITE_CANTOPEN},
      {path("missing.db"), kOpenReadWrite, SQLITE_CANTOPEN},
      {path("no-dir/x.db"), kOpenReadWrite | kOpenCreate, SQLITE_CANTOPEN},
      {path("x.db"), kOpenReadOnly | kOpenCreate, SQLITE_MISUSE},
      {path("x.db"), kOpenReadOnly | kOpenReadWrite, SQLITE_MISUSE},
      {path("x.db"), 0, SQLITE_MISUSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " " + std::to_string(c.flags));
    NSError error;
    EXPECT_EQ(DatabaseQueue::open(c.file, c.flags, &error), nullptr);
    EXPECT_EQ(error.domain, "FMDatabase");
    EXPECT_EQ(error.code, c.code);
    // No case may leave x.db behind, so the flag checks must fail before the file is created.
    EXPECT_FALSE(std::filesystem::exists(path("x.db")));
  }
}

TEST_F(DatabaseTest, AFileThatIsNotADatabaseOpensAndFailsAtTheFirstRead) {
  const std::string file = path("text.db");
  // 4096 bytes of text, with nothing that makes it a database.
  std::ofstream(file) << std::string(4096, 'z');
  // Opening succeeds; the problem shows only on the first read below.
  auto queue = DatabaseQueue::open(file, kOpenReadOnly);
  ASSERT_NE(queue, nullptr);
  queue->inDatabase([](Database& db) {
    EXPECT_FALSE(db.tableExists("extras"));
    EXPECT_EQ(db.lastErrorCode(), SQLITE_NOTADB);
  });
}

TEST_F(DatabaseTest, ClosedQueueStillRunsBlocksButEveryOperationFails) {
  auto queue = DatabaseQueue::open(path("a.db"), kOpenReadWrite | kOpenCreate);
  // After close, the queue still runs blocks, but the connection inside them is closed.
  queue->close();
  bool ran = false;
  queue->inDatabase([&](Database& db) {
    ran = true;
    EXPECT_FALSE(db.isOpen());
    EXPECT_FALSE(db.executeStatements("SELECT 1"));
    EXPECT_FALSE(db.executeQuery("SELECT 1").has_value());
    EXPECT_EQ(db.lastError().toString(), "FMDatabase 21: The database is closed");
  });
  EXPECT_TRUE(ran);
  // inTransaction on a closed queue returns false without running its block.
  EXPECT_FALSE(queue->inTransaction([](Database&, bool&) { FAIL() << "must not run"; }));
}

TEST_F(DatabaseTest, AuthorizerRefusesStatementsItDenies) {
  auto queue = DatabaseQueue::open(path("a.db"), kOpenReadWrite | kOpenCreate);
  queue->inDatabase([&](Database& db) {
    ASSERT_TRUE(db.executeStatements("CREATE TABLE t(x)"));
    db.setAuthorizer([](int action, const char*, const char*, const char*, const char*) {
      return action == SQLITE_ATTACH || action == SQLITE_PRAGMA ? SQLITE_DENY : SQLITE_OK;
    });
    EXPECT_FALSE(db.executeStatements("ATTACH DATABASE ':memory:' AS other"));
    EXPECT_FALSE(db.executeStatements("PRAGMA user_version = 3"));
    EXPECT_TRUE(db.executeStatements("INSERT INTO t VALUES(1)"));
    db.setAuthorizer({});
    EXPECT_TRUE(db.executeStatements("PRAGMA user_version = 3"));
  });
}

// The statements the connection holds prepared (kept for reuse, or still in use).
int preparedStatements(Database& db) {
  // Walks the connection's list of statements, starting from nullptr, to count the ones it still
  // holds.
  int count = 0;
  for (sqlite3_stmt* s = sqlite3_next_stmt(db.handle(), nullptr); s != nullptr;
       s = sqlite3_next_stmt(db.handle(), s))
    ++count;
  return count;
}

// Takes the optional result set by value and collects column 0 of each row; a failed query gives
// an empty vector.
std::vector<int64_t> column0(std::optional<ResultSet> rows) {
  std::vector<int64_t> out;
  while (rows && rows->next()) out.push_back(rows->longLongIntForColumn(0));
  return out;
}

TEST_F(DatabaseTest, AStatementRunAgainIsReusedWithItsNewArgumentsAndItsOwnRows) {
  auto queue = DatabaseQueue::open(path("a.db"), kOpenReadWrite | kOpenCreate);
  queue->inDatabase([&](Database& db) {
    ASSERT_TRUE(db.executeStatements("CREATE TABLE t(x); INSERT INTO t VALUES(1),(2),(3)"));
    const char* query = "SELECT x FROM t WHERE x >= ? ORDER BY x";
    // With x >= 2, the rows are 2 and 3, and the statement stays prepared once its rows are done.
    EXPECT_EQ(column0(db.executeQuery(query, {int64_t{2}})), (std::vector<int64_t>{2, 3}));
    EXPECT_EQ(preparedStatements(db), 1) << "the statement is kept";
    // Left after its first row, then run again: it starts from its first row.
    auto early = db.executeQuery(query, {int64_t{1}});
    ASSERT_TRUE(early && early->next());
    early->close();
    // The kept statement is reset and rebound, so with 3 it yields only 3 and not a row left over
    // from the closed run.
    EXPECT_EQ(column0(db.executeQuery(query, {int64_t{3}})), (std::vector<int64_t>{3}));
    // Run inside its own loop: the inner run gets a statement of its own.
    auto outer = db.executeQuery(query, {int64_t{1}});
    std::vector<std::string> pairs;
    while (outer && outer->next()) {
      // The inner run uses the same text while the outer one is still open, so it gets a separate
      // statement. Outer 1 yields inner rows 1, 2 and 3; outer 2 yields 2 and 3; outer 3 yields 3.
      for (int64_t inner : column0(db.executeQuery(query, {outer->longLongIntForColumn(0)})))
        pairs.push_back(std::to_string(outer->longLongIntForColumn(0)) + std::to_string(inner));
    }
    EXPECT_EQ(pairs, (std::vector<std::string>{"11", "12", "13", "22", "23", "33"}));
    // Writes run again too, and a changed table is seen.
    for (int64_t x : {4, 5}) ASSERT_TRUE(db.executeUpdate("INSERT INTO t VALUES(?)", {x}));
    ASSERT_TRUE(db.executeStatements("ALTER TABLE t ADD COLUMN y DEFAULT 7"));
    // The kept query still runs after the table's schema changed, giving 4 and 5.
    EXPECT_EQ(column0(db.executeQuery(query, {int64_t{4}})), (std::vector<int64_t>{4, 5}));
    EXPECT_EQ(column0(db.executeQuery("SELECT count(*) FROM t")), (std::vector<int64_t>{5}));
  });
}

TEST_F(DatabaseTest, KeptStatementsAreBoundedAndNeitherUncheckedNorFailedOnesRunAgain) {
  auto queue = DatabaseQueue::open(path("a.db"), kOpenReadWrite | kOpenCreate);
  queue->inDatabase([&](Database& db) {
    ASSERT_TRUE(db.executeStatements("CREATE TABLE t(x); INSERT INTO t VALUES(1)"));
    // Forty different texts are run, but only 32 statements are kept.
    for (int i = 0; i < 40; ++i) db.executeQuery("SELECT x + " + std::to_string(i) + " FROM t");
    EXPECT_EQ(preparedStatements(db), 32);
    // A statement kept from before is checked by an authorizer set later.
    ASSERT_TRUE(db.executeQuery("SELECT x FROM t").has_value());
    db.setAuthorizer([](int action, const char*, const char*, const char*, const char*) {
      return action == SQLITE_READ ? SQLITE_DENY : SQLITE_OK;
    });
    // Setting an authorizer drops every kept statement, so the new rule is checked when they are
    // prepared again.
    EXPECT_EQ(preparedStatements(db), 0);
    EXPECT_FALSE(db.executeQuery("SELECT x FROM t").has_value());
    db.setAuthorizer({});
    EXPECT_EQ(column0(db.executeQuery("SELECT x FROM t")), (std::vector<int64_t>{1}));
    // A statement whose run failed is not kept.
    ASSERT_TRUE(db.executeStatements("CREATE TABLE u(x UNIQUE)"));
    ASSERT_TRUE(db.executeUpdate("INSERT INTO u VALUES(?)", {int64_t{1}}));
    EXPECT_EQ(preparedStatements(db), 2);
    EXPECT_FALSE(db.executeUpdate("INSERT INTO u VALUES(?)", {int64_t{1}}));
    // The duplicate value breaks UNIQUE, and the failed insert is no longer kept, so only one
    // statement remains.
    EXPECT_EQ(preparedStatements(db), 1);
  });
}

}  // namespace
}  // namespace platform
