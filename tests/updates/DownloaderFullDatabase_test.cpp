/*
 * Tests for installing a whole guide through downloadFullDB, either from an address given directly
 * or, with none given, from one stored in the defaults. Each test builds guide files, serves them
 * from the scripted server, starts the downloader and waits for its final report with
 * finalReport(). It then checks the report, the files in Documents and whether Restaurants still
 * opens the guide in use. The loops reuse one route and one delegate: they clear the recorded
 * events before each run but keep the count of final reports, so one assertion at the end can
 * compare it with the number of runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "database/DateFormatters.h"
#include "platform/foundation/NSFileManager.h"
#include "updates/DownloaderFixture.h"

namespace {

using test::DownloaderTest;
using test::TestHTTPServer;
using Events = std::vector<std::string>;

class DownloaderFullDatabaseTest : public DownloaderTest {
 protected:
  // Builds a URL on the scripted server from path by dereferencing the result of URLWithString, so
  // path must form a URL that parses.
  platform::NSURL address(const std::string& path) const {
    return *platform::NSURL::URLWithString(server_.url(path));
  }
  // Serves `file` at /ios/served.db with the answer's other fields as given.
  void serve(const std::string& file, TestHTTPServer::Answer answer = {}) {
    // Only the file is overwritten; the caller's status, length announcement and drop point stay
    // as given.
    answer.file = file;
    server_.route("/ios/served.db", answer);
  }
};

TEST_F(DownloaderFullDatabaseTest, AGuideIntoAnEmptyContainerIsVerifiedAndInstalled) {
  publishGuide("20170315");
  auto downloader = this->downloader();
  downloader->checkForUpdate();
  // The run of progress reports collapses into a single "progress" line, however many reports
  // arrive.
  EXPECT_EQ(finalReport(), (Events{"progress", "complete"}));
  const auto size = std::filesystem::file_size(files_.file("zarbuto-20170315.db"));
  // With the length announced, the last progress shows the guide's file size as both written and
  // total; for a 40960-byte file that is "40960/40960".
  EXPECT_EQ(delegate_->progress, std::to_string(size) + "/" + std::to_string(size));
  EXPECT_EQ(documentsListing(), (Events{"zarbuto-20170315.db"}));
  EXPECT_TRUE(platform::NSFileManager::defaultManager().isExcludedFromBackup(
      documentsFile("zarbuto-20170315.db")));
  // Only the lookup and then the guide it names are requested.
  EXPECT_EQ(server_.requests(), (Events{"GET /ios/last.txt", "GET /ios/zarbuto-20170315.db"}));
  EXPECT_EQ(downloader->state(), DownloadState::Idle);
  EXPECT_TRUE(delegate_->allOnMain);
  // The downloader opens nothing: the screen that heard of it has the database object do it.
  auto restaurants = Restaurants::shared();
  EXPECT_FALSE(restaurants->ready());
  restaurants->open();
  EXPECT_EQ(restaurants->databasePath(), documentsFile("zarbuto-20170315.db"));
}

// Whatever the server sends, one final report; the guide in use stays as it was.
TEST_F(DownloaderFullDatabaseTest, EveryBadDownloadEndsInOneReportAndKeepsTheGuideInUse) {
  // The guide in use is dated 20170301, so a served guide must be newer than that to pass the date
  // check.
  writeGuide(test::smallGuide());  // 20170301, in use
  auto restaurants = Restaurants::shared();
  ASSERT_TRUE(restaurants->ready());
  const std::string newer = files_.file("newer.db");
  buildGuide("20170315", newer);
  const std::string same = files_.file("same.db");
  buildGuide("20170301", same);
  const std::string otherKey = files_.file("other-key.db");
  buildGuide("20170315", otherKey, "an0ther-key");
  guide::GuideDescription undated = test::smallGuide();
  // Removing the version_date extra leaves a guide that deciphers with the test key but has no
  // date, which yields error 8.
  std::erase_if(undated.extras, [](const guide::Extra& e) { return e.key == "version_date"; });
  const std::string noDate = files_.file("no-date.db");
  ASSERT_TRUE(guide::buildGuide(undated, noDate, test::kTestGuideKey));
  const std::string garbage = files_.file("garbage.db");
  std::ofstream(garbage) << "<html>this is no guide</html>";

  struct Case {
    std::string name;
    std::string file;
    TestHTTPServer::Answer answer;
    std::string report;
  };
  // Defaults: the length is announced and the connection is never dropped.
  auto with = [](int status, bool announce = true, size_t drop = TestHTTPServer::kNever) {
    TestHTTPServer::Answer a;
    a.status = status;
    a.announceLength = announce;
    a.dropAfter = drop;
    return a;
  };
  const std::vector<Case> cases = {
      {"not found", garbage, with(404), "error 3 download finished with code 404"},
      {"server error", garbage, with(500), "error 3 download finished with code 500"},
      {"garbage", garbage, with(200), "error 5 failed to decipher new DB"},
      {"another key", otherKey, with(200), "error 5 failed to decipher new DB"},
      {"no version date", noDate, with(200), "error 8 DB file has no version information"},
      {"same date", same, with(200), "error 4 new DB is outdated (baffled!)"},
      {"truncated", newer, with(200, true, 5000), "error -1005 The network connection was lost."},
      {"partial content", newer, with(206), "complete"},
  };
  for (const Case& c : cases) {
    serve(c.file, c.answer);
    // Clearing the events makes back() and the progress count below refer to this run only; finals
    // is not cleared, so it counts every case.
    delegate_->events.clear();
    downloader()->downloadFullDB(address("/ios/served.db"));
    EXPECT_EQ(finalReport().back(), c.report) << c.name;
    // addOnce gives at most one "progress" line, so this holds only if exactly one other event,
    // the final report, was recorded.
    EXPECT_EQ(std::count(delegate_->events.begin(), delegate_->events.end(), "progress") + 1,
              static_cast<long>(delegate_->events.size()))
        << c.name;  // one report besides progress
    EXPECT_TRUE(restaurants->ready()) << c.name;
    EXPECT_EQ(restaurants->databasePath(), documentsFile("zarbuto-20170301.db")) << c.name;
  }
  EXPECT_EQ(delegate_->finals, cases.size());
  EXPECT_EQ(documentsListing(), (Events{"zarbuto-20170301.db", "zarbuto-20170315.db"}));
}

TEST_F(DownloaderFullDatabaseTest, TheDeveloperSwitchInstallsAnOutdatedGuideButNeverOverwrites) {
  writeGuide(test::smallGuide());
  ASSERT_TRUE(Restaurants::shared()->ready());
  // The developer switch lets an older guide install, but an existing file of the same name is
  // still refused with error 9.
  platform::NSUserDefaults::standardUserDefaults().setBool("dev-keep-old-dbs", true);
  const std::string same = files_.file("same.db");
  buildGuide("20170301", same);
  serve(same);
  downloader()->downloadFullDB(address("/ios/served.db"));
  EXPECT_EQ(finalReport(), (Events{"progress", "error 9 file zarbuto-20170301.db already exists"}));
  const std::string older = files_.file("older.db");
  buildGuide("20170215", older);
  serve(older);
  downloader()->downloadFullDB(address("/ios/served.db"));
  EXPECT_EQ(finalReport().back(), "complete");
  EXPECT_EQ(documentsListing(), (Events{"zarbuto-20170215.db", "zarbuto-20170301.db"}));
}

// Whatever lies in Documents under the name of the guide the update brings, unless it is the
// guide in use, gives way to the verified download: a copy cut short, a truncated, empty, sparse
// or foreign file, a guide of another key or date, or the same guide installed already. With no
// guide in use (the walkthrough) and with one (an update), the download installs and opens.
TEST_F(DownloaderFullDatabaseTest, WhatLiesUnderTheServedNameGivesWayToTheDownload) {
  namespace fs = std::filesystem;
  publishGuide("20170315");
  const std::string served = files_.file("zarbuto-20170315.db");
  const auto size = fs::file_size(served);
  const std::string bytes = *platform::NSFileManager::defaultManager().contentsAtPath(served);
  const std::string otherKey = files_.file("other-key.db");
  buildGuide("20170315", otherKey, "an0ther-key");
  const std::string otherDate = files_.file("other-date.db");
  buildGuide("20170220", otherDate);
  struct Case {
    const char* name;
    std::function<void(const std::string&)> write;
  };
  auto copyOf = [](const std::string& from) {
    return [from](const std::string& to) { fs::copy_file(from, to); };
  };
  // The writers keep a reference to bytes, which stays alive for the rest of the test.
  auto head = [&](size_t length) {
    return [&bytes, length](const std::string& to) {
      std::ofstream(to, std::ios::binary) << bytes.substr(0, length);
    };
  };
  const std::vector<Case> cases = {
      {"half of it, cut at a page", head(size / 2 / 1024 * 1024)},
      {"all but its last page", head(size - 1024)},
      {"cut inside a page", head(size / 2 + 100)},
      {"empty", head(0)},
      {"sparse",
       [size](const std::string& to) {
         // The file is created empty, then grown to the full download size, so it matches in
         // length but holds only zero bytes.
         std::ofstream(to).close();
         fs::resize_file(to, size);
       }},
      {"a text", [](const std::string& to) { std::ofstream(to) << "not a guide\n"; }},
      {"another key", copyOf(otherKey)},
      {"another date", copyOf(otherDate)},
      {"the same guide", copyOf(served)},
  };
  const std::string target = documentsFile("zarbuto-20170315.db");
  const platform::NSURL address =
      *platform::NSURL::URLWithString(server_.url("/ios/zarbuto-20170315.db"));
  auto restaurants = Restaurants::shared();
  // The first pass runs with no guide in use; the second writes and opens the 20170301 guide, and
  // every case then runs again.
  for (const bool inUse : {false, true}) {
    if (inUse) {
      // The guide installed by the first pass is removed first, so the reload opens only the
      // 20170301 guide.
      fs::remove(target);
      writeGuide(test::smallGuide());  // 20170301
      restaurants->reload();
      ASSERT_TRUE(restaurants->ready());
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (inUse ? ", with a guide in use" : ", no guide in use"));
      std::error_code ignored;
      // The error is ignored because on the first case of the first pass the target may not exist
      // yet.
      fs::remove(target, ignored);
      c.write(target);
      delegate_->events.clear();
      downloader()->downloadFullDB(address);
      EXPECT_EQ(finalReport().back(), "complete");
      // The file left in place must match the served guide byte for byte, whatever stood there
      // before.
      EXPECT_TRUE(platform::NSFileManager::defaultManager().contentsAtPath(target) == bytes);
      // verify must read the served date, 20170315, from the installed file.
      EXPECT_EQ(restaurants->verify(target), dateFormatterA().dateFromString("20170315"));
      const Events listing = inUse ? Events{"zarbuto-20170301.db", "zarbuto-20170315.db"}
                                   : Events{"zarbuto-20170315.db"};
      EXPECT_EQ(documentsListing(), listing);
    }
  }
  // The last one opens (the guide in use gives way to it).
  restaurants->reload();
  EXPECT_EQ(restaurants->databasePath(), target);
}

// The guide in use, copied in under the name of a later date than its own: the download of that
// date takes its place (the guide in use is replaced only by a newer one).
TEST_F(DownloaderFullDatabaseTest, AnOlderGuideInUseUnderTheServedNameGivesWayToTheDownload) {
  publishGuide("20170315");
  // The 20170301 guide sits under the 20170315 file name and is the guide in use; after the
  // download replaces it, only that single name stays in Documents.
  writeGuide(test::smallGuide(), "zarbuto-20170315.db");  // dated 20170301
  auto restaurants = Restaurants::shared();
  ASSERT_TRUE(restaurants->ready());
  downloader()->downloadFullDB(
      *platform::NSURL::URLWithString(server_.url("/ios/zarbuto-20170315.db")));
  EXPECT_EQ(finalReport().back(), "complete");
  restaurants->reload();
  // The version string ends in the new date, so after the reload the downloaded guide, and not the
  // old one, is open.
  EXPECT_EQ(restaurants->databaseVersion(), "2.1.20170315");
  EXPECT_EQ(documentsListing(), (Events{"zarbuto-20170315.db"}));
}

TEST_F(DownloaderFullDatabaseTest, DownloadsStopAtTheSizeCap) {
  const std::string newer = files_.file("newer.db");
  buildGuide("20170315", newer);
  const auto size = static_cast<int64_t>(std::filesystem::file_size(newer));
  // A cap one byte below the guide's size fails both when the length is announced and when it is
  // not.
  platform::NSUserDefaults::standardUserDefaults().setInteger(Downloader::kMaxDownloadSizeKey,
                                                              size - 1);
  for (bool announced : {true, false}) {
    TestHTTPServer::Answer answer;
    answer.announceLength = announced;
    serve(newer, answer);
    downloader()->downloadFullDB(address("/ios/served.db"));
    EXPECT_EQ(finalReport().back(), "error -1103 resource exceeds maximum size") << announced;
  }
  // A cap equal to the size lets the chunked download through, so the limit includes the size
  // itself.
  platform::NSUserDefaults::standardUserDefaults().setInteger(Downloader::kMaxDownloadSizeKey,
                                                              size);
  TestHTTPServer::Answer chunked;
  chunked.announceLength = false;
  serve(newer, chunked);
  downloader()->downloadFullDB(address("/ios/served.db"));
  EXPECT_EQ(finalReport().back(), "complete");
  // Without an announced length the total is reported as -1.
  EXPECT_EQ(delegate_->progress, std::to_string(size) + "/-1");  // no total announced
  EXPECT_EQ(delegate_->finals, 3u);
}

TEST_F(DownloaderFullDatabaseTest, AddressesThatCannotBeFetched) {
  // The redirect to an ftp address fails with -1002 after one request to the scripted server.
  server_.redirect("/ios/served.db", "ftp://127.0.0.1/zarbuto-20170315.db");
  auto downloader = this->downloader();
  downloader->downloadFullDB(address("/ios/served.db"));
  EXPECT_EQ(finalReport().back(), "error -1002 unsupported URL");
  // Without an address, and none stored: nothing starts.
  downloader->downloadFullDB();
  EXPECT_EQ(finalReport().back(), "error 1 no database address");
  // A stored value that does not parse as a URL is treated as no address at all.
  platform::NSUserDefaults::standardUserDefaults().setString("full-db-url", "not a url");
  downloader->downloadFullDB();
  EXPECT_EQ(finalReport().back(), "error 1 no database address");
  // Only the redirected request reached the server; the two runs without an address never did.
  EXPECT_EQ(server_.requests(), (Events{"GET /ios/served.db"}));
}

}  // namespace
