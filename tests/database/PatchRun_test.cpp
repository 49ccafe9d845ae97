// A patch's rows run on a copy of the small guide under the patch rules and bounds, as the app
// applies a downloaded patch and the guide builder checks one: what is refused, and why.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "database/PatchRun.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/TestHooks.h"
#include "platform/services/Database.h"
#include "support/CostlyPatches.h"
#include "support/GuideFixture.h"

namespace {

using Refused = PatchRun::Outcome::Refused;

// SQL for a text of 2^levels characters, made by the patch itself (each hex doubles it).
std::string doubled(int levels) {
  std::string text = "'x'";
  for (int i = 0; i < levels; ++i) text = "hex(" + text + ")";
  return text;
}

// A CASE of n branches takes time n² to prepare in this engine (300,000 of them: minutes),
// and preparing runs no progress handler.
std::string longCase(int branches, const std::string& statement = "UPDATE restaurants SET phone") {
  std::string text = statement + " = CASE id";
  for (int i = 0; i < branches; ++i)
    text += " WHEN " + std::to_string(i) + " THEN '" + std::to_string(i) + "'";
  return text + " END";
}

class PatchRunTest : public test::GuideTest {
 protected:
  void SetUp() override { guide_ = writeGuide(test::smallGuide()); }

  std::string file(const std::string& name) const { return platform::temporaryPath() + "/" + name; }

  // Runs the statements, one row each numbered from 1, on a fresh copy of the guide; the
  // result's version date is checked when one is given.
  PatchRun::Outcome run(const std::vector<std::string>& statements, const PatchLimits& limits = {},
                        const std::string& versionDate = {}) {
    const std::string patch = file("update-20170301-20170315.db");
    std::filesystem::remove(patch);
    EXPECT_TRUE(guide::buildPatch(statements, patch));
    return runFile(patch, limits, versionDate);
  }

  // Runs the patch file on a fresh copy of the guide.
  PatchRun::Outcome runFile(const std::string& patchPath, const PatchLimits& limits = {},
                            const std::string& versionDate = {},
                            const PatchRun::Progress& progress = {}) {
    std::filesystem::copy_file(guide_, copyPath(),
                               std::filesystem::copy_options::overwrite_existing);
    auto patch = platform::DatabaseQueue::open(patchPath, platform::kOpenReadOnly);
    copy_ = platform::DatabaseQueue::open(copyPath(), platform::kOpenReadWrite);
    EXPECT_TRUE(patch && copy_);
    copy_->inDatabase([](platform::Database& db) { db.setKey(test::kTestGuideKey); });
    return PatchRun::run(*patch, *copy_, limits, versionDate, progress);
  }

  // A patch file whose `updates` is made by `schema` (statements run on a plain file).
  std::string patchFileOf(const std::string& name, const std::string& schema) {
    const std::string path = file(name);
    auto db = platform::DatabaseQueue::open(path, platform::kOpenReadWrite | platform::kOpenCreate);
    db->inDatabase([&](platform::Database& d) { EXPECT_TRUE(d.executeStatements(schema)); });
    db->close();
    return path;
  }

  // The first value of a query on the copy, as text.
  std::string read(const std::string& sql) {
    std::string value;
    copy_->inDatabase([&](platform::Database& db) {
      if (auto rows = db.executeQuery(sql); rows && rows->next())
        value = rows->stringForColumn(0).value_or("NULL");
    });
    return value;
  }

  std::string copyPath() const { return file("copy.db"); }

  std::string guide_;
  std::shared_ptr<platform::DatabaseQueue> copy_;
};

TEST_F(PatchRunTest, StatementsOverABoundAreRefused) {
  struct Case {
    const char* name;
    std::vector<std::string> statements;
    std::function<void(PatchLimits&)> limit;
    std::string refusal;
  };
  const std::string crossJoin =
      "UPDATE restaurants SET phone = (SELECT count(*) FROM price_ranks a, price_ranks b, "
      "price_ranks c, price_ranks d, price_ranks e)";
  const std::string million = doubled(20);
  const Case cases[] = {
      {"work",
       {"UPDATE restaurants SET name = 'X' WHERE id = 100", crossJoin},
       [](PatchLimits& l) { l.work = 1000; },
       "statement 2 is refused (it does more work than a patch may)"},
      {"value size",
       {"UPDATE restaurants SET description = " + million},
       [](PatchLimits& l) { l.valueBytes = 100'000; },
       "statement 1 is refused (string or blob too big)"},
      {"memory",
       {"UPDATE restaurants SET description = " + doubled(23)},
       [](PatchLimits& l) { l.memoryBytes = 4 << 20; },
       "statement 1 is refused (it needs more memory than a patch may)"},
      // Functions whose work is the product of their lengths, or a power of the text's.
      {"instr",
       {"UPDATE restaurants SET phone = instr(" + million + ", 'y' || substr(" + million +
        ", 1, 2000))"},
       {},
       "statement 1 is refused (a call of instr compares more than a patch may)"},
      {"replace",
       {"UPDATE restaurants SET phone = replace(" + million + ", 'y' || substr(" + million +
        ", 1, 2000), '')"},
       {},
       "statement 1 is refused (a call of replace compares more than a patch may)"},
      {"trim",
       {"UPDATE restaurants SET phone = ltrim(" + million + ", 'y' || substr(" + million +
        ", 1, 2000))"},
       {},
       "statement 1 is refused (a call of ltrim compares more than a patch may)"},
      {"like",
       {"UPDATE restaurants SET phone = 1 WHERE " + doubled(14) + " LIKE '%x%x%x%y'"},
       {},
       "statement 1 is refused (a call of like compares more than a patch may)"},
      {"like escape",
       {"UPDATE restaurants SET phone = 1 WHERE " + doubled(14) + " LIKE '%x%x%x%y' ESCAPE '!'"},
       {},
       "statement 1 is refused (a call of like compares more than a patch may)"},
      {"glob",
       {"UPDATE restaurants SET phone = 1 WHERE " + doubled(14) + " GLOB '*x*x*x*y'"},
       {},
       "statement 1 is refused (a call of glob compares more than a patch may)"},
      // What the authorizer does not see where it is stored is checked once stored.
      {"default",
       {"CREATE TABLE t(a DEFAULT (hex(randomblob(8))), b)", "INSERT INTO t(b) VALUES (1)"},
       {},
       "statement 1 is refused (not authorized to use function: randomblob)"},
      {"temporary default",
       {"CREATE TEMP TABLE t(a DEFAULT (zeroblob(1000000000)))"},
       {},
       "statement 1 is refused (not authorized to use function: zeroblob)"},
      {"added check",
       {"ALTER TABLE restaurants ADD COLUMN stars INTEGER CHECK (stars < length(randomblob(2)))"},
       {},
       "statement 1 is refused (not authorized to use function: randomblob)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PatchLimits limits;
    if (c.limit) c.limit(limits);
    const PatchRun::Outcome outcome = run(c.statements, limits);
    EXPECT_EQ(outcome.description(), c.refusal);
    // Rolled back: the copy is the guide it was.
    EXPECT_EQ(read("SELECT name || phone FROM restaurants WHERE id = 100"), "Casa Pepe7830 1234");
  }
}

// The patch's time is the app's clock since it started, checked as the engine works and while
// a statement is prepared.
TEST_F(PatchRunTest, APatchOverItsTimeIsRefused) {
  class SteppingClock final : public platform::Clock {
   public:
    double now() const override { return now_ += 1; }

   private:
    mutable double now_ = platform::kManualClockStart;
  };
  platform::useClock(std::make_shared<SteppingClock>());
  PatchLimits limits;
  limits.seconds = 60;
  const PatchRun::Outcome outcome =
      run({"UPDATE restaurants SET name = 'X' WHERE id = 100",
           "UPDATE restaurants SET phone = (SELECT count(*) FROM price_ranks a, price_ranks b, "
           "price_ranks c, price_ranks d, price_ranks e)"},
          limits);
  EXPECT_EQ(outcome.description(), "statement 2 is refused (it takes longer than a patch may)");
  EXPECT_EQ(outcome.done, 1);
  // The time is checked while a statement is prepared too. Run, this one would make a few steps:
  // no check of time would come then.
  EXPECT_EQ(run({longCase(4'000) + " WHERE id = -1"}, limits).description(),
            "statement 1 is refused (it takes longer than a patch may)");
}

// The patch file is outside input as well: its statements are read from a real table of
// numbered statements only, under the same bounds.
TEST_F(PatchRunTest, OnlyARealTableOfStatementsIsRead) {
  const std::string endless =
      "CREATE VIEW updates AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
      "SELECT x AS number, 'UPDATE restaurants SET phone = 1' AS patch FROM c";
  const std::string huge =
      "CREATE VIEW updates AS SELECT 1 AS number, printf('%.*c', 900000000, 'x') AS patch";
  struct Case {
    const char* name;
    std::string schema;
    std::string refusal;
  };
  const Case cases[] = {
      {"a view that never ends", endless, "updates is a view, not a table"},
      {"a view of a huge value", huge, "updates is a view, not a table"},
      {"a virtual table", "CREATE VIRTUAL TABLE updates USING fts4(number, patch)",
       "updates is a virtual table, not a table"},
      {"no statements", "CREATE TABLE updates(number INTEGER, statement TEXT)",
       "no such column: patch"},
      {"no table", "CREATE TABLE other(number INTEGER, patch TEXT)", "there is no updates"},
  };
  int made = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PatchRun::Outcome outcome =
        runFile(patchFileOf("patch-" + std::to_string(++made) + ".db", c.schema));
    EXPECT_EQ(outcome.refused, Refused::table);
    EXPECT_EQ(outcome.description(), "table of statements is refused (" + c.refusal + ")");
  }
  // A statement longer than a patch file's may be (a value at the bound as a hex literal, and a
  // little) is not read; one within it is read, and the value it makes is bounded.
  PatchLimits limits;
  limits.valueBytes = 1000;
  ASSERT_EQ(limits.statementBytes(), 2000 + 65536);
  const PatchRun::Outcome outcome =
      run({"UPDATE restaurants SET description = '" + std::string(70'000, 'x') + "'"}, limits);
  EXPECT_EQ(outcome.description(), "table of statements is refused (string or blob too big)");
  EXPECT_EQ(run({"UPDATE restaurants SET description = '" + std::string(2000, 'x') + "'"}, limits)
                .description(),
            "statement 1 is refused (string or blob too big)");
}

// Adding columns, defaults and checks that keep to the patch functions, and the functions whose
// work is bounded, within their bounds.
TEST_F(PatchRunTest, ColumnsDefaultsAndBoundedFunctionsWithinTheirBoundsApply) {
  const PatchRun::Outcome outcome = run({
      "ALTER TABLE restaurants ADD COLUMN opened TEXT DEFAULT '1990' CHECK (length(opened) = 4)",
      "UPDATE restaurants SET phone = replace(phone, ' ', ''), name = rtrim(name || ' .', ' .') "
      "WHERE name LIKE 'casa%' AND name GLOB '*Pepe' AND instr(name, 'Pe') > 0",
      "CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, a DEFAULT 'x', b DEFAULT (1 + 2))",
      "INSERT INTO t(id) VALUES (NULL)",
      "CREATE INDEX t_a ON t(replace(a, 'x', 'y'))",
      "UPDATE restaurants SET description = " + doubled(17) + " WHERE id = 101",
  });
  EXPECT_TRUE(outcome.applied()) << outcome.description();
  EXPECT_EQ(read("SELECT phone || ' ' || opened FROM restaurants WHERE id = 100"), "78301234 1990");
  EXPECT_EQ(read("SELECT a || b FROM t"), "x3");
  EXPECT_EQ(read("SELECT length(description) FROM restaurants WHERE id = 101"), "131072");
  // The engine's own functions are back once the patch has run.
  EXPECT_EQ(read("SELECT instr('abc', 'c')"), "3");
}

// Each statement of a row is read where it stands: a row of many statements costs its own
// length once, not once more for each statement. Reading a row of 5 MB takes about 22 MB of the
// engine (the sort by number, the value); a copy of the rest of the row before the first
// statement would take 5 MB more, over the bound.
TEST_F(PatchRunTest, ARowOfManyStatementsIsReadInPlace) {
  std::string row;
  for (int i = 0; i < 100'000; ++i) row += "UPDATE restaurants SET phone = '1' WHERE id = 100;\n";
  PatchLimits limits;
  limits.memoryBytes = 5 * static_cast<int64_t>(row.size());
  const PatchRun::Outcome outcome =
      run({row, "UPDATE restaurants SET name = 'Y' WHERE id = 100"}, limits);
  EXPECT_TRUE(outcome.applied()) << outcome.description();
  EXPECT_EQ(read("SELECT name || phone FROM restaurants WHERE id = 100"), "Y1");
}

// With the shipped bounds a patch's run stays within what a phone gives an app: a value it makes
// past 64 MiB is refused (one of 128 MiB, which took some 400 MB to make, was let through), and
// what a patch file's statement holds may be twice that (a picture's hex literal).
TEST_F(PatchRunTest, TheShippedBoundsKeepAPatchWithinAPhonesMemory) {
  const PatchLimits shipped = PatchLimits::fromUserDefaults();
  EXPECT_EQ(
      run({"UPDATE restaurants SET description = " + doubled(27) + " WHERE id = 100"}, shipped)
          .description(),
      "statement 1 is refused (string or blob too big)");
  EXPECT_EQ(shipped.statementBytes(), (128 << 20) + (64 << 10));
}

// The bounds are user defaults; a value that is absent, not positive or not a number leaves the
// generous default.
TEST_F(PatchRunTest, TheBoundsAreUserDefaults) {
  auto& defaults = platform::NSUserDefaults::standardUserDefaults();
  const PatchLimits shipped = PatchLimits::fromUserDefaults();
  EXPECT_EQ(shipped.work, 5'000'000'000);
  EXPECT_EQ(shipped.seconds, 300);
  EXPECT_EQ(shipped.valueBytes, 64 << 20);
  EXPECT_EQ(shipped.memoryBytes, 256 << 20);
  EXPECT_EQ(shipped.terms, 20'000);
  EXPECT_EQ(shipped.schemaBytes, 4 << 20);
  EXPECT_EQ(shipped.growth, 2);
  defaults.setInteger("max-patch-work", 1000);
  defaults.setDouble("max-patch-seconds", 2.5);
  defaults.setInteger("max-patch-value-bytes", 4096);
  defaults.setString("max-patch-memory", "8000000");
  defaults.setInteger("max-patch-statement-terms", 500);
  defaults.setInteger("max-patch-schema-growth", 65536);
  defaults.setDouble("max-patch-growth", 0.5);
  const PatchLimits set = PatchLimits::fromUserDefaults();
  EXPECT_EQ(set.work, 1000);
  EXPECT_EQ(set.seconds, 2.5);
  EXPECT_EQ(set.valueBytes, 4096);
  EXPECT_EQ(set.memoryBytes, 8'000'000);
  EXPECT_EQ(set.terms, 500);
  EXPECT_EQ(set.schemaBytes, 65536);
  EXPECT_EQ(set.growth, 0.5);
  defaults.setInteger("max-patch-work", 0);
  defaults.setString("max-patch-seconds", "nan");
  defaults.setInteger("max-patch-value-bytes", -1);
  defaults.setString("max-patch-memory", "lots");
  defaults.setInteger("max-patch-statement-terms", -5);
  defaults.setString("max-patch-schema-growth", "");
  defaults.setString("max-patch-growth", "inf");
  const PatchLimits odd = PatchLimits::fromUserDefaults();
  EXPECT_EQ(odd.work, shipped.work);
  EXPECT_EQ(odd.seconds, shipped.seconds);
  EXPECT_EQ(odd.valueBytes, shipped.valueBytes);
  EXPECT_EQ(odd.memoryBytes, shipped.memoryBytes);
  EXPECT_EQ(odd.terms, shipped.terms);
  EXPECT_EQ(odd.schemaBytes, shipped.schemaBytes);
  EXPECT_EQ(odd.growth, shipped.growth);
}

// What preparing a statement costs is bounded by its terms, before it is prepared.
TEST_F(PatchRunTest, AStatementOfTooManyTermsIsRefusedBeforeItIsPrepared) {
  const std::string terms = "it has more terms than a patch statement may";
  const struct {
    const char* name;
    std::string statement;
    std::string refusal;
  } cases[] = {
      {"a CASE of 100,000 branches", longCase(100'000), "statement 2 is refused (" + terms + ")"},
      {"in a trigger's condition",
       "CREATE TRIGGER t AFTER UPDATE ON restaurants WHEN (" + longCase(100'000, "SELECT 1") +
           ") BEGIN DELETE FROM menu; END",
       "statement 2 is refused (" + terms + ")"},
      // The trigger is refused before its body is read.
      {"in a trigger's body",
       "CREATE TRIGGER t AFTER UPDATE ON restaurants BEGIN DELETE FROM menu; " + longCase(100'000) +
           "; END",
       "statement 2 is refused (not authorized)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PatchRun::Outcome outcome =
        run({"UPDATE restaurants SET name = 'X' WHERE id = 100", c.statement});
    EXPECT_EQ(outcome.description(), c.refusal);
    EXPECT_EQ(read("SELECT name FROM restaurants WHERE id = 100"), "Casa Pepe");
  }
}

// What a patch leaves in the schema is paid at every opening of the guide: its growth is
// bounded (its definitions' text, and so much for each entry), and a view's query is checked
// under the authorizer, which does not look into it when the view is made.
TEST_F(PatchRunTest, WhatAPatchLeavesInTheSchemaIsBounded) {
  PatchLimits limits;
  limits.schemaBytes = 100'000;
  const std::string big(60'000, 'x');
  const std::string larger = "statement 2 is refused (it makes the schema larger than a patch may)";
  const struct {
    const char* name;
    std::vector<std::string> statements;
    std::string outcome;
  } cases[] = {
      {"views of long literals",
       {"CREATE VIEW a AS SELECT '" + big + "' AS x", "CREATE VIEW b AS SELECT '" + big + "' AS x"},
       larger},
      {"a column's default",
       {"CREATE TABLE t(a DEFAULT '" + big + "')",
        "ALTER TABLE restaurants ADD COLUMN b DEFAULT '" + big + "'"},
       larger},
      {"an index's expression",
       {"CREATE INDEX a ON restaurants(name || '" + big + "')",
        "CREATE INDEX b ON restaurants(name || '" + big + "')"},
       larger},
      // What it takes away is room again.
      {"made and dropped",
       {"CREATE VIEW a AS SELECT '" + big + "' AS x", "DROP VIEW a",
        "CREATE TABLE b(x DEFAULT '" + big + "')", "CREATE INDEX c ON b(x)", "DROP TABLE b",
        "CREATE VIEW d AS SELECT '" + big + "' AS x"},
       "statements are applied"},
      {"a view that calls a refused function",
       {"UPDATE restaurants SET name = 'X'", "CREATE VIEW v AS SELECT hex(randomblob(8)) AS x"},
       "statement 2 is refused (not authorized to use function: randomblob)"},
      {"a temporary one",
       {"UPDATE restaurants SET name = 'X'",
        "CREATE TEMP VIEW v AS SELECT id FROM restaurants WHERE zeroblob(5) = x''"},
       "statement 2 is refused (not authorized to use function: zeroblob)"},
      {"a view of no table",
       {"UPDATE restaurants SET name = 'X'", "CREATE VIEW v AS SELECT a FROM nowhere"},
       "statement 2 is refused (no such table: main.nowhere)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.statements, limits).description(), c.outcome);
  }
  // Entries count, however short their text: so many indexes, each 512 bytes and its text.
  std::vector<std::string> indexes;
  int64_t size = 0;
  size_t over = 0;
  for (int i = 0; i < 200; ++i) {
    indexes.push_back("CREATE INDEX i" + std::to_string(i) + " ON restaurants(name)");
    size += 512 + static_cast<int64_t>(indexes.back().size());
    if (size > limits.schemaBytes && over == 0) over = indexes.size();
  }
  ASSERT_GT(over, 0u);
  EXPECT_EQ(run(indexes, limits).description(),
            "statement " + std::to_string(over) +
                " is refused (it makes the schema larger than a patch may)");
}

// The copy a patch runs on grows by at most so many times its size, whatever the statements do
// with values the patch itself makes; temporary tables stay in the engine's memory.
TEST_F(PatchRunTest, TheCopyGrowsByAtMostItsBound) {
  const uintmax_t size = std::filesystem::file_size(guide_);
  PatchLimits limits;
  limits.growth = 2;
  limits.leastGrowthBytes = 0;
  const std::string value = doubled(12);  // 4 KB
  const std::string larger = "it makes the guide larger than a patch may";
  // Rows of 4 KB, twice as many at each statement: 4096 of them are far more than twice the copy.
  ASSERT_LT(size, 4096u * 4096u / 8);
  std::vector<std::string> doubling = {"CREATE TABLE t(v)", "INSERT INTO t VALUES (" + value + ")"};
  for (int i = 0; i < 12; ++i) doubling.push_back("INSERT INTO t SELECT v FROM t");
  const PatchRun::Outcome doubled = run(doubling, limits);
  EXPECT_EQ(doubled.refused, Refused::statement);
  EXPECT_EQ(doubled.reason, larger);
  EXPECT_LE(std::filesystem::file_size(copyPath()), size);  // rolled back
  EXPECT_FALSE(std::filesystem::exists(copyPath() + "-journal"));
  const PatchRun::Outcome crossJoin =
      run({"CREATE TABLE x AS SELECT a.id || b.id || " + value +
           " AS v FROM restaurants a, restaurants b, restaurants c, restaurants d, price_ranks e, "
           "price_ranks f"},
          limits);
  EXPECT_EQ(crossJoin.description(), "statement 1 is refused (" + larger + ")");
  // Unbounded growth, or bounded by the least growth given: the same statements apply.
  limits.growth = 0;
  EXPECT_TRUE(run(doubling, limits).applied());
  limits.growth = 2;
  limits.leastGrowthBytes = 64 << 20;
  EXPECT_TRUE(run(doubling, limits).applied());
  // A temporary table takes the engine's memory, under its bound, and no file.
  limits.memoryBytes = 4 << 20;
  std::vector<std::string> temporary = {"CREATE TEMP TABLE t(v)",
                                        "INSERT INTO t VALUES (" + value + ")"};
  for (int i = 0; i < 12; ++i) temporary.push_back("INSERT INTO t SELECT v FROM t");
  EXPECT_EQ(run(temporary, limits).reason, "it needs more memory than a patch may");
}

// The result carries the version date that ends the patch's name, exactly, in every row of it.
TEST_F(PatchRunTest, TheResultCarriesTheVersionDateOfThePatchsName) {
  const std::string set = "UPDATE extras SET val = ";
  const std::string where = " WHERE key = 'version_date'";
  const std::string notThat = ", not 20170315 as its name says";
  const struct {
    std::vector<std::string> statements;
    std::string outcome;
  } cases[] = {
      {{set + "'20170315'" + where}, "statements are applied"},
      {{set + "20170315" + where}, "statements are applied"},  // a text column: the same text
      {{set + "'99991231'" + where}, "result has version date 99991231" + notThat},
      {{set + "'20000101'" + where}, "result has version date 20000101" + notThat},
      {{"UPDATE restaurants SET name = 'X'"}, "result has version date 20170301" + notThat},
      {{set + "'20170315' || char(0) || '99991231'" + where},
       "result has version date 20170315\\x0099991231" + notThat},
      {{set + "'20170315'" + where, "INSERT INTO extras VALUES ('version_date', '99991231')"},
       "result has version date 99991231" + notThat},
      {{"DELETE FROM extras" + where}, "result has no version date" + notThat},
      {{set + "NULL" + where}, "result has version date NULL" + notThat},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statements.front());
    EXPECT_EQ(run(c.statements, {}, "20170315").description(), c.outcome);
  }
  EXPECT_EQ(read("SELECT count(*) FROM extras WHERE val = '99991231'"), "0");  // rolled back
}

// A result that lacks a table or a column the app reads names the statement that removed it.
TEST_F(PatchRunTest, ARefusedResultNamesTheStatementThatRemovedWhatTheAppReads) {
  const struct {
    std::vector<std::string> statements;
    std::string outcome;
  } cases[] = {
      {{"UPDATE restaurants SET name = 'X'", "DROP TABLE restaurants"},
       "statement 2 removed restaurants, which the app reads"},
      {{"CREATE TABLE m AS SELECT id, restaurant_id FROM menu", "DROP TABLE menu",
        "CREATE TABLE menu AS SELECT * FROM m", "DROP TABLE m"},
       "statement 2 removed menu.description, which the app reads"},
      {{"DROP TABLE price_ranks; CREATE TEMP VIEW price_ranks AS SELECT 1 AS id"},
       "statement 1 removed price_ranks, which the app reads"},
      // Made again whole, it is kept.
      {{"CREATE TABLE m AS SELECT * FROM menu", "DROP TABLE menu",
        "CREATE TABLE menu AS SELECT * FROM m", "DROP TABLE m"},
       "statements are applied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outcome);
    EXPECT_EQ(run(c.statements).description(), c.outcome);
  }
}

// Under the name of every table the app reads, optional ones included, a result holds a real
// table or nothing: a view there would run its query at every read (here a cross join of a table
// the patch fills after making the view), and an index of that name is no table either.
// A result that holds more than a guide may of what the app keeps for all its places (one name
// of 512 KiB, as the one of 117 MB that a patch of one statement made of the guide's
// descriptions; names of 256 KiB on every place) is refused whole, and so is one that lets the
// side index the app builds for it grow more than the guide may (3,125 places added, where it
// may grow by 1 MiB whatever its size). Before, each was applied.
TEST_F(PatchRunTest, AResultThatCostsMoreThanAGuideMayIsRefused) {
  EXPECT_EQ(run({"UPDATE restaurants SET name = " + doubled(19) + " WHERE id = 100"}).description(),
            "result is refused (restaurants.name holds a text of 524288 bytes, more than 262144)");
  EXPECT_EQ(read("SELECT name FROM restaurants WHERE id = 100"), "Casa Pepe");
  EXPECT_EQ(run({"UPDATE restaurants SET name = " + doubled(18),
                 "INSERT INTO restaurants(id, county_id, name) SELECT id + 1000, county_id, name "
                 "FROM restaurants WHERE id <> 102"})
                .description(),
            "result is refused (the texts of restaurants.name take 1310720 bytes, more than "
            "1054976 for 5 places)");
  // Places of names of 48 bytes: within a guide's bounds, but their side index may take 1.8 MB
  // where the guide's took at most 263 KB.
  const std::string places =
      "INSERT INTO restaurants(id, county_id, name, search_name, address) SELECT n, 10, "
      "'Restaurante de la esquina del barrio viejo ' || n, 'restaurante de la esquina del barrio "
      "viejo ' || n, '' FROM (SELECT "
      "a.id * 10000 + b.id * 1000 + c.id * 100 + d.id * 10 + e.id AS n FROM price_ranks a, "
      "price_ranks b, price_ranks c, price_ranks d, price_ranks e)";
  PatchLimits limits;
  limits.leastGrowthBytes = 1 << 20;
  const PatchRun::Outcome refused = run({places}, limits);
  EXPECT_EQ(refused.refused, Refused::bounds);
  EXPECT_EQ(refused.description().rfind(
                "result is refused (the side index the app builds for it may take ", 0),
            0u)
      << refused.description();
  EXPECT_TRUE(run({places}).applied());
  EXPECT_EQ(read("SELECT count(*) FROM restaurants"), "3128");
}

// What the app's statements cost on the result is judged in the patch's transaction, as on any
// guide the app takes (GuideCost.h): a patch of seven statements that remakes the campaigns
// without their key and adds campaigns and pictures of one identifier (Discover's join yielded
// 9,000,000 rows at every launch and card), and one that adds rows to the extras read at every
// launch (2,500,000 of them made every launch four times as long), are refused whole.
TEST_F(PatchRunTest, AResultWhoseStatementsCostMoreThanItsRowsIsRefused) {
  const PatchRun::Outcome campaigns = run(costly_patches::campaignsOfOneIdentifier(300));
  EXPECT_EQ(campaigns.refused, Refused::cost);
  EXPECT_EQ(campaigns.description(),
            "result costs more than any guide may (app_campaigns.id is no unique key (Discover's "
            "campaigns join their pictures on it))");
  EXPECT_EQ(read("SELECT count(*) FROM app_campaigns"), "0");
  EXPECT_EQ(run(costly_patches::extrasRows(2000)).description(),
            "result is refused (extras has 2003 rows, more than 1024 for 3 places)");
  EXPECT_EQ(read("SELECT count(*) FROM extras"), "3");
  // A temporary table of the patch's, under the name of a table the app reads, stands in for
  // nothing: the guide's own table is judged. Here one campaign of a value of 256 KiB with 300
  // pictures, each a row of the join carrying the value (75 MB at every card).
  std::string value = "'ab'";
  for (int i = 0; i < 17; ++i) value = "hex(" + value + ")";
  const std::vector<std::string> wide = {
      "INSERT INTO app_campaigns(id, action, action_value, action_value_en, position, valid_to) "
      "VALUES (1, 'url', " +
          value + ", " + value + ", 1, '2999-12-31')",
      "INSERT INTO app_campaign_images(campaign_id, lang) SELECT 1, 'any'" +
          costly_patches::rowsDrawn(300)};
  EXPECT_EQ(run(wide).refused, Refused::cost);
  std::vector<std::string> hidden = wide;
  hidden.push_back(
      "CREATE TEMP TABLE app_campaigns(id INTEGER PRIMARY KEY, action, "
      "action_value, action_value_en, position, valid_to)");
  EXPECT_EQ(run(hidden).description().rfind(
                "result costs more than any guide may (a card's texts take ", 0),
            0u);
  EXPECT_TRUE(run(costly_patches::extrasRows(1000)).applied());
}

TEST_F(PatchRunTest, WhereTheAppReadsATableTheResultHoldsATable) {
  guide::GuideDescription withoutOptionals = test::smallGuide();
  withoutOptionals.hasOffersTable = false;
  withoutOptionals.hasPromotionsTable = false;
  guide_ = writeGuide(withoutOptionals, "without-optionals.db");
  const std::string crossJoin =
      "CREATE VIEW offers AS SELECT id AS restaurant_id, (SELECT count(*) FROM big a, big b, "
      "big c) AS price FROM restaurants";
  const struct {
    std::vector<std::string> statements;
    std::string outcome;
  } cases[] = {
      {{"CREATE TABLE big(x)", crossJoin, "INSERT INTO big VALUES (1), (2), (3)"},
       "result is refused (offers is a view, not a table)"},
      {{"CREATE VIEW Restaurants_Promoted AS SELECT id, id AS restaurant_id FROM restaurants"},
       "result is refused (restaurants_promoted is a view, not a table)"},
      {{"CREATE INDEX offers ON restaurants(name)"},
       "result is refused (offers is an index, not a table)"},
      // A view that stands in for a table the guide has is the table removed.
      {{"DROP TABLE menu", "CREATE VIEW menu AS SELECT * FROM restaurants"},
       "statement 1 removed menu, which the app reads"},
      // Real tables under those names are what a patch adds.
      {{"CREATE TABLE offers(restaurant_id, name, name_en, description, description_en, price, "
        "valid_from, valid_to)",
        "CREATE TABLE restaurants_promoted(id INTEGER PRIMARY KEY, restaurant_id, valid_to, "
        "data)"},
       "statements are applied"},
      // A promotion's picture is read by its identifier: without a key, each one shown would
      // read the whole table.
      {{"CREATE TABLE restaurants_promoted(id, restaurant_id, valid_to, data)"},
       "result costs more than any guide may (restaurants_promoted.id is no unique key (a "
       "promotion's picture is read by it))"},
      // Views under other names are the patch's own business.
      {{"CREATE VIEW offers_of_today AS SELECT * FROM restaurants"}, "statements are applied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outcome);
    EXPECT_EQ(run(c.statements).description(), c.outcome);
  }
  // Refused whole: nothing of the last refused patch is left in the copy.
  run({"CREATE TABLE big(x)", crossJoin});
  EXPECT_EQ(read("SELECT count(*) FROM sqlite_master WHERE name IN ('big', 'offers')"), "0");
}

// Where the app reads a table, the result holds a table of the shape its statements read, or is
// refused whole: a table without rowid (the offers are read in the order of their rows, and
// the offers tab stayed empty on one), a column named rowid where the rows are read in that
// order, or a text type where the app reads numbers (ids that match nothing, flags that test
// false). Another order of columns, added ones, columns without a type, collations and a column
// named rowid where no statement reads the rows' order serve as before.
TEST_F(PatchRunTest, WhereTheAppReadsATableTheResultHasTheShapeItsStatementsRead) {
  // The same columns and rows under a new definition of the table.
  const auto recreate = [](const std::string& table, const std::string& definition,
                           const std::string& columns = "*") {
    return std::vector<std::string>{
        "CREATE TABLE shape_copy AS SELECT " + columns + " FROM " + table,
        "DROP TABLE " + table,
        "CREATE TABLE " + table + definition,
        "INSERT INTO " + table + " SELECT * FROM shape_copy",
        "DROP TABLE shape_copy",
    };
  };
  const std::string offerColumns =
      "id, restaurant_id, name, name_en, description, description_en, price, valid_from, valid_to";
  const struct {
    const char* name;
    std::vector<std::string> statements;
    std::string outcome;
  } cases[] = {
      {"offers without rowid",
       recreate("offers",
                "(id INTEGER PRIMARY KEY, restaurant_id INTEGER NOT NULL, name TEXT, name_en TEXT, "
                "description TEXT, description_en TEXT, price REAL, valid_from TEXT, valid_to "
                "TEXT) WITHOUT ROWID"),
       "result is refused (offers is a table without rowid)"},
      {"a link table without rowid",
       recreate("Restaurants_Cuisines",
                "(restaurant_id INTEGER, cuisine_id INTEGER, PRIMARY KEY (restaurant_id, "
                "cuisine_id)) WITHOUT ROWID"),
       "result is refused (restaurants_cuisines is a table without rowid)"},
      // Its own columns named rowid, oid and _rowid_ do not hide that it has none.
      {"a table without rowid whose columns take every name of a rowid",
       recreate("states", "(id INTEGER PRIMARY KEY, name TEXT, rowid, oid, _rowid_) WITHOUT ROWID",
                "id, name, id, id, id"),
       "result is refused (states is a table without rowid)"},
      {"a column named rowid where the offers' order is read",
       recreate("offers", "(rowid, " + offerColumns + ")", "-id, *"),
       "result is refused (offers has a column named rowid)"},
      {"place ids of a text type",
       recreate("restaurants",
                "(id TEXT PRIMARY KEY, county_id INTEGER, name, search_name, address, phone, "
                "price_rank_id, oof, oof_reason, oof_reason_en, has_menu, has_gallery, latitud, "
                "longitud, horario, horario_en, description, description_en, email, "
                "rest_group_id, profile_url)"),
       "result is refused (restaurants.id is of a text type)"},
      {"a flag of a text type",
       recreate("restaurants",
                "(id INTEGER PRIMARY KEY, county_id INTEGER, name, search_name, address, phone, "
                "price_rank_id, oof VARCHAR(1), oof_reason, oof_reason_en, has_menu, has_gallery, "
                "latitud, longitud, horario, horario_en, description, description_en, email, "
                "rest_group_id, profile_url)"),
       "result is refused (restaurants.oof is of a text type)"},
      {"offer prices of a text type",
       recreate("offers",
                "(id INTEGER PRIMARY KEY, restaurant_id INT, name, name_en, description, "
                "description_en, price CLOB, valid_from, valid_to)"),
       "result is refused (offers.price is of a text type)"},
      // What serves as before.
      {"offers in another order of columns, with one more, without types",
       recreate("offers",
                "(valid_to, valid_from, price, description_en, description, name_en, name, "
                "restaurant_id, id INTEGER PRIMARY KEY, note)",
                "valid_to, valid_from, price, description_en, description, name_en, name, "
                "restaurant_id, id, 'added'"),
       "statements are applied"},
      {"numeric and real types, texts of any type and collation",
       recreate("menu_entries",
                "(id INTEGER PRIMARY KEY, menu_id NUMERIC, name TEXT COLLATE NOCASE, name_en "
                "INTEGER, price DOUBLE, custom_category TEXT COLLATE RTRIM, custom_category_en)"),
       "statements are applied"},
      {"a column named rowid where no statement reads the order of the rows",
       recreate("counties", "(rowid, id INTEGER PRIMARY KEY, state_id INTEGER, name TEXT)", "0, *"),
       "statements are applied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.statements).description(), c.outcome);
  }
  // Refused whole: the copy keeps its offers table as it was.
  run(cases[0].statements);
  EXPECT_EQ(read("SELECT count(*) FROM sqlite_master WHERE sql LIKE '%WITHOUT ROWID%'"), "0");
}

// The app ending stops a patch where it stands, between statements or inside one; the copy is
// as it was, and nothing of the patch is at fault.
TEST_F(PatchRunTest, APatchStopsWhenTheAppEnds) {
  const std::string patch = file("update-20170301-20170315.db");
  ASSERT_TRUE(guide::buildPatch(
      std::vector<std::string>{"UPDATE restaurants SET name = 'X' WHERE id = 100",
                               "UPDATE restaurants SET name = 'Y' WHERE id = 100"},
      patch));
  PatchRun::Outcome outcome = runFile(patch, {}, {}, [](int64_t done, int64_t) {
    if (done == 1) PatchGuard::stopAll();
  });
  EXPECT_EQ(outcome.refused, Refused::stopped);
  EXPECT_EQ(outcome.description(), "statements were stopped (the app is ending)");
  EXPECT_EQ(outcome.done, 1);
  EXPECT_EQ(read("SELECT name FROM restaurants WHERE id = 100"), "Casa Pepe");
  platform::resetForTests();
  // Inside a statement (here, when the clock is read a few times into it); any that starts
  // later stops at once.
  class EndingClock final : public platform::Clock {
   public:
    double now() const override {
      if (++reads_ == 5) PatchGuard::stopAll();
      return platform::kManualClockStart;
    }

   private:
    mutable int reads_ = 0;
  };
  platform::useClock(std::make_shared<EndingClock>());
  outcome =
      run({"UPDATE restaurants SET phone = (SELECT count(*) FROM price_ranks a, "
           "price_ranks b, price_ranks c, price_ranks d, price_ranks e, price_ranks f, "
           "price_ranks g, price_ranks h, price_ranks i, price_ranks j)"});
  EXPECT_EQ(outcome.description(), "statements were stopped (the app is ending)");
  EXPECT_EQ(outcome.done, 0);
  EXPECT_EQ(run({"UPDATE restaurants SET name = 'X'"}).refused, Refused::stopped);
  EXPECT_TRUE(PatchGuard::isStoppingAll());
}

}  // namespace
