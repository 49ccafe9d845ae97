/*
 * Tests the tool's file helpers one by one: whether a string is a calendar day, whether two dates
 * can bound a patch, what dates a patch name carries, which input an output path is by file
 * identity, whether a file is a patch, and what in a site folder publishing leaves alone. Each
 * test makes its files in its own temporary folder and checks every case's result exactly, so a
 * message that changes by a word fails the test.
 */
#include "guide/GuideFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "guide/GuideBuilder.h"
#include "platform/services/Database.h"
#include "support/GuideFixture.h"
#include "support/TempDir.h"

namespace guide {
namespace {

namespace fs = std::filesystem;

// Leap days count only in leap years: 20160229 passes, while 20170229 and 21000229 fail. A date
// must be exactly eight digits with no separator, letter or blank.
TEST(GuideFilesTest, DatesAreDaysOfTheCalendar) {
  for (const char* day : {"20170301", "20170228", "20160229", "20001231", "19700101"}) {
    EXPECT_TRUE(isCalendarDate(day)) << day;
  }
  for (const char* other : {"20171345", "20170229", "21000229", "20170431", "20170001", "2017031",
                            "201703011", "2017-03-01", "", "2017030a", " 20170301"}) {
    EXPECT_FALSE(isCalendarDate(other)) << other;
  }
}

// A fault is returned only when a date is not a calendar day or FROM is not strictly before TO, so
// equal dates are refused; 20161231 to 20170101 shows that order holds across a year's end.
TEST(GuideFilesTest, APatchGoesFromOneDayToALaterOne) {
  struct Case {
    std::string from, to;
    std::optional<std::string> fault;
  };
  const std::vector<Case> cases = {
      {"20170301", "20170315", std::nullopt},
      {"20161231", "20170101", std::nullopt},
      {"20170315", "20170301", "FROM 20170315 must come before TO 20170301"},
      {"20170301", "20170301", "FROM 20170301 must come before TO 20170301"},
      {"20171345", "20171401", "20171345 is not a date (YYYYMMDD)"},
      {"20170301", "20170230", "20170230 is not a date (YYYYMMDD)"},
  };
  for (const Case& c : cases) EXPECT_EQ(patchDatesFault(c.from, c.to), c.fault) << c.from << c.to;

  using Dates = std::optional<std::pair<std::string, std::string>>;
  // The dates are taken from a name ending in FROM-TO.db after any prefix, without checking that
  // they are calendar days (20171345 is returned). A .zip ending or a seven-digit date yields
  // nothing.
  EXPECT_EQ(patchNameDates("update-20170301-20170315.db"), Dates({"20170301", "20170315"}));
  EXPECT_EQ(patchNameDates("x20171345-20170101.db"), Dates({"20171345", "20170101"}));
  EXPECT_EQ(patchNameDates("update-20170301-20170315.zip"), std::nullopt);
  EXPECT_EQ(patchNameDates("update-2017031-20170315.db"), std::nullopt);
  EXPECT_EQ(patchNameDates("patch.db"), std::nullopt);
}

// The same file by identity, whatever the path: itself, another spelling, a hard or symbolic link.
TEST(GuideFilesTest, AnOutputIsAnInputByIdentity) {
  test::TempDir dir;
  const std::string input = dir.file("in.db");
  // other.db holds the same bytes as in.db, so any match must come from the file's identity, not
  // its contents.
  std::ofstream(input) << "x";
  std::ofstream(dir.file("other.db")) << "x";
  fs::create_hard_link(input, dir.file("hard.db"));
  fs::create_symlink(input, dir.file("soft.db"));
  const std::vector<std::string> inputs = {dir.file("other.db"), input};
  for (const std::string& output :
       {input, dir.path() + "/./in.db", dir.file("hard.db"), dir.file("soft.db")}) {
    // The result is the input as it was spelled in `inputs`, whichever spelling of the output was
    // given.
    EXPECT_EQ(inputAt(output, inputs), input) << output;
  }
  EXPECT_EQ(inputAt(dir.file("new.db"), inputs), std::nullopt);
  // A missing input matches no output, even an output that does not exist either.
  EXPECT_EQ(inputAt(dir.file("other2.db"), {dir.file("missing.db")}), std::nullopt);
}

TEST(GuideFilesTest, APatchIsAPlainFileWithATableOfStatements) {
  test::TempDir dir;
  // Makes an unkeyed SQLite file by opening it with the create flag, runs `sql` in it, and closes
  // it before its path is returned.
  auto plain = [&](const std::string& name, const std::string& sql) {
    const std::string path = dir.file(name);
    auto queue =
        platform::DatabaseQueue::open(path, platform::kOpenReadWrite | platform::kOpenCreate);
    queue->inDatabase([&](platform::Database& db) { EXPECT_TRUE(db.executeStatements(sql)); });
    queue->close();
    return path;
  };
  const std::string patch = dir.file("patch.db");
  ASSERT_TRUE(buildPatch(std::vector<std::string>{"DELETE FROM offers"}, patch));
  const std::string guide = dir.file("guide.db");
  // This guide is built with a key, so it is refused as not plain even though it is a database.
  ASSERT_TRUE(buildGuide(test::smallGuide(), guide, test::kTestGuideKey));
  std::ofstream(dir.file("text.db")) << "UPDATE restaurants SET name = 'x';\n";
  // A file holding only the word SQLite is too short to be a database and is refused like a text.
  std::ofstream(dir.file("short.db")) << "SQLite";

  struct Case {
    std::string path;
    std::optional<std::string> fault;
  };
  const std::vector<Case> cases = {
      {patch, std::nullopt},
      {plain("upper.db", "CREATE TABLE UPDATES(number INTEGER, patch TEXT, note TEXT)"),
       std::nullopt},
      {guide, "it is not a plain SQLite file"},
      {dir.file("text.db"), "it is not a plain SQLite file"},
      {dir.file("short.db"), "it is not a plain SQLite file"},
      {dir.file("missing.db"), "it is not a plain SQLite file"},
      {plain("empty.db", "CREATE TABLE other(a)"), "it has no table updates"},
      {plain("view.db", "CREATE TABLE t(number, patch); CREATE VIEW updates AS SELECT * FROM t"),
       "its updates is not a table"},
      {plain("columns.db", "CREATE TABLE updates(number INTEGER, statement TEXT)"),
       "its table updates lacks the columns number and patch"},
  };
  for (const Case& c : cases) EXPECT_EQ(patchFileFault(c.path), c.fault) << c.path;
}

// Publishing's own files stay out of the list: last.txt, dated guides, and the dated archive
// inside u2. What it does not make is named relative to the site, and a folder holding nothing it
// makes is named once with a trailing slash. A dated .db inside u2, an archive directly in ios and
// zarbuto-latest.db are all listed.
TEST(GuideFilesTest, WhatAnUpdateFolderHoldsBesidePublishing) {
  test::TempDir dir;
  const std::string site = dir.path();
  fs::create_directories(site + "/ios/u2/inner");
  fs::create_directories(site + "/assets/css");
  for (const char* name :
       {"index.html", "ios/last.txt", "ios/zarbuto-20170315.db", "ios/zarbuto-20170301.db",
        "ios/zarbuto-latest.db", "ios/readme.txt", "ios/update-20170301-20170315.zip",
        "ios/u2/update-20170301-20170315.zip", "ios/u2/update-20170301-20170315.db",
        "assets/css/site.css"}) {
    std::ofstream(site + "/" + name) << "x";
  }
  EXPECT_EQ(filesNotPublished(site),
            (std::vector<std::string>{"assets/", "index.html", "ios/readme.txt",
                                      "ios/update-20170301-20170315.zip", "ios/zarbuto-latest.db",
                                      "ios/u2/inner/", "ios/u2/update-20170301-20170315.db"}));
  // A site folder that does not exist yields an empty list rather than a failure.
  EXPECT_EQ(filesNotPublished(dir.file("nothing")), std::vector<std::string>{});
}

}  // namespace
}  // namespace guide
