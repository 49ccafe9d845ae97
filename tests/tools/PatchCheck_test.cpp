// The guide builder finds what the app would make of a patch before it is made or published.
#include "guide/PatchCheck.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "guide/GuideBuilder.h"
#include "platform/services/Database.h"
#include "support/CostlyPatches.h"
#include "support/GuideFixture.h"
#include "support/TempDir.h"

namespace guide {
namespace {

using Kind = PatchVerdict::Kind;
constexpr const char* kToNewer = "UPDATE extras SET val='20170315' WHERE key='version_date'";

// A verdict as one line: "accepted", "refused: …", "elsewhere: …", "damaged: …", "failed: …".
std::string text(const PatchVerdict& verdict) {
  switch (verdict.kind) {
    case Kind::accepted:
      return "accepted";
    case Kind::refused:
      return "refused: " + verdict.message;
    case Kind::elsewhere:
      return "elsewhere: " + verdict.message;
    case Kind::damaged:
      return "damaged: " + verdict.message;
    case Kind::failed:
      return "failed: " + verdict.message;
  }
  return {};
}

class PatchCheckTest : public testing::Test {
 protected:
  void SetUp() override {
    GuideDescription old = test::smallGuide();
    old.hasProfileUrlColumn = false;
    ASSERT_TRUE(buildGuide(old, oldGuide_, key_));
  }

  // A patch of the statements (numbered from 1), from the old guide's date to 20170315.
  std::string patch(const std::vector<std::string>& statements) {
    const std::string path =
        dir_.file("p" + std::to_string(++patches_)) + "/" + patchFileName("20170301", "20170315");
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    EXPECT_TRUE(buildPatch(statements, path));
    return path;
  }

  test::TempDir dir_;
  const std::string key_ = test::kTestGuideKey;
  const std::string oldGuide_ = dir_.file("zarbuto-20170301.db");
  int patches_ = 0;
};

// Without the guide a patch starts from, its statements run on an empty guide of every table:
// the app's rules and schema check name the statement the app would refuse.
TEST_F(PatchCheckTest, StatementsTheAppRefusesAreNamedWithItsReason) {
  const struct {
    std::vector<std::string> statements;
    std::string verdict;
  } cases[] = {
      {{"UPDATE restaurants SET name = 'x' WHERE id = 1", "SELECT load_extension('x')", kToNewer},
       "refused: statement 2 is refused (not authorized to use function: load_extension)"},
      {{"ATTACH DATABASE 'x.db' AS x"}, "refused: statement 1 is refused (not authorized)"},
      {{"UPDATE restaurants SET description = printf('%.*c', 900000000, 'x')"},
       "refused: statement 1 is refused (not authorized to use function: printf)"},
      {{"UPDATE no_such_table SET a = 1"},
       "refused: statement 1 is refused (no such table: no_such_table)"},
      {{"UPDATE restaurants SET name = 'x'", "DROP TABLE menu"},
       "refused: statement 2 removed menu, which the app reads"},
      {{"UPDATE restaurants SET name = upper(name)", "CREATE INDEX n ON restaurants(name)",
        kToNewer},
       "accepted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verdict);
    EXPECT_EQ(text(checkPatch(patch(c.statements))), c.verdict);
  }
}

// Given the guide it starts from, a patch runs on a copy of it: what depends on the guide's rows
// and columns is found as the app finds it, and the guide itself is left as it is.
TEST_F(PatchCheckTest, OnTheGuideItStartsFromWhatDependsOnItsRowsIsFound) {
  const std::string addColumn =
      patch({"ALTER TABLE restaurants ADD COLUMN profile_url TEXT", kToNewer});
  EXPECT_EQ(text(checkPatch(addColumn)),
            "refused: statement 1 is refused (duplicate column name: profile_url)");
  EXPECT_EQ(text(checkPatch(addColumn, oldGuide_, key_)), "accepted");
  const std::string duplicate =
      patch({"INSERT INTO restaurants(id, county_id, name) VALUES (100, 10, 'Otra')", kToNewer});
  EXPECT_EQ(text(checkPatch(duplicate)), "accepted");
  EXPECT_EQ(text(checkPatch(duplicate, oldGuide_, key_)),
            "refused: statement 1 is refused (UNIQUE constraint failed: restaurants.id)");
  // The result must be a guide the app would use.
  EXPECT_EQ(text(checkPatch(patch({"DELETE FROM price_ranks", kToNewer}), oldGuide_, key_)),
            "refused: result answers no probe (no row in price_ranks): the app would not use it");
  EXPECT_EQ(text(checkPatch(addColumn, oldGuide_, "another!!!")),
            "failed: cannot read " + oldGuide_ + " (not a guide, or another key)");
  EXPECT_EQ(guideVersionDate(oldGuide_, key_), "20170301");
}

// What the app requires of what a patch leaves is checked on the empty guide (whose version date
// is the FROM date of the patch's name) and on the guide the patch starts from: the version date
// of the result, the schema's growth. How much a guide may grow is relative to its size: it is
// checked only on the guide the patch starts from.
TEST_F(PatchCheckTest, WhatThePatchLeavesIsCheckedAsTheAppChecksIt) {
  const std::string notThat = ", not 20170315 as its name says";
  const std::string big(2 << 20, 'x');
  const struct {
    std::vector<std::string> statements;
    std::string verdict;
  } cases[] = {
      {{"UPDATE restaurants SET name = 'x'"},
       "refused: result has version date 20170301" + notThat},
      {{"UPDATE extras SET val = '99991231' WHERE key = 'version_date'"},
       "refused: result has version date 99991231" + notThat},
      {{"UPDATE extras SET val = '20170315' || char(0) WHERE key = 'version_date'"},
       "refused: result has version date 20170315\\x00" + notThat},
      {{"CREATE VIEW a AS SELECT '" + big + "' AS x", "CREATE VIEW b AS SELECT '" + big + "' AS x",
        kToNewer},
       "refused: statement 2 is refused (it makes the schema larger than a patch may)"},
      {{"CREATE VIEW a AS SELECT hex(randomblob(8)) AS x", kToNewer},
       "refused: statement 1 is refused (not authorized to use function: randomblob)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verdict);
    const std::string path = patch(c.statements);
    EXPECT_EQ(text(checkPatch(path)), c.verdict);
    EXPECT_EQ(text(checkPatch(path, oldGuide_, key_)), c.verdict);
  }
  // A file checked under another name (a scratch copy) is judged by the patch's name.
  const std::string scratch = dir_.file("scratch.checking");
  std::filesystem::copy_file(patch({kToNewer}), scratch);
  EXPECT_EQ(text(checkPatch(scratch, std::nullopt, std::nullopt, "update-20170301-20170315.db")),
            "accepted");
  EXPECT_EQ(text(checkPatch(scratch, std::nullopt, std::nullopt, "update-20170301-20170316.db")),
            "refused: result has version date 20170315, not 20170316 as its name says");
  // Rows of a megabyte for every five places of the guide, four times over: nothing on the
  // empty guide, far more than the small guide may grow by.
  std::string megabyte = "'x'";
  for (int i = 0; i < 20; ++i) megabyte = "hex(" + megabyte + ")";
  const std::string fill =
      patch({"CREATE TABLE x AS SELECT a.id || " + megabyte +
                 " AS v FROM restaurants a, restaurants b, restaurants c, restaurants d, "
                 "price_ranks e",
             kToNewer});
  EXPECT_EQ(text(checkPatch(fill)), "accepted");
  EXPECT_EQ(text(checkPatch(fill, oldGuide_, key_)),
            "refused: statement 1 is refused (it makes the guide larger than a patch may)");
}

// What the app's statements would cost on the result, and how many rows it holds of every table
// the app reads, are judged as the app judges them, with its words: a patch that remakes the
// campaigns without their key (Discover's join then yields a row for every pair of a campaign
// and a picture of one identifier), one that adds rows to the extras the app reads at every
// launch; and a guide that holds such campaigns is not published.
TEST_F(PatchCheckTest, WhatTheResultCostsTheAppIsJudgedAsTheAppJudgesIt) {
  std::vector<std::string> campaigns = costly_patches::campaignsOfOneIdentifier(300);
  campaigns.push_back(kToNewer);
  std::vector<std::string> extras = costly_patches::extrasRows(2000);
  extras.push_back(kToNewer);
  const std::string noKey =
      "refused: result costs more than any guide may (app_campaigns.id is no unique key "
      "(Discover's campaigns join their pictures on it))";
  EXPECT_EQ(text(checkPatch(patch(campaigns))), noKey);
  EXPECT_EQ(text(checkPatch(patch(campaigns), oldGuide_, key_)), noKey);
  EXPECT_EQ(text(checkPatch(patch(extras), oldGuide_, key_)),
            "refused: result is refused (extras has 2003 rows, more than 1024 for 3 places)");
  // The same rows by a guide of their own.
  const PatchVerdict applied =
      applyPatch(oldGuide_, patch({"UPDATE restaurants SET name = 'x'", kToNewer}),
                 dir_.file("zarbuto-20170315.db"), key_);
  ASSERT_TRUE(applied.accepted()) << applied.message;
  auto queue = platform::DatabaseQueue::open(applied.written, platform::kOpenReadWrite);
  queue->inDatabase([&](platform::Database& db) {
    ASSERT_TRUE(db.setKey(key_));
    for (const std::string& statement : costly_patches::campaignsOfOneIdentifier(300))
      ASSERT_TRUE(db.executeStatements(statement)) << db.lastErrorMessage();
  });
  queue->close();
  EXPECT_EQ(text(checkGuide(applied.written, key_)),
            "refused: the guide " + applied.written +
                " costs more than any guide may (app_campaigns.id is no unique key (Discover's "
                "campaigns join their pictures on it)): the app would not use it");
}

TEST_F(PatchCheckTest, ApplyingWritesThePatchedGuideUnderItsDate) {
  const std::string rename =
      patch({"UPDATE restaurants SET name = 'La Guarida' WHERE id = 100", kToNewer});
  const std::string out = dir_.file("new");
  std::filesystem::create_directories(out);
  const PatchVerdict applied = applyPatch(oldGuide_, rename, out, key_);
  EXPECT_EQ(text(applied), "accepted");
  EXPECT_EQ(applied.written, out + "/zarbuto-20170315.db");
  EXPECT_EQ(guideVersionDate(applied.written, key_), "20170315");
  // The patched guide is the one the patch leads to; guides of another date or other tables
  // are not.
  EXPECT_EQ(text(checkPatchLeadsTo(rename, oldGuide_, applied.written, key_)), "accepted");
  GuideDescription other = test::smallGuide();
  other.setVersionDate("20170316");
  ASSERT_TRUE(buildGuide(other, dir_.file("other-date.db"), key_));
  EXPECT_EQ(text(checkPatchLeadsTo(rename, oldGuide_, dir_.file("other-date.db"), key_)),
            "elsewhere: applied to " + oldGuide_ +
                ", it gives a guide of 20170315, the published guide is of 20170316");
  other.setVersionDate("20170315");
  ASSERT_TRUE(buildGuide(other, dir_.file("other-columns.db"), key_));
  EXPECT_EQ(text(checkPatchLeadsTo(rename, oldGuide_, dir_.file("other-columns.db"), key_)),
            "elsewhere: applied to " + oldGuide_ +
                ", it gives a guide without the column restaurants.profile_url");
  // A patch the app refuses writes nothing.
  const PatchVerdict refused =
      applyPatch(oldGuide_, patch({"SELECT load_extension('x')"}), dir_.file("refused.db"), key_);
  EXPECT_EQ(text(refused),
            "refused: statement 1 is refused (not authorized to use function: load_extension)");
  EXPECT_FALSE(std::filesystem::exists(dir_.file("refused.db")));
}

}  // namespace
}  // namespace guide
