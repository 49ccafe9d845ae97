#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "database/PatchApplier.h"
#include "database/PatchGuard.h"
#include "database/Restaurants.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileSteps.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "support/GuideFixture.h"

namespace {

using test::GuideTest;

// Records the patch reports as short texts, with the thread they arrived on.
class RecordingPatchDelegate final : public PatchDelegate {
 public:
  void patchProgress(int64_t done, int64_t total) override {
    add("progress " + std::to_string(done) + "/" + std::to_string(total));
  }
  void patchSucceeded() override { add("succeeded"); }
  void patchFailed(const std::string& message, PatchFailedAction action) override {
    add("failed: " + message +
        (action == PatchFailedAction::doNothing ? " / doNothing" : " / downloadFullDB"));
  }
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::set<std::thread::id> threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  void add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    threads_.insert(std::this_thread::get_id());
  }
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  std::set<std::thread::id> threads_;
};

using Events = std::vector<std::string>;

constexpr const char* kNewVersion = "UPDATE extras SET val='20170315' WHERE key='version_date'";

class RestaurantsPatchesTest : public GuideTest {
 protected:
  // Opens the small guide of 2017-03-01 with a recording patch delegate.
  void SetUp() override {
    writeGuide(test::smallGuide());
    r_ = openGuide();
    ASSERT_TRUE(r_->ready());
    r_->setPatchDelegate(delegate_);
  }

  // Patches wait in the app's folder for them, as the downloader leaves them.
  std::string patchPath(const std::string& name = "update-20170301-20170315.db") {
    std::filesystem::create_directories(platform::applicationSupportPath());
    return platform::applicationSupportPath() + "/" + name;
  }
  // Writes a patch and makes it the pending one.
  std::string pendRows(const std::vector<guide::PatchRow>& rows,
                       const std::string& name = "update-20170301-20170315.db") {
    const std::string path = patchPath(name);
    EXPECT_TRUE(guide::buildPatch(rows, path));
    defaults().setString("patch-available", path);
    return path;
  }
  std::string pend(const std::vector<std::string>& statements,
                   const std::string& name = "update-20170301-20170315.db") {
    std::vector<guide::PatchRow> rows;
    for (const std::string& s : statements) rows.push_back({int64_t(rows.size() + 1), s});
    return pendRows(rows, name);
  }
  static platform::NSUserDefaults& defaults() {
    return platform::NSUserDefaults::standardUserDefaults();
  }
  bool pending() const { return defaults().stringForKey("patch-available").has_value(); }
  std::string workingCopy() const {
    return platform::applicationSupportPath() + "/zarbuto-20170301.db";
  }
  std::string guideName() const { return std::filesystem::path(r_->databasePath()).filename(); }
  // The downloader's hand-over: a reload on a worker, which applies the pending patch.
  void reloadOnWorker() {
    std::thread([&] { r_->reload(); }).join();
  }

  std::shared_ptr<RecordingPatchDelegate> delegate_ = std::make_shared<RecordingPatchDelegate>();
  std::shared_ptr<Restaurants> r_;
};

TEST_F(RestaurantsPatchesTest, DateRangeOfPatchNames) {
  struct Case {
    const char* name;
    const char* from;
    const char* to;
  };
  const Case cases[] = {
      {"update-20170301-20170315.db", "20170301", "20170315"},
      {"/tmp/x/20170301-20170315.db", "20170301", "20170315"},
      {"update-20170301-20170315xdb", "20170301", "20170315"},  // the dot is any character
      {"update-20170301-20170315édb", "20170301", "20170315"},
      {"update-20170301-20170315.db.zip", "", ""},
      {"update-2017031-20170315.db", "", ""},
      {"update-20170301_20170315.db", "", ""},
      {"update.db", "", ""},
      {"", "", ""},
      {"update-2017030a-20170315.db", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Restaurants::dateRange(c.name),
              std::make_pair(std::string(c.from), std::string(c.to)));
  }
}

TEST_F(RestaurantsPatchesTest, APatchIsAppliedInstalledAndOpened) {
  const std::string patch = pend({"UPDATE restaurants SET name='Casa Pepe Dos' WHERE id=100",
                                  "INSERT INTO restaurants_cuisines VALUES(101, 1)", kNewVersion});
  reloadOnWorker();
  EXPECT_EQ(delegate_->events(), (Events{"progress 1/3", "progress 3/3", "succeeded"}));
  // The guide in use stays until the reload queued on the main queue opens the result.
  EXPECT_TRUE(r_->ready());
  EXPECT_EQ(guideName(), "zarbuto-20170301.db");
  EXPECT_FALSE(pending());
  EXPECT_FALSE(std::filesystem::exists(patch));
  EXPECT_FALSE(std::filesystem::exists(workingCopy()));
  ASSERT_TRUE(inDocuments("zarbuto-20170315.db"));
  EXPECT_TRUE(platform::NSFileManager::defaultManager().isExcludedFromBackup(
      documentsFile("zarbuto-20170315.db")));
  EXPECT_TRUE(inDocuments("zarbuto-20170301.db"));

  platform::runUntilIdle();
  EXPECT_TRUE(r_->ready());
  EXPECT_EQ(guideName(), "zarbuto-20170315.db");
  r_->waitForBackgroundWork();  // the guide before is deleted off the main thread
  EXPECT_FALSE(inDocuments("zarbuto-20170301.db"));
  EXPECT_EQ(r_->brief(100)->name, "Casa Pepe Dos");
  EXPECT_EQ(r_->cuisinesOf(101), (std::vector<int64_t>{1, 3}));
  EXPECT_EQ(r_->fullTextSearch("dos"), (IdSet{100}));  // the index was rebuilt
}

TEST_F(RestaurantsPatchesTest, ReportsArriveOnTheApplyingThread) {
  pend({kNewVersion});
  std::thread worker([&] { r_->reload(); });
  const std::thread::id id = worker.get_id();
  worker.join();
  EXPECT_EQ(delegate_->threads(), (std::set<std::thread::id>{id}));
  platform::runUntilIdle();
  EXPECT_EQ(guideName(), "zarbuto-20170315.db");
}

// A clock that moves on by `step` seconds each time it is read.
class SteppingClock final : public platform::Clock {
 public:
  explicit SteppingClock(double step) : step_(step) {}
  double now() const override { return now_ += step_; }

 private:
  const double step_;
  mutable double now_ = 1'800'000'000.0;
};

TEST_F(RestaurantsPatchesTest, ProgressIsReportedAtMostEveryFiftyMilliseconds) {
  std::vector<std::string> statements(9, "UPDATE restaurants SET phone='1' WHERE id=100");
  statements.push_back(kNewVersion);
  pend(statements);
  // Read twice a row (the bound on the patch's time before its statement, the report after
  // it): 0.02 seconds a row.
  platform::useClock(std::make_shared<SteppingClock>(0.01));
  reloadOnWorker();
  EXPECT_EQ(delegate_->events(), (Events{"progress 1/10", "progress 4/10", "progress 7/10",
                                         "progress 10/10", "progress 10/10", "succeeded"}));
}

TEST_F(RestaurantsPatchesTest, NullPatchRowsRunNothingButCount) {
  pendRows({{2, std::nullopt},
            {1, "UPDATE restaurants SET phone='1'"},
            {4, kNewVersion},
            {3, std::nullopt}});
  reloadOnWorker();
  EXPECT_EQ(delegate_->events(), (Events{"progress 1/4", "progress 4/4", "succeeded"}));
}

TEST_F(RestaurantsPatchesTest, APatchForAnotherVersionIsDroppedSilently) {
  for (const char* name : {"update-20170215-20170301.db", "update-20170302-20170315.db"}) {
    SCOPED_TRACE(name);
    const std::string patch = pend({kNewVersion}, name);
    reloadOnWorker();
    EXPECT_TRUE(delegate_->events().empty());
    EXPECT_FALSE(pending());
    EXPECT_FALSE(std::filesystem::exists(patch));
    EXPECT_TRUE(r_->ready());
    EXPECT_EQ(guideName(), "zarbuto-20170301.db");
  }
}

TEST_F(RestaurantsPatchesTest, AMissingPatchFileIsForgotten) {
  defaults().setString("patch-available", patchPath());
  reloadOnWorker();
  EXPECT_FALSE(pending());
  EXPECT_TRUE(delegate_->events().empty());
  EXPECT_TRUE(r_->ready());
  EXPECT_FALSE(std::filesystem::exists(workingCopy()));
}

// The pending patch is a stored path: one that leads anywhere but a patch file of the app's
// folder for patches is forgotten. Nothing outside that folder is opened or removed; a file of
// the folder whose name carries no dates is no patch the app can apply, and goes with it.
TEST_F(RestaurantsPatchesTest, APendingPatchOutsideTheAppsFolderOrWithoutDatesIsForgotten) {
  const std::string name = "update-20170301-20170315.db";
  const std::string outside = platform::temporaryPath() + "/" + name;
  ASSERT_TRUE(guide::buildPatch({{1, kNewVersion}}, outside));
  std::filesystem::create_directories(patchPath("deeper"));
  std::filesystem::create_symlink(outside, patchPath("link-" + name));
  std::ofstream(patchPath("notes.txt")) << "not a patch";
  ASSERT_TRUE(guide::buildPatch({{1, kNewVersion}}, patchPath("update.db")));
  ASSERT_TRUE(guide::buildPatch({{1, kNewVersion}}, patchPath("update-20170301.db")));
  const std::string documents = platform::documentsPath();
  const std::vector<std::string> paths = {
      outside,
      patchPath("../" + name),
      patchPath("deeper/../../" + name),
      patchPath("link-" + name),
      patchPath(""),
      patchPath("deeper"),
      patchPath("notes.txt"),
      patchPath("update.db"),
      patchPath("update-20170301.db"),
      documents + "/zarbuto-20170301.db",
  };
  for (const std::string& path : paths) {
    defaults().setString("patch-available", path);
    reloadOnWorker();
    EXPECT_FALSE(pending()) << path;
    EXPECT_TRUE(delegate_->events().empty()) << path;
    EXPECT_TRUE(r_->ready()) << path;
    EXPECT_EQ(guideName(), "zarbuto-20170301.db") << path;
  }
  EXPECT_TRUE(std::filesystem::exists(outside));
  EXPECT_TRUE(std::filesystem::exists(documents + "/zarbuto-20170301.db"));
  EXPECT_TRUE(std::filesystem::is_directory(patchPath("deeper")));
  EXPECT_TRUE(std::filesystem::is_symlink(patchPath("link-" + name)));
  for (const char* name : {"notes.txt", "update.db", "update-20170301.db"})
    EXPECT_FALSE(std::filesystem::exists(patchPath(name))) << name;
}

// A rolled-back patch is dropped (setting and file); the recovery is the full download.
TEST_F(RestaurantsPatchesTest, AFailingStatementRollsBackAndDropsThePatch) {
  const std::string patch = pend({"UPDATE restaurants SET name='X' WHERE id=100",
                                  "UPDATE restaurants SET name='Y' WHERE id=101",
                                  "UPDATE no_such_table SET a=1", kNewVersion});
  reloadOnWorker();
  EXPECT_EQ(delegate_->events(),
            (Events{"progress 1/4", "failed: failed to apply patches / downloadFullDB"}));
  EXPECT_FALSE(pending());
  EXPECT_FALSE(std::filesystem::exists(patch));
  EXPECT_FALSE(std::filesystem::exists(workingCopy()));
  EXPECT_FALSE(inDocuments("zarbuto-20170315.db"));
  EXPECT_TRUE(r_->ready());
  EXPECT_EQ(guideName(), "zarbuto-20170301.db");
  EXPECT_EQ(r_->brief(100)->name, "Casa Pepe");
  // The next open does not try it again.
  reloadOnWorker();
  EXPECT_EQ(delegate_->events().size(), 2u);
}

// Patch statements may not reach other files, change the connection, split the transaction or
// load code: such a patch is refused and dropped.
TEST_F(RestaurantsPatchesTest, StatementsBeyondTheGuideAreRefused) {
  const std::string outside = container_.home() + "/outside.db";
  const std::string statements[] = {
      "ATTACH DATABASE '" + outside + "' AS outside",
      "ATTACH DATABASE '" + outside + "' AS outside; CREATE TABLE outside.t(a)",
      "DETACH DATABASE main",
      "PRAGMA writable_schema=1",
      "PRAGMA rekey='other'",
      "COMMIT",
      "BEGIN",
      "SAVEPOINT a",
      "SELECT load_extension('/tmp/x')",
      "UPDATE restaurants SET phone = load_extension('/tmp/x')",
      // Only the plain built-in functions, and no statement that only reads.
      "UPDATE restaurants SET description = randomblob(1000000000)",
      "UPDATE restaurants SET description = printf('%.*c', 1000000000, 'x')",
      "SELECT fts3_tokenizer('unicode61')",
      "SELECT name FROM restaurants",
      // No virtual tables, triggers, recursion or table changes beyond making and dropping.
      "CREATE VIRTUAL TABLE v USING fts4(x)",
      "CREATE TRIGGER t AFTER INSERT ON extras BEGIN DELETE FROM extras; END",
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
      "INSERT INTO extras SELECT 'k', i FROM n",
      "ALTER TABLE restaurants RENAME TO places",
      // Nothing the app reads may go: a table, or a column of one.
      "DROP TABLE restaurants",
      "DROP TABLE price_ranks; CREATE TEMP VIEW price_ranks AS SELECT 1 AS id",
      "CREATE TABLE m AS SELECT id, restaurant_id FROM menu; DROP TABLE menu; "
      "CREATE TABLE menu AS SELECT * FROM m; DROP TABLE m",
  };
  for (const std::string& statement : statements) {
    SCOPED_TRACE(statement);
    const std::string patch = pend({statement, kNewVersion});
    auto delegate = std::make_shared<RecordingPatchDelegate>();
    r_->setPatchDelegate(delegate);
    reloadOnWorker();
    // Refused at its statement, or (what it takes away) once every statement has run.
    const Events events = delegate->events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "failed: failed to apply patches / downloadFullDB");
    EXPECT_LE(events.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_FALSE(pending());
    EXPECT_FALSE(std::filesystem::exists(patch));
    EXPECT_FALSE(inDocuments("zarbuto-20170315.db"));
    EXPECT_EQ(guideName(), "zarbuto-20170301.db");
    EXPECT_EQ(r_->verify(documentsFile("zarbuto-20170301.db")).has_value(), true);
  }
}

// A refusal names the statement (by its row's number) and why, in one console line.
TEST_F(RestaurantsPatchesTest, ARefusalNamesTheStatementAndWhy) {
  const struct {
    std::vector<guide::PatchRow> rows;
    std::string line;
  } cases[] = {
      {{{10, "UPDATE restaurants SET name='X' WHERE id=100"},
        {20, "SELECT rtreenode(2, x'0000FFFF')"},
        {30, kNewVersion}},
       "statement 20 is refused (not authorized to use function: rtreenode)"},
      {{{1, "UPDATE restaurants SET name = hex(fts3_tokenizer('simple'))"}, {2, kNewVersion}},
       "statement 1 is refused (not authorized to use function: fts3_tokenizer)"},
      {{{1, "UPDATE restaurants SET name='X' WHERE id=100"}, {2, "SELECT count(*) FROM menu"}},
       "statement 2 is refused (it only reads)"},
      {{{7, "UPDATE no_such_table SET a = 1"}},
       "statement 7 is refused (no such table: no_such_table)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    pendRows(c.rows);
    platform::LogCapture console;
    reloadOnWorker();
    EXPECT_EQ(console.text(), "The patch's " + c.line + ": the patch is not applied");
    EXPECT_FALSE(pending());
    EXPECT_EQ(guideName(), "zarbuto-20170301.db");
    EXPECT_EQ(r_->brief(100)->name, "Casa Pepe");
  }
}

TEST_F(RestaurantsPatchesTest, APatchFileThatIsNoDatabaseStopsAtOnce) {
  const std::string patch = patchPath();
  std::ofstream(patch) << "not a database at all";
  defaults().setString("patch-available", patch);
  reloadOnWorker();
  EXPECT_EQ(delegate_->events(), (Events{"failed: failed to apply patches / downloadFullDB"}));
  EXPECT_FALSE(pending());
  EXPECT_FALSE(std::filesystem::exists(patch));
  EXPECT_TRUE(r_->ready());
}

// The patched copy must pass the probe and an integrity check before it is installed; the
// check reads the file itself, not temporary objects the patch left on its connection.
class PatchedCopyProbeTest : public RestaurantsPatchesTest,
                             public testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(PatchedCopyProbeTest, APatchedCopyThatFailsTheProbeIsNotInstalled) {
  const std::vector<std::string>& statements = GetParam();
  pend(statements);
  reloadOnWorker();
  const std::string total = std::to_string(statements.size());
  EXPECT_EQ(delegate_->events(), (Events{"progress 1/" + total, "progress " + total + "/" + total,
                                         "failed: Couldn't read version from new db / "
                                         "downloadFullDB"}));
  EXPECT_FALSE(inDocuments("zarbuto-20170315.db"));
  EXPECT_FALSE(std::filesystem::exists(workingCopy()));
  EXPECT_TRUE(r_->ready());
  EXPECT_EQ(guideName(), "zarbuto-20170301.db");
}

INSTANTIATE_TEST_SUITE_P(
    Patches, PatchedCopyProbeTest,
    testing::Values(std::vector<std::string>{"DELETE FROM price_ranks", kNewVersion},
                    std::vector<std::string>{"DELETE FROM price_ranks",
                                             "CREATE TEMP TABLE price_ranks(id)",
                                             "INSERT INTO price_ranks VALUES(1)", kNewVersion}));

// Rows are data: a patch may delete them, make and drop tables, indexes and views of its own and
// use the plain built-in functions.
TEST_F(RestaurantsPatchesTest, RowsTablesAndIndexesOfItsOwnAreData) {
  pend({"DELETE FROM restaurants WHERE id = 101", "DELETE FROM offers", "CREATE TABLE scratch(a)",
        "INSERT INTO scratch VALUES(upper(replace('x', 'x', 'y')))",
        "CREATE INDEX restaurants_name ON restaurants(name)",
        "CREATE VIEW v AS SELECT id FROM menu",
        "UPDATE restaurants SET name = (SELECT a FROM scratch) || ' ' || name WHERE id = 100",
        "DROP VIEW v; DROP TABLE scratch", kNewVersion});
  reloadOnWorker();
  EXPECT_EQ(delegate_->events().back(), "succeeded");
  platform::runUntilIdle();
  EXPECT_EQ(guideName(), "zarbuto-20170315.db");
  EXPECT_EQ(r_->brief(100)->name, "Y Casa Pepe");
  EXPECT_EQ(r_->brief(101)->name, "");
}

// A patch that does more work than the setting allows is refused whole.
TEST_F(RestaurantsPatchesTest, APatchOverItsWorkBoundIsRefused) {
  defaults().setInteger("max-patch-work", 100000);
  pend(
      {"UPDATE restaurants SET phone = (SELECT count(*) FROM price_ranks a, price_ranks b, "
       "price_ranks c, price_ranks d, price_ranks e, price_ranks f, price_ranks g, price_ranks h)",
       kNewVersion});
  platform::LogCapture console;
  reloadOnWorker();
  EXPECT_EQ(delegate_->events(), (Events{"failed: failed to apply patches / downloadFullDB"}));
  EXPECT_EQ(console.text(),
            "The patch's statement 1 is refused (it does more work than a patch may): the patch "
            "is not applied");
  EXPECT_FALSE(pending());
  EXPECT_FALSE(inDocuments("zarbuto-20170315.db"));
  EXPECT_EQ(guideName(), "zarbuto-20170301.db");
}

// The optional column of a place's web address may come with a patch.
TEST_F(RestaurantsPatchesTest, APatchMayAddAColumn) {
  guide::GuideDescription withoutWebsite = test::smallGuide();
  withoutWebsite.hasProfileUrlColumn = false;
  writeGuide(withoutWebsite);
  r_ = openGuide();
  r_->setPatchDelegate(delegate_);
  ASSERT_EQ(r_->moreInfo(100).website, "");
  pend({"ALTER TABLE restaurants ADD COLUMN profile_url TEXT",
        "UPDATE restaurants SET profile_url = 'https://casapepe.example' WHERE id = 100",
        kNewVersion});
  reloadOnWorker();
  EXPECT_EQ(delegate_->events().back(), "succeeded");
  platform::runUntilIdle();
  EXPECT_EQ(guideName(), "zarbuto-20170315.db");
  EXPECT_EQ(r_->moreInfo(100).website, "https://casapepe.example");
}

// Whatever lies in Documents under the name of the patch's result (a text, an empty or half file,
// a guide of another key, an older guide under that name) gives way to the sound result, which
// opens; so does the guide in use itself when its own name is the result's (an older guide
// copied in under a later date's name).
TEST_F(RestaurantsPatchesTest, WhatLiesUnderTheResultsNameGivesWayToIt) {
  namespace fs = std::filesystem;
  const std::string target = documentsFile("zarbuto-20170315.db");
  const std::string older = documentsFile("zarbuto-20170301.db");
  const auto size = fs::file_size(older);
  guide::GuideDescription otherKey = test::smallGuide();
  otherKey.setVersionDate("20170315");
  const std::string otherKeyFile = platform::temporaryPath() + "/other-key.db";
  ASSERT_TRUE(guide::buildGuide(otherKey, otherKeyFile, "an0ther-key"));
  struct Case {
    const char* name;
    std::function<void()> write;
  };
  const std::vector<Case> cases = {
      {"a text", [&] { std::ofstream(target) << "not a guide"; }},
      {"an empty file", [&] { std::ofstream(target).close(); }},
      {"half a guide",
       [&] {
         fs::copy_file(older, target);
         fs::resize_file(target, size / 2);
       }},
      {"a guide of another key", [&] { fs::copy_file(otherKeyFile, target); }},
      {"the guide in use", [&] { fs::rename(older, target); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(documents())) fs::remove(entry.path());
    writeGuide(test::smallGuide());
    r_->reload();
    c.write();
    r_->reload();
    ASSERT_TRUE(r_->ready());
    auto delegate = std::make_shared<RecordingPatchDelegate>();
    r_->setPatchDelegate(delegate);
    pend({"UPDATE restaurants SET name='Casa Pepe Dos' WHERE id=100", kNewVersion});
    reloadOnWorker();
    EXPECT_EQ(delegate->events().back(), "succeeded");
    platform::runUntilIdle();
    EXPECT_EQ(guideName(), "zarbuto-20170315.db");
    EXPECT_EQ(r_->brief(100).value_or(Brief{}).name, "Casa Pepe Dos");
    r_->waitForBackgroundWork();
  }
}

// A patch refused (or given up) is recorded by its dates, so that the next update takes the
// whole guide instead of it; so is one whose sound result could not be installed (its name in
// Documents taken by a folder), which would meet the same obstacle again. The record keeps the
// latest sixteen.
TEST_F(RestaurantsPatchesTest, ARefusedPatchIsRecordedByItsDates) {
  platform::PlistArray earlier;
  for (int day = 1; day <= 16; ++day)
    earlier.push_back(platform::PlistValue("20160101-201602" + std::string(day < 10 ? "0" : "") +
                                           std::to_string(day)));
  defaults().setObject("patches-given-up", platform::PlistValue(earlier));
  // A folder holds the name the result would take.
  std::filesystem::create_directory(documentsFile("zarbuto-20170310.db"));
  pend({"UPDATE extras SET val = '20170310' WHERE key = 'version_date'"},
       "update-20170301-20170310.db");
  reloadOnWorker();
  EXPECT_EQ(delegate_->events().back(), "failed: Couldn't move new db to Documents / doNothing");
  EXPECT_TRUE(PatchApplier::wasGivenUp("20170301", "20170310"));
  EXPECT_FALSE(pending());
  EXPECT_FALSE(std::filesystem::exists(workingCopy()));
  EXPECT_EQ(guideName(), "zarbuto-20170301.db");
  pend({"UPDATE no_such_table SET a = 1", kNewVersion});
  reloadOnWorker();
  EXPECT_TRUE(PatchApplier::wasGivenUp("20170301", "20170315"));
  EXPECT_FALSE(PatchApplier::wasGivenUp("20170301", "20170316"));
  const platform::PlistArray kept = *defaults().arrayForKey("patches-given-up");
  ASSERT_EQ(kept.size(), 16u);
  EXPECT_EQ(kept.front().tryString(), "20160101-20160203");
  EXPECT_EQ(kept[14].tryString(), "20170301-20170310");
  EXPECT_EQ(kept.back().tryString(), "20170301-20170315");
}

// A patch must lead to a later guide: one whose TO date is its FROM date (its result could only
// be the guide in use again, whose name it would take) or an earlier one is refused before it
// runs, given up, and the whole guide is the way forward.
TEST_F(RestaurantsPatchesTest, APatchThatLeadsToNoLaterGuideIsRefused) {
  for (const char* to : {"20170301", "20170201"}) {
    SCOPED_TRACE(to);
    auto delegate = std::make_shared<RecordingPatchDelegate>();
    r_->setPatchDelegate(delegate);
    const std::string patch =
        pend({"UPDATE restaurants SET name='X' WHERE id=100",
              "UPDATE extras SET val='" + std::string(to) + "' WHERE key='version_date'"},
             "update-20170301-" + std::string(to) + ".db");
    platform::LogCapture console;
    reloadOnWorker();
    EXPECT_EQ(console.text(), "The patch leads from 20170301 to " + std::string(to) +
                                  ", not to a later guide: the patch is not applied");
    EXPECT_EQ(delegate->events(), (Events{"failed: failed to apply patches / downloadFullDB"}));
    EXPECT_TRUE(PatchApplier::wasGivenUp("20170301", to));
    EXPECT_FALSE(pending());
    EXPECT_FALSE(std::filesystem::exists(patch));
    EXPECT_FALSE(std::filesystem::exists(workingCopy()));
    EXPECT_EQ(guideName(), "zarbuto-20170301.db");
    EXPECT_EQ(r_->brief(100)->name, "Casa Pepe");
  }
}

// Without a copy of the guide to patch (here a file stands where the copy is made), the patch
// cannot be had: it is given up, and the whole guide, which needs no copy, is the way forward.
TEST_F(RestaurantsPatchesTest, APatchWithoutACopyToPatchIsGivenUp) {
  const std::string patch = pend({kNewVersion});
  const std::string working = workingCopy();
  platform::setFileStepHook(
      [working](std::string_view what, const std::string& path, const std::string&) {
        if (what == "copy" && path == working) std::ofstream(path) << "in the way";
      });
  platform::LogCapture console;
  reloadOnWorker();
  platform::setFileStepHook(nullptr);
  EXPECT_EQ(console.text(),
            "The guide in use cannot be copied to be patched: the patch is not applied");
  EXPECT_EQ(delegate_->events(), (Events{"failed: failed to apply patches / downloadFullDB"}));
  EXPECT_TRUE(PatchApplier::wasGivenUp("20170301", "20170315"));
  EXPECT_FALSE(pending());
  EXPECT_FALSE(std::filesystem::exists(patch));
  EXPECT_FALSE(std::filesystem::exists(working));
  EXPECT_EQ(guideName(), "zarbuto-20170301.db");
}

// A patch's result must be of the date that ends its name: any other (kept, earlier, far later)
// is a refused patch, given up; the whole guide is the way forward.
TEST_F(RestaurantsPatchesTest, APatchWhoseResultIsOfAnotherDateIsRefused) {
  const struct {
    std::vector<std::string> statements;
    std::string line;
  } cases[] = {
      {{"UPDATE restaurants SET phone='1' WHERE id=100"},
       "result has version date 20170301, not 20170315 as its name says"},
      {{"UPDATE extras SET val='99991231' WHERE key='version_date'"},
       "result has version date 99991231, not 20170315 as its name says"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto delegate = std::make_shared<RecordingPatchDelegate>();
    r_->setPatchDelegate(delegate);
    const std::string patch = pend(c.statements);
    platform::LogCapture console;
    reloadOnWorker();
    EXPECT_EQ(console.text(), "The patch's " + c.line + ": the patch is not applied");
    EXPECT_EQ(delegate->events(),
              (Events{"progress 1/1", "failed: failed to apply patches / downloadFullDB"}));
    EXPECT_TRUE(PatchApplier::wasGivenUp("20170301", "20170315"));
    EXPECT_FALSE(pending());
    EXPECT_FALSE(std::filesystem::exists(patch));
    EXPECT_FALSE(std::filesystem::exists(workingCopy()));
    EXPECT_TRUE(r_->ready());
    EXPECT_EQ(guideName(), "zarbuto-20170301.db");
  }
  EXPECT_FALSE(inDocuments("zarbuto-20170315.db"));
  EXPECT_FALSE(inDocuments("zarbuto-99991231.db"));
}

// The app ending while a patch runs stops it at once: the guide in use stays, the working copy
// goes, and the patch stays pending for the next launch, which applies it.
TEST_F(RestaurantsPatchesTest, APatchStoppedAsTheAppEndsStaysPending) {
  const std::string patch =
      pend({"UPDATE restaurants SET name='Casa Pepe Dos' WHERE id=100", kNewVersion});
  PatchGuard::stopAll();
  platform::LogCapture console;
  reloadOnWorker();
  EXPECT_EQ(console.text(),
            "The app ended while the patch was applied: it is applied at the next launch");
  EXPECT_TRUE(delegate_->events().empty());
  EXPECT_TRUE(pending());
  EXPECT_TRUE(std::filesystem::exists(patch));
  EXPECT_FALSE(std::filesystem::exists(workingCopy()));
  EXPECT_FALSE(PatchApplier::wasGivenUp("20170301", "20170315"));
  EXPECT_EQ(guideName(), "zarbuto-20170301.db");
  EXPECT_EQ(r_->brief(100)->name, "Casa Pepe");
  // Counted as an attempt cut short, as a run killed while applying it is.
  const std::optional<platform::PlistValue> attempts = defaults().objectForKey("patch-attempts");
  ASSERT_TRUE(attempts && attempts->isDictionary());
  ASSERT_TRUE(attempts->find("count"));
  EXPECT_EQ(attempts->find("count")->tryInt(), 1);
}

// The reload that opens the patched guide is announced once, on the main thread, with the new
// guide in use by then.
TEST_F(RestaurantsPatchesTest, TheReloadAfterAPatchIsAnnouncedOnceWithTheNewGuideInUse) {
  std::vector<std::string> announced;
  auto token = platform::NSNotificationCenter::defaultCenter().addObserver(
      "RestaurantsDidReload", nullptr, [&](const platform::NSNotification&) {
        announced.push_back(std::string(platform::isMainThread() ? "main " : "worker ") +
                            guideName());
      });
  pend({"UPDATE restaurants SET name='Casa Pepe Dos' WHERE id=100", kNewVersion});
  reloadOnWorker();
  EXPECT_TRUE(announced.empty());
  platform::runUntilIdle();
  EXPECT_EQ(announced, (std::vector<std::string>{"main zarbuto-20170315.db"}));
}

// A query made while a patch is applied and its guide put in place answers from the old guide
// or from the new one, never from a mix of both.
TEST_F(RestaurantsPatchesTest, AQueryDuringAPatchAnswersFromOneGuide) {
  Filters filters;
  filters.municipalities = {10, 11, 20};
  filters.prices = {2, 3, 4};
  const IdSet before = r_->restaurantIds(filters, false);
  ASSERT_EQ(before, (IdSet{100, 101, 102}));
  pend({"UPDATE restaurants SET price_rank_id = 5", kNewVersion});
  std::atomic<bool> stop{false};
  std::atomic<int> mixed{0};
  std::atomic<int> rounds{0};
  std::thread reader([&] {
    while (!stop.load()) {
      const IdSet ids = r_->restaurantIds(filters, false);
      if (ids != before && !ids.empty()) ++mixed;
      ++rounds;
    }
  });
  reloadOnWorker();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return guideName() == "zarbuto-20170315.db"; }));
  stop = true;
  reader.join();
  EXPECT_EQ(r_->restaurantIds(filters, false), IdSet());
  EXPECT_EQ(mixed.load(), 0);
  EXPECT_GT(rounds.load(), 0);
}

// At launch the guide in use opens at once; the patch is applied by a worker, silently, and the
// patched guide comes in with the reload queued on the main queue.
TEST_F(RestaurantsPatchesTest, APatchPendingAtLaunchIsAppliedSilently) {
  pend({"UPDATE restaurants SET name='Casa Pepe Dos' WHERE id=100", kNewVersion});
  auto fresh = Restaurants::create();  // on the main thread, with no delegate yet
  EXPECT_TRUE(fresh->ready());
  EXPECT_EQ(std::filesystem::path(fresh->databasePath()).filename(), "zarbuto-20170301.db");
  EXPECT_EQ(fresh->brief(100)->name, "Casa Pepe");
  fresh->waitForBackgroundWork();
  EXPECT_TRUE(inDocuments("zarbuto-20170315.db"));
  EXPECT_TRUE(fresh->ready());
  platform::runUntilIdle();
  EXPECT_TRUE(fresh->ready());
  EXPECT_EQ(std::filesystem::path(fresh->databasePath()).filename(), "zarbuto-20170315.db");
  EXPECT_EQ(fresh->brief(100)->name, "Casa Pepe Dos");
  fresh->waitForBackgroundWork();  // the guide before is deleted off the main thread
  EXPECT_FALSE(inDocuments("zarbuto-20170301.db"));
  EXPECT_TRUE(delegate_->events().empty());
}

// A reload on the main thread never applies a patch there: the guide in use opens again and a
// worker applies the patch.
TEST_F(RestaurantsPatchesTest, AReloadOnTheMainThreadLeavesThePatchToAWorker) {
  pend({"UPDATE restaurants SET name='Casa Pepe Dos' WHERE id=100", kNewVersion});
  r_->reload();
  EXPECT_TRUE(r_->ready());
  EXPECT_EQ(guideName(), "zarbuto-20170301.db");
  r_->waitForBackgroundWork();
  EXPECT_EQ(delegate_->events(), (Events{"progress 1/2", "progress 2/2", "succeeded"}));
  EXPECT_NE(delegate_->threads().count(std::this_thread::get_id()), 1u);
  platform::runUntilIdle();
  EXPECT_EQ(guideName(), "zarbuto-20170315.db");
  EXPECT_EQ(r_->brief(100)->name, "Casa Pepe Dos");
}

}  // namespace
