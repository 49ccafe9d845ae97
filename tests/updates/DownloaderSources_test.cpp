// An update's sources: when the newest one cannot deliver what it states, the same update goes
// on with the next source by date and installs the newest guide some source delivers; the one
// that failed is not tried again for what it stated until that changes, and the update checker
// counts no date its source failed for.
//
// A local update server (at /local10/ on the test's server, announced with priority 10) states
// 20170401 and cannot deliver it, each case in its own way; the update server states 20170315
// and serves that guide.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/DefaultKeys.h"
#include "database/DateFormatters.h"
#include "database/PatchApplier.h"
#include "platform/foundation/NSUserDefaults.h"
#include "updates/DownloaderFixture.h"
#include "updates/SourceFailures.h"
#include "updates/UpdateChecker.h"

namespace {

using test::TestHTTPServer;
using Events = std::vector<std::string>;

constexpr const char* kLocalGuide = "/local/zarbuto-20170401.db";

class DownloaderSourcesTest : public test::DownloaderTest {
 protected:
  // The local server at /local10/last.txt, stating `date` for the guide at `guide`.
  void announceLocal(const std::string& date = "20170401", const std::string& guide = kLocalGuide) {
    locals_ = {{*platform::NSURL::URLWithString(server_.url("/local10/last.txt")), 10}};
    server_.route("/local10/last.txt", 200, date + "|" + server_.url(guide) + "\n");
    Downloader::shared()->setLocalUpdateServers([this] { return locals_; });
  }
  // What the local server's guide and patch were asked for.
  size_t localGuideAsked() const {
    size_t asked = 0;
    for (const std::string& request : server_.requests()) {
      if (request.starts_with("GET /local/")) ++asked;
    }
    return asked;
  }
  std::string installed() const {
    const auto date = Restaurants::shared()->databaseVersionDate();
    return date ? dateFormatterA().stringFromDate(*date) : "none";
  }
  // An update checker that asks the same sources and hears what the updates learn.
  std::shared_ptr<UpdateChecker> listeningChecker() {
    auto checker = std::make_shared<UpdateChecker>();
    checker->setLocalUpdateServers([this] { return locals_; });
    Downloader::shared()->setLookupListener(
        [checker](std::optional<platform::NSDate> newest) { checker->lookupAnswered(newest); });
    return checker;
  }
  static void settle(UpdateChecker& checker) {
    ASSERT_TRUE(platform::runMainLoopUntil(
        [&] { return checker.lastCheck() != UpdateChecker::CheckStatus::checking; }, 20));
  }

  // The local update servers offered now.
  std::vector<UpdateURL> locals_;
};

class DownloaderSourcesFailureTest;

struct FailureCase {
  const char* name;
  // Lays out what the local server serves for 20170401 (and any setting the case needs).
  std::function<void(DownloaderSourcesFailureTest&, test::TestHTTPServer&, test::TempDir&)> serve;
  // Runs while the update waits on the local server (nothing for most).
  std::function<void(DownloaderSourcesFailureTest&, test::TestHTTPServer&)> meanwhile;
  std::string reason;  // why the local server's guide was not taken
};

class DownloaderSourcesFailureTest : public DownloaderSourcesTest,
                                     public testing::WithParamInterface<FailureCase> {
 public:
  void serveGuide(const std::string& path) {
    TestHTTPServer::Answer answer;
    answer.file = path;
    server_.route(kLocalGuide, answer);
  }
  // Runs the main loop until `done` holds, for what the server's threads change.
  bool waitFor(const std::function<bool()>& done) { return pumpUntil(done, 20); }
  void buildAs(const std::string& date, const std::string& path, const std::string& key) {
    buildGuide(date, path, key);
  }
  // The local server's patch from the guide in use to 20170401.
  void publishLocalPatch(const std::vector<std::string>& statements) {
    publishPatch("20170301", "20170401", statements, "", test::kTestArchivePassword, "/local");
  }
};

// Each failure of the newest source: the same update takes the update server's guide, the info
// screen's delegate hears which source failed and which one the update went on with, and the
// next update does not try that source again, until it states something else.
TEST_P(DownloaderSourcesFailureTest, TheUpdateGoesOnWithTheNextSourceAndDoesNotTryThisOneAgain) {
  const FailureCase& c = GetParam();
  writeGuide(test::smallGuide());  // 20170301
  Restaurants::shared();
  publishGuide("20170315");
  announceLocal();
  c.serve(*this, server_, files_);
  downloader()->checkForUpdate();
  if (c.meanwhile) c.meanwhile(*this, server_);
  const Events events = finalReport();
  EXPECT_EQ(events.back(), "complete") << c.name;
  EXPECT_EQ(std::count(events.begin(), events.end(),
                       "source failed 20170401 (" + c.reason + ") next 20170315"),
            1)
      << c.name << testing::PrintToString(events);
  EXPECT_EQ(delegate_->finals, 1u);
  EXPECT_EQ(server_.requestCount("/ios/zarbuto-20170315.db"), 1u);
  Restaurants::shared()->reload();
  EXPECT_EQ(installed(), "20170315") << c.name;

  // The next update asks the local server what it states, and, as that has not changed, does not
  // fetch its guide again: the guide in use is the newest to be had.
  const size_t asked = localGuideAsked();
  downloader()->checkForUpdate();
  EXPECT_EQ(finalReport().back(), "up to date") << c.name;
  EXPECT_EQ(localGuideAsked(), asked) << c.name;
  EXPECT_EQ(server_.requestCount("/local10/last.txt"), 2u);

  // It states another guide: tried again.
  server_.release();
  server_.route("/local10/last.txt", 200, "20170402|" + server_.url("/local/zarbuto-20170402.db"));
  downloader()->checkForUpdate();
  EXPECT_EQ(finalReport().back(), "error 3 download finished with code 404") << c.name;
  EXPECT_EQ(server_.requestCount("/local/zarbuto-20170402.db"), 1u) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Each, DownloaderSourcesFailureTest,
    testing::Values(FailureCase{"an HTTP error",
                                [](auto&, TestHTTPServer& server, auto&) {
                                  server.route(kLocalGuide, 404, "not here");
                                },
                                nullptr, "download finished with code 404"},
                    FailureCase{"a damaged guide",
                                [](auto& test, auto&, test::TempDir& files) {
                                  const std::string path = files.file("damaged.db");
                                  std::ofstream(path, std::ios::binary) << std::string(8192, 'z');
                                  test.serveGuide(path);
                                },
                                nullptr, "failed to decipher new DB"},
                    FailureCase{"an undecipherable guide",
                                [](auto& test, auto&, test::TempDir& files) {
                                  const std::string path = files.file("other-key.db");
                                  test.buildAs("20170401", path, "another key");
                                  test.serveGuide(path);
                                },
                                nullptr, "failed to decipher new DB"},
                    FailureCase{"a guide of another date",
                                [](auto& test, auto&, test::TempDir& files) {
                                  const std::string path = files.file("other-date.db");
                                  test.buildAs("20170310", path, test::kTestGuideKey);
                                  test.serveGuide(path);
                                },
                                nullptr, "new DB is of 20170310, not of 20170401 as asked"},
                    FailureCase{"a refused patch, and no guide",
                                [](auto& test, TestHTTPServer& server, auto&) {
                                  test.publishLocalPatch({"UPDATE nowhere SET a = 1"});
                                  server.route(kLocalGuide, 404, "not here");
                                },
                                nullptr, "download finished with code 404"},
                    FailureCase{"a patch given up before, and no guide",
                                [](auto&, TestHTTPServer& server, auto&) {
                                  PatchApplier::giveUp("20170301", "20170401");
                                  server.route(kLocalGuide, 404, "not here");
                                },
                                nullptr, "download finished with code 404"},
                    FailureCase{"a transfer that stops",
                                [](auto&, TestHTTPServer& server, auto&) {
                                  TestHTTPServer::Answer held;
                                  held.body = std::string(100'000, 'x');
                                  held.holdAfter = 100;
                                  server.route(kLocalGuide, held);
                                },
                                [](auto& test, TestHTTPServer& server) {
                                  ASSERT_TRUE(test.waitFor([&] { return server.isHolding(); }));
                                  platform::advance(Downloader::kDefaultStallSeconds);
                                },
                                "The request timed out."},
                    FailureCase{"a transfer that trickles",
                                [](auto&, TestHTTPServer& server, auto&) {
                                  // A byte every 10 ms: never quiet for the transfer's own time-out
                                  // (60 s), but far below what the bound asks.
                                  platform::NSUserDefaults::standardUserDefaults().setDouble(
                                      Downloader::kStallSecondsKey, 30);
                                  TestHTTPServer::Answer trickle;
                                  trickle.body = std::string(100'000, 'x');
                                  trickle.byteInterval = 0.01;
                                  server.route(kLocalGuide, trickle);
                                },
                                [](auto& test, TestHTTPServer& server) {
                                  ASSERT_TRUE(test.waitFor(
                                      [&] { return server.requestCount(kLocalGuide) > 0; }));
                                  platform::advance(30);
                                },
                                "The request timed out."}),
    [](const testing::TestParamInfo<FailureCase>& info) {
      std::string name;
      for (const char* c = info.param.name; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
      }
      return name;
    });

}  // namespace

namespace {

// The update checker hears what the update learned: a date whose source could not deliver it is
// no newer guide, also at the checker's own next check while the source still states it.
TEST_F(DownloaderSourcesTest, TheCheckerCountsNoDateItsSourceCouldNotDeliver) {
  writeGuide(test::smallGuide());  // 20170301
  Restaurants::shared();
  publishGuide("20170315");
  announceLocal();
  server_.route(kLocalGuide, 404, "not here");
  auto checker = listeningChecker();
  downloader()->checkForUpdate();
  EXPECT_EQ(finalReport().back(), "complete");
  Restaurants::shared()->reload();
  EXPECT_FALSE(checker->hasNewerDatabase());
  const auto known =
      platform::NSUserDefaults::standardUserDefaults().dateForKey(DefaultKeys::newestDatabaseKnown);
  EXPECT_EQ(known ? dateFormatterA().stringFromDate(*known) : "none", "20170315");
  checker->checkForUpdate(0);
  settle(*checker);
  EXPECT_EQ(checker->lastCheck(), UpdateChecker::CheckStatus::succeeded);
  EXPECT_FALSE(checker->hasNewerDatabase());
  // It states another guide: a newer guide is available again.
  server_.route("/local10/last.txt", 200, "20170402|" + server_.url("/local/zarbuto-20170402.db"));
  checker->checkForUpdate(0);
  settle(*checker);
  EXPECT_TRUE(checker->hasNewerDatabase());
}

// A source that stated a date and is no longer announced: the update takes the update server's
// patch, and what the checker knew of the other date is forgotten.
TEST_F(DownloaderSourcesTest, ASourceNoLongerAnnouncedIsNotAsked) {
  writeGuide(test::smallGuide());  // 20170301
  Restaurants::shared();
  publishGuide("20170315");
  publishPatch("20170301", "20170315",
               {"UPDATE extras SET val = '20170315' WHERE key = 'version_date'"});
  announceLocal();
  auto checker = listeningChecker();
  checker->checkForUpdate(0);
  settle(*checker);
  ASSERT_TRUE(checker->hasNewerDatabase());  // 20170401
  locals_.clear();                           // the announcement goes
  downloader()->checkForUpdate();
  EXPECT_EQ(finalReport().back(), "patchSuceeded");
  EXPECT_EQ(installed(), "20170315");
  EXPECT_EQ(server_.requestCount("/local10/last.txt"), 1u);
  EXPECT_FALSE(checker->hasNewerDatabase());
}

// A cancel while the update goes on with the next source ends it once, as cancelled; the next
// update asked for starts from the lookup again.
TEST_F(DownloaderSourcesTest, ACancelAfterASourceFailedEndsTheUpdateOnce) {
  writeGuide(test::smallGuide());
  Restaurants::shared();
  publishGuide("20170315");
  TestHTTPServer::Answer held;
  held.file = files_.file("zarbuto-20170315.db");
  held.holdAfter = 100;
  server_.route("/ios/zarbuto-20170315.db", held);
  announceLocal();
  server_.route(kLocalGuide, 404, "not here");
  auto downloader = this->downloader();
  downloader->checkForUpdate();
  ASSERT_TRUE(pumpUntil([&] { return server_.isHolding(); }, 20));
  EXPECT_TRUE(downloader->cancel());
  const Events events = finalReport();
  EXPECT_EQ(events.back(), "error -999 cancelled");
  EXPECT_EQ(delegate_->finals, 1u);
  server_.release();
  platform::runMainLoopUntil([] { return false; }, 0.2);
  EXPECT_EQ(delegate_->finals, 1u);
  EXPECT_EQ(installed(), "20170301");
  // The update server's failure was a cancel: it is tried again; the local server is not.
  server_.route("/ios/zarbuto-20170315.db", [&] {
    TestHTTPServer::Answer whole;
    whole.file = files_.file("zarbuto-20170315.db");
    return whole;
  }());
  downloader->checkForUpdate();
  EXPECT_EQ(finalReport().back(), "complete");
  EXPECT_EQ(server_.requestCount(kLocalGuide), 1u);
}

// Without a guide in use (the walkthrough's download), the same: the newest guide some source
// delivers is installed. A source whose guide is of another date is no source of that guide.
TEST_F(DownloaderSourcesTest, TheFirstGuideComesFromTheNextSourceToo) {
  publishGuide("20170315");
  announceLocal();
  const std::string other = files_.file("other-date.db");
  buildGuide("20170310", other);
  TestHTTPServer::Answer answer;
  answer.file = other;
  server_.route(kLocalGuide, answer);
  downloader()->checkForUpdate();
  const Events events = finalReport();
  EXPECT_EQ(events.back(), "complete");
  EXPECT_EQ(std::count(events.begin(), events.end(),
                       "source failed 20170401 (new DB is of 20170310, not of 20170401 as asked) "
                       "next 20170315"),
            1)
      << testing::PrintToString(events);
  EXPECT_EQ(documentsListing(), Events{"zarbuto-20170315.db"});
  // Without a guide, when the update server fails too, the update ends with its failure; the
  // local server is not asked for its guide again (it failed for what it states), the update
  // server is (every update tries it again).
  std::filesystem::remove(documentsFile("zarbuto-20170315.db"));
  server_.route("/ios/last.txt", 200, "20170315|" + server_.url("/ios/missing.db"));
  server_.route("/ios/missing.db", 404, "gone");
  const size_t asked = server_.requestCount(kLocalGuide);
  downloader()->checkForUpdate();
  EXPECT_EQ(finalReport().back(), "error 3 download finished with code 404");
  downloader()->checkForUpdate();
  EXPECT_EQ(finalReport().back(), "error 3 download finished with code 404");
  EXPECT_EQ(server_.requestCount("/ios/missing.db"), 2u);
  EXPECT_EQ(server_.requestCount(kLocalGuide), asked);
  // Nothing but the local server: its failure, without fetching.
  server_.route("/ios/last.txt", 404, "gone");
  downloader()->checkForUpdate();
  EXPECT_EQ(finalReport().back(), "error 10 new DB is of 20170310, not of 20170401 as asked");
  EXPECT_EQ(server_.requestCount(kLocalGuide), asked);
}

// Two sources that name the same guide at the same address: it is fetched once in an update.
TEST_F(DownloaderSourcesTest, TheSameGuideIsNotFetchedTwiceInAnUpdate) {
  writeGuide(test::smallGuide());
  Restaurants::shared();
  announceLocal("20170401", "/ios/zarbuto-20170401.db");
  server_.route("/ios/last.txt", 200, "20170401|" + server_.url("/ios/zarbuto-20170401.db"));
  server_.route("/ios/zarbuto-20170401.db", 404, "not here");
  downloader()->checkForUpdate();
  EXPECT_EQ(finalReport().back(), "error 3 download finished with code 404");
  EXPECT_EQ(server_.requestCount("/ios/zarbuto-20170401.db"), 1u);
}

// A local server that trickles its update information holds the lookup no longer than the
// request's time-out: the update server's guide comes next.
TEST_F(DownloaderSourcesTest, UpdateInformationThatTricklesIsGivenUpAfterItsTimeOut) {
  writeGuide(test::smallGuide());
  Restaurants::shared();
  publishGuide("20170315");
  announceLocal();
  TestHTTPServer::Answer trickle;
  trickle.body = "20170401|" + server_.url(kLocalGuide) + std::string(3000, ' ');
  trickle.byteInterval = 0.01;
  server_.route("/local10/last.txt", trickle);
  downloader()->checkForUpdate();
  ASSERT_TRUE(pumpUntil([&] { return server_.requestCount("/local10/last.txt") > 0; }, 20));
  // Never quiet for its time-out, but longer than it in all.
  for (int step = 0; step < 4; ++step) {
    platform::advance(20);
    platform::runMainLoopUntil([] { return false; }, 0.1);
  }
  server_.release();
  EXPECT_EQ(finalReport(), (Events{"progress", "complete"}));
  EXPECT_EQ(server_.requestCount(kLocalGuide), 0u);
  EXPECT_TRUE(inDocuments("zarbuto-20170315.db"));
}

}  // namespace
