// A patch's rows run on a copy of the small guide under the patch rules and bounds, as the app
// applies a downloaded patch and the guide builder checks one: what is refused, and why.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "database/PatchRun.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/services/Database.h"
#include "support/GuideFixture.h"

namespace {

using Refused = PatchRun::Outcome::Refused;

// SQL for a text of 2^levels characters, made by the patch itself (each hex doubles it).
std::string doubled(int levels) {
  std::string text = "'x'";
  for (int i = 0; i < levels; ++i) text = "hex(" + text + ")";
  return text;
}

class PatchRunTest : public test::GuideTest {
 protected:
  void SetUp() override { guide_ = writeGuide(test::smallGuide()); }

  std::string file(const std::string& name) const { return platform::temporaryPath() + "/" + name; }

  // Runs the statements, one row each numbered from 1, on a fresh copy of the guide.
  PatchRun::Outcome run(const std::vector<std::string>& statements,
                        const PatchLimits& limits = {}) {
    const std::string patch = file("update-20170301-20170315.db");
    std::filesystem::remove(patch);
    EXPECT_TRUE(guide::buildPatch(statements, patch));
    return runFile(patch, limits);
  }

  // Runs the patch file on a fresh copy of the guide.
  PatchRun::Outcome runFile(const std::string& patchPath, const PatchLimits& limits = {}) {
    std::filesystem::copy_file(guide_, copyPath(),
                               std::filesystem::copy_options::overwrite_existing);
    auto patch = platform::DatabaseQueue::open(patchPath, platform::kOpenReadOnly);
    copy_ = platform::DatabaseQueue::open(copyPath(), platform::kOpenReadWrite);
    EXPECT_TRUE(patch && copy_);
    copy_->inDatabase([](platform::Database& db) { db.setKey(test::kTestGuideKey); });
    return PatchRun::run(*patch, *copy_, limits);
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

// The patch's time is the app's clock since it started, checked as the engine works.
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
  // A statement longer than a value may be is not read.
  PatchLimits limits;
  limits.valueBytes = 1000;
  const PatchRun::Outcome outcome =
      run({"UPDATE restaurants SET description = '" + std::string(2000, 'x') + "'"}, limits);
  EXPECT_EQ(outcome.description(), "table of statements is refused (string or blob too big)");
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

// The bounds are user defaults; a value that is absent, not positive or not a number leaves the
// generous default.
TEST_F(PatchRunTest, TheBoundsAreUserDefaults) {
  auto& defaults = platform::NSUserDefaults::standardUserDefaults();
  const PatchLimits shipped = PatchLimits::fromUserDefaults();
  EXPECT_EQ(shipped.work, 5'000'000'000);
  EXPECT_EQ(shipped.seconds, 300);
  EXPECT_EQ(shipped.valueBytes, 256 << 20);
  EXPECT_EQ(shipped.memoryBytes, 1 << 30);
  defaults.setInteger("max-patch-work", 1000);
  defaults.setDouble("max-patch-seconds", 2.5);
  defaults.setInteger("max-patch-value-bytes", 4096);
  defaults.setString("max-patch-memory", "8000000");
  const PatchLimits set = PatchLimits::fromUserDefaults();
  EXPECT_EQ(set.work, 1000);
  EXPECT_EQ(set.seconds, 2.5);
  EXPECT_EQ(set.valueBytes, 4096);
  EXPECT_EQ(set.memoryBytes, 8'000'000);
  defaults.setInteger("max-patch-work", 0);
  defaults.setString("max-patch-seconds", "nan");
  defaults.setInteger("max-patch-value-bytes", -1);
  defaults.setString("max-patch-memory", "lots");
  const PatchLimits odd = PatchLimits::fromUserDefaults();
  EXPECT_EQ(odd.work, shipped.work);
  EXPECT_EQ(odd.seconds, shipped.seconds);
  EXPECT_EQ(odd.valueBytes, shipped.valueBytes);
  EXPECT_EQ(odd.memoryBytes, shipped.memoryBytes);
}

}  // namespace
