#include "updates/UpdateChecker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/DefaultKeys.h"
#include "database/DateFormatters.h"
#include "platform/foundation/Deployment.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/services/HTTPSessionManager.h"
#include "platform/services/NetworkConditions.h"
#include "platform/services/Reachability.h"
#include "support/TempDir.h"
#include "updates/DownloaderFixture.h"
#include "updates/SourceFailures.h"
#include "updates/UpdateInfoAddress.h"

namespace {

using platform::NSDate;
using platform::NSUserDefaults;
using test::TestHTTPServer;

class UpdateCheckerTest : public test::DownloaderTest {
 protected:
  UpdateCheckerTest() { server_.route("/ios/last.txt", 200, "20170315|http://h/z.db\n"); }

  std::shared_ptr<UpdateChecker> makeChecker() {
    checker_ = std::make_shared<UpdateChecker>();
    return checker_;
  }
  // The update-server requests so far.
  size_t asked() const { return server_.requestCount("/ios/last.txt"); }

  // Runs the main loop until the checker's update-info requests have all been answered and
  // their answers handled.
  void settle() {
    for (int round = 0; round < 500; ++round) {
      platform::runUntilIdle();
      if (!checker_ || !checker_->ephemeralManager()) return;
      auto pending = std::make_shared<std::atomic<int>>(-1);
      checker_->ephemeralManager()->session()->getTasksWithCompletionHandler(
          [pending](const auto& data, const auto&, const auto&) {
            const int count = static_cast<int>(data.size());
            platform::mainQueue().async([pending, count] { *pending = count; });
          });
      ASSERT_TRUE(platform::runMainLoopUntil([&] { return *pending >= 0; }));
      platform::runUntilIdle();
      if (*pending == 0) return;
      platform::runMainLoopUntil([] { return false; }, 0.01);
    }
    FAIL() << "update-info requests never ended";
  }
  // The device loses its network and finds it again: the monitor reports the host reachable.
  void networkOffThenOn() {
    platform::setNetworkOnline(false);
    platform::runUntilIdle();
    platform::setNetworkOnline(true);
    settle();
  }

  std::optional<NSDate> stored(const char* key) const {
    return NSUserDefaults::standardUserDefaults().dateForKey(key);
  }
  std::string storedDay(const char* key) const {
    const std::optional<NSDate> date = stored(key);
    return date ? dateFormatterA().stringFromDate(*date) : "none";
  }
  void store(const char* key, NSDate date) {
    NSUserDefaults::standardUserDefaults().setObject(key, platform::PlistValue(date));
  }
  static NSDate day(const std::string& text) { return *dateFormatterA().dateFromString(text); }

  std::shared_ptr<UpdateChecker> checker_;
};

TEST_F(UpdateCheckerTest, AFirstLaunchWithoutAGuideChecksOnceTheHostIsReachable) {
  auto checker = makeChecker();
  EXPECT_FALSE(checker->ephemeralManager());  // nothing sent before monitoring starts
  checker->startMonitoring();
  ASSERT_TRUE(checker->monitor());
  EXPECT_EQ(checker->monitor()->hostName(), "127.0.0.1");
  settle();
  EXPECT_EQ(asked(), 1u);
  EXPECT_EQ(storedDay(DefaultKeys::newestDatabaseKnown), "20170315");
  EXPECT_EQ(stored(DefaultKeys::lastInternetUpdateCheck), NSDate::now());
  EXPECT_TRUE(checker->hasNewerDatabase());
  // Within six hours nothing checks again; six hours on, the app checks by itself, newer guide
  // known or not, so that what the site states now is known.
  platform::advance(UpdateChecker::kMonitorInterval - 1);
  networkOffThenOn();
  EXPECT_EQ(asked(), 1u);
  platform::advance(1);
  settle();
  EXPECT_EQ(asked(), 2u);
}

// What a check learns stands until the next check: the date the site states now replaces what
// an earlier check learned, and a date no later than the installed guide's forgets a newer one
// known before (a typo mended, a guide withdrawn). A check that reads nothing forgets nothing.
TEST_F(UpdateCheckerTest, WhatACheckLearnsStandsUntilTheNextCheck) {
  writeGuide(test::smallGuide());  // version date 20170301
  struct Case {
    const char* served;  // the update info's date; "" for no answer
    const char* known;   // "newest-database-known" after the check
    bool newer;
  } cases[] = {
      {"99991231", "99991231", true},  // a typo
      {"20170301", "none", false},     // mended: the guide in use is the newest
      {"20170401", "20170401", true},
      {"", "20170401", true},          // the server cannot be read: what was known stands
      {"20170315", "20170315", true},  // an earlier date than known, still newer
      {"20170201", "none", false},     // no newer guide at all
  };
  auto checker = makeChecker();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.served);
    if (std::string(c.served).empty()) {
      server_.route("/ios/last.txt", 503, "busy");
    } else {
      server_.route("/ios/last.txt", 200, std::string(c.served) + "|http://h/z.db\n");
    }
    checker->checkForUpdate(0);
    settle();
    NSUserDefaults::resetStandardUserDefaults();  // as the next launch reads it
    EXPECT_EQ(storedDay(DefaultKeys::newestDatabaseKnown), c.known);
    EXPECT_EQ(checker->hasNewerDatabase(), c.newer);
  }
}

// A check asks the local update servers offered now too, side by side with the update server:
// the newest date any source that answered names is what the check learned; a source that does
// not answer adds nothing, and a check no source answered learns nothing.
TEST_F(UpdateCheckerTest, ACheckCombinesWhatTheUpdateServerAndTheLocalServersSay) {
  writeGuide(test::smallGuide());  // version date 20170301
  struct Case {
    const char* name;
    const char* server;  // the update server's date, "" for no answer
    const char* local;   // the local server's
    const char* known;
    UpdateChecker::CheckStatus status;
  } cases[] = {
      {"a newer guide on the local server", "20170301", "20170401", "20170401",
       UpdateChecker::CheckStatus::succeeded},
      {"a stale local server", "20170315", "20170301", "20170315",
       UpdateChecker::CheckStatus::succeeded},
      {"both current", "20170301", "20170301", "none", UpdateChecker::CheckStatus::succeeded},
      {"the update server down", "", "20170320", "20170320", UpdateChecker::CheckStatus::succeeded},
      {"neither answers", "", "", "20170320", UpdateChecker::CheckStatus::failed},
  };
  auto route = [&](const std::string& path, const std::string& date) {
    if (date.empty()) {
      server_.route(path, 404, "not here");
    } else {
      server_.route(path, 200, date + "|http://h/z.db");
    }
  };
  auto checker = makeChecker();
  const platform::NSURL local = *platform::NSURL::URLWithString(server_.url("/local/last.txt"));
  checker->setLocalUpdateServers([local] { return std::vector<UpdateURL>{{local, 500}}; });
  size_t requests = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    route("/ios/last.txt", c.server);
    route("/local/last.txt", c.local);
    checker->checkForUpdate(0);
    settle();
    requests += 2;
    EXPECT_EQ(server_.requests().size(), requests);
    EXPECT_EQ(storedDay(DefaultKeys::newestDatabaseKnown), c.known);
    EXPECT_EQ(checker->lastCheck(), c.status);
  }
}

// A date that its source failed to deliver (SourceFailures.h) is no newer guide to be had: the
// check counts the other sources, and one whose every source so failed learns that none newer
// can be had. A source that states something else counts again.
TEST_F(UpdateCheckerTest, ADateItsSourceFailedToDeliverIsNoNewerGuide) {
  writeGuide(test::smallGuide());  // version date 20170301
  auto checker = makeChecker();
  const auto local = [&](int n) {
    return *platform::NSURL::URLWithString(server_.url("/local" + std::to_string(n) + "/last.txt"));
  };
  checker->setLocalUpdateServers([&] {
    return std::vector<UpdateURL>{{local(1), 500}, {local(2), 400}};
  });
  server_.route("/ios/last.txt", 200, "20170301|http://h/z.db");
  server_.route("/local1/last.txt", 200, "20170401|http://h/l1.db");
  server_.route("/local2/last.txt", 200, "20170320|http://h/l2.db");
  SourceFailures::shared()->record(
      {local(1).absoluteString(), "20170401|http://h/l1.db", 3, "download finished with code 404"});
  checker->checkForUpdate(0);
  settle();
  EXPECT_EQ(storedDay(DefaultKeys::newestDatabaseKnown), "20170320");  // the other local server's
  // The other failed too: nothing newer can be had, and the check succeeded.
  SourceFailures::shared()->record(
      {local(2).absoluteString(), "20170320|http://h/l2.db", 5, "failed to decipher new DB"});
  checker->checkForUpdate(0);
  settle();
  EXPECT_EQ(storedDay(DefaultKeys::newestDatabaseKnown), "none");
  EXPECT_FALSE(checker->hasNewerDatabase());
  EXPECT_EQ(checker->lastCheck(), UpdateChecker::CheckStatus::succeeded);
  // The first states another guide.
  server_.route("/local1/last.txt", 200, "20170402|http://h/l1.db");
  checker->checkForUpdate(0);
  settle();
  EXPECT_EQ(storedDay(DefaultKeys::newestDatabaseKnown), "20170402");
}

// The app's own checks go on every six hours while the network is there, also while a newer
// guide is known, so a withdrawn date is forgotten and a real one learned without a tap; while
// the network is away they wait for it.
TEST_F(UpdateCheckerTest, TheAppChecksByItselfEverySixHoursWhileTheNetworkIsThere) {
  writeGuide(test::smallGuide());  // version date 20170301
  server_.route("/ios/last.txt", 200, "99991231|http://h/z.db");
  auto checker = makeChecker();
  checker->startMonitoring();
  settle();
  EXPECT_EQ(asked(), 1u);
  EXPECT_TRUE(checker->hasNewerDatabase());
  server_.route("/ios/last.txt", 200, "20170301|http://h/z.db");  // the typo mended
  platform::advance(UpdateChecker::kMonitorInterval);
  settle();
  EXPECT_EQ(asked(), 2u);
  EXPECT_FALSE(checker->hasNewerDatabase());
  server_.route("/ios/last.txt", 200, "20170315|http://h/z.db");  // a real newer guide
  platform::setNetworkOnline(false);
  platform::advance(UpdateChecker::kMonitorInterval * 2);
  settle();
  EXPECT_EQ(asked(), 2u) << "no network, no check";
  platform::setNetworkOnline(true);
  settle();
  EXPECT_EQ(asked(), 3u);
  EXPECT_EQ(storedDay(DefaultKeys::newestDatabaseKnown), "20170315");
  platform::advance(UpdateChecker::kMonitorInterval);
  settle();
  EXPECT_EQ(asked(), 4u) << "a newer guide known: the checks go on";
}

// The downloader's lookup is a check too: what it learned replaces what the checker knew, so
// "up to date" after an update is never contradicted by "a newer guide is available".
TEST_F(UpdateCheckerTest, WhatALookupLearnedIsRecordedAsACheck) {
  writeGuide(test::smallGuide());  // version date 20170301
  auto checker = makeChecker();
  store(DefaultKeys::newestDatabaseKnown, day("99991231"));
  ASSERT_TRUE(checker->hasNewerDatabase());
  checker->lookupAnswered(day("20170301"));
  EXPECT_FALSE(checker->hasNewerDatabase());
  EXPECT_EQ(storedDay(DefaultKeys::newestDatabaseKnown), "none");
  EXPECT_EQ(stored(DefaultKeys::lastInternetUpdateCheck), NSDate::now());
  EXPECT_EQ(checker->lastCheck(), UpdateChecker::CheckStatus::succeeded);
  checker->lookupAnswered(day("20170315"));
  EXPECT_EQ(storedDay(DefaultKeys::newestDatabaseKnown), "20170315");
}

// What a check learned that the settings file cannot be written with never turns into "up to
// date": the newer guide is known for the rest of the run, and the time of the check is not
// recorded (an earlier one is removed), so the guide is not taken for current. The file kept
// what it held: the next launch finds its last check over six hours old and checks again.
TEST_F(UpdateCheckerTest, ANewerGuideTheSettingsCannotBeWrittenWithIsNeverCalledUpToDate) {
  writeGuide(test::smallGuide());  // version date 20170301; the server offers 20170315
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  store(DefaultKeys::lastInternetUpdateCheck, NSDate::now().addingTimeInterval(-7 * 3600));
  const std::string path = defaults.filePath();
  const std::string before = test::fileContents(path);
  // Something in the way of the file's replacement: no write reaches it.
  std::filesystem::remove(path);
  std::filesystem::create_directories(path + "/in-the-way");
  auto checker = makeChecker();
  checker->startMonitoring();
  settle();
  EXPECT_EQ(asked(), 1u);
  EXPECT_TRUE(checker->hasNewerDatabase()) << "known for this run";
  EXPECT_EQ(checker->lastCheck(), UpdateChecker::CheckStatus::succeeded);
  EXPECT_EQ(stored(DefaultKeys::lastInternetUpdateCheck), std::nullopt);

  // A new process over the file as it was: its last check is old enough to check again.
  std::filesystem::remove_all(path);
  { std::ofstream(path, std::ios::binary) << before; }
  NSUserDefaults::resetStandardUserDefaults();
  checker_.reset();
  auto next = makeChecker();
  EXPECT_FALSE(next->hasNewerDatabase());
  next->startMonitoring();
  settle();
  EXPECT_EQ(asked(), 2u);
  EXPECT_TRUE(next->hasNewerDatabase());
}

TEST_F(UpdateCheckerTest, TheMonitorChecksAtMostEverySixHours) {
  writeGuide(test::smallGuide());  // version date 20170301, the same as the update info's
  server_.route("/ios/last.txt", 200, "20170301|http://h/z.db");
  auto checker = makeChecker();
  checker->startMonitoring();
  settle();
  EXPECT_EQ(asked(), 1u);
  EXPECT_EQ(storedDay(DefaultKeys::newestDatabaseKnown), "none");  // not newer
  const NSDate first = *stored(DefaultKeys::lastInternetUpdateCheck);
  platform::advance(UpdateChecker::kMonitorInterval - 1);
  networkOffThenOn();
  EXPECT_EQ(asked(), 1u);
  platform::advance(1);  // exactly six hours after the last check: the app checks by itself
  settle();
  EXPECT_EQ(asked(), 2u);
  EXPECT_EQ(stored(DefaultKeys::lastInternetUpdateCheck),
            first.addingTimeInterval(UpdateChecker::kMonitorInterval));
  networkOffThenOn();  // and finding the network then checks no more
  EXPECT_EQ(asked(), 2u);
  EXPECT_FALSE(checker->hasNewerDatabase());
}

TEST_F(UpdateCheckerTest, WhatTheLastCheckDateHoldsDecidesWhetherACheckRuns) {
  struct Case {
    std::string name;
    std::optional<platform::PlistValue> last;
    double minInterval;
    bool checks;
  };
  const double now = NSDate::now().timeIntervalSince1970;
  const std::vector<Case> cases = {
      {"nothing stored", std::nullopt, 10, true},
      {"9 s ago", NSDate{now - 9}, 10, false},
      {"10 s ago", NSDate{now - 10}, 10, true},
      {"21599 s ago", NSDate{now - 21599}, 21600, false},
      {"21600 s ago", NSDate{now - 21600}, 21600, true},
      // The clock was set back: a check dated in the future is no recent check.
      {"an hour ahead", NSDate{now + 3600}, 21600, true},
      {"a number", platform::PlistValue(now), 21600, true},
      {"a text", platform::PlistValue(std::string("yesterday")), 21600, true},
  };
  auto checker = makeChecker();
  size_t expected = 0;
  for (const Case& c : cases) {
    NSUserDefaults::standardUserDefaults().removeObjectForKey(DefaultKeys::lastInternetUpdateCheck);
    if (c.last) {
      NSUserDefaults::standardUserDefaults().setObject(DefaultKeys::lastInternetUpdateCheck,
                                                       *c.last);
    }
    checker->checkForUpdate(c.minInterval);
    settle();
    if (c.checks) ++expected;
    EXPECT_EQ(asked(), expected) << c.name;
    if (c.checks) {
      EXPECT_EQ(stored(DefaultKeys::lastInternetUpdateCheck), NSDate::now()) << c.name;
    }
  }
}

TEST_F(UpdateCheckerTest, TheInfoScreensCheckRunsWhileANewerGuideIsKnown) {
  writeGuide(test::smallGuide());
  auto checker = makeChecker();
  store(DefaultKeys::newestDatabaseKnown, day("20170310"));
  store(DefaultKeys::lastInternetUpdateCheck, NSDate::now());
  ASSERT_TRUE(checker->hasNewerDatabase());
  platform::advance(9);
  checker->checkForUpdate(10);
  settle();
  EXPECT_EQ(asked(), 0u);
  platform::advance(1);
  checker->checkForUpdate(10);
  settle();
  EXPECT_EQ(asked(), 1u);
  EXPECT_EQ(storedDay(DefaultKeys::newestDatabaseKnown), "20170315");
}

TEST_F(UpdateCheckerTest, ANewerGuideIsKnownOnlyWhileTheStoredDateIsLaterThanTheInstalledOne) {
  struct Case {
    std::string name;
    std::optional<platform::PlistValue> newest;
    bool newer;
  };
  const std::vector<Case> cases = {
      {"nothing stored", std::nullopt, false},
      {"the installed day", day("20170301"), false},
      {"a day earlier", day("20170228"), false},
      {"a day later", day("20170302"), true},
      {"a text", platform::PlistValue(std::string("20170302")), false},
  };
  writeGuide(test::smallGuide());
  auto checker = makeChecker();
  for (const Case& c : cases) {
    NSUserDefaults::standardUserDefaults().removeObjectForKey(DefaultKeys::newestDatabaseKnown);
    if (c.newest) {
      NSUserDefaults::standardUserDefaults().setObject(DefaultKeys::newestDatabaseKnown, *c.newest);
    }
    EXPECT_EQ(checker->hasNewerDatabase(), c.newer) << c.name;
  }
}

// A server may date a guide in any year: the newest date known is kept, across a restart too,
// and the newer guide is offered.
TEST_F(UpdateCheckerTest, ANewerGuideOfAnyYearIsKeptAndOffered) {
  writeGuide(test::smallGuide());
  auto checker = makeChecker();
  for (const char* text : {"20691231", "20700101", "21000301", "99991231"}) {
    const std::string date = text;
    server_.route("/ios/last.txt", 200, date + "|http://h/z.db\n");
    checker->checkForUpdate(0);
    settle();
    NSUserDefaults::resetStandardUserDefaults();  // read back from the file, as a new launch does
    EXPECT_EQ(storedDay(DefaultKeys::newestDatabaseKnown), date);
    EXPECT_TRUE(checker->hasNewerDatabase()) << date;
  }
}

TEST_F(UpdateCheckerTest, AnAnswerThatIsNoUsableUpdateInfoRecordsNothingAndIsAskedAgain) {
  struct Case {
    std::string name;
    int status;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"an error page", 404, "<html>Not found</html>"},
      {"update info with an error status", 500, "20170315|http://h/z.db"},
      {"no date", 200, "|http://h/z.db"},
      {"too long", 200, "20170315|http://h/z.db" + std::string(5000, '\n')},
  };
  auto checker = makeChecker();
  checker->startMonitoring();
  size_t expected = 0;
  for (const Case& c : cases) {
    server_.route("/ios/last.txt", c.status, c.body);
    if (expected == 0) {
      settle();  // the monitor's first report
    } else {
      networkOffThenOn();  // every report tries again, however close together
    }
    EXPECT_EQ(asked(), ++expected) << c.name;
    EXPECT_EQ(stored(DefaultKeys::lastInternetUpdateCheck), std::nullopt) << c.name;
    EXPECT_EQ(stored(DefaultKeys::newestDatabaseKnown), std::nullopt) << c.name;
  }
  // A server that cannot be reached at all.
  platform::overrideDeploymentSettingForTests(
      "UpdateServerHost", "http://127.0.0.1:" + std::to_string(TestHTTPServer::closedPort()));
  checker->checkForUpdate(UpdateChecker::kMonitorInterval);
  settle();
  EXPECT_EQ(stored(DefaultKeys::lastInternetUpdateCheck), std::nullopt);
}

TEST_F(UpdateCheckerTest, FetchingHandsOverTheDateAndAddressOnlyForUpdateInfo) {
  server_.route("/local/last.txt", 200, " 20170320 | http://10.0.0.5:8080/zarbuto-20170320.db\n");
  auto checker = makeChecker();
  std::vector<std::string> heard;
  auto record = [&](NSDate date, const platform::NSURL& address) {
    EXPECT_TRUE(platform::isMainThread());
    heard.push_back(dateFormatterA().stringFromDate(date) + " " + address.absoluteString());
  };
  checker->fetchUpdateInfo(*platform::NSURL::URLWithString(server_.url("/local/last.txt")), record);
  checker->fetchUpdateInfo(*platform::NSURL::URLWithString(server_.url("/missing.txt")), record);
  settle();
  EXPECT_EQ(heard, std::vector<std::string>{"20170320 http://10.0.0.5:8080/zarbuto-20170320.db"});
  // Fetching records nothing by itself.
  EXPECT_EQ(stored(DefaultKeys::lastInternetUpdateCheck), std::nullopt);
}

TEST_F(UpdateCheckerTest, WithoutAnUpdateServerHostThereIsNoMonitorAndNoCheck) {
  platform::overrideDeploymentSettingForTests("UpdateServerHost", "");
  auto checker = makeChecker();
  checker->startMonitoring();
  checker->checkForUpdate(0);
  settle();
  EXPECT_FALSE(checker->monitor());
  EXPECT_FALSE(checker->ephemeralManager());
}

}  // namespace

namespace {

// The installation's own update server is a deployment setting: a failure names it without its
// address. An address a person gave (the environment, here a test's override) or a local
// server's is named as it is.
TEST(UpdateCheckerUnreadable, TheInstallationsServerIsNamedWithoutItsAddress) {
  const char* variable = "ZARBUTO_UPDATE_SERVER_HOST";
  const char* given = std::getenv(variable);
  const std::optional<std::string> saved = given ? std::optional<std::string>(given) : std::nullopt;
  ::unsetenv(variable);
  const std::string installations = updateInfoURL();
  ASSERT_FALSE(installations.empty());
  EXPECT_EQ(UpdateChecker::unreadable(*platform::NSURL::URLWithString(installations), "why"),
            "The update information of this installation's update server could not be read: why");
  const std::string local = "http://10.0.0.5:8080/ios/last.txt";
  EXPECT_EQ(UpdateChecker::unreadable(*platform::NSURL::URLWithString(local), "why"),
            "The update information at " + local + " could not be read: why");
  platform::overrideDeploymentSettingForTests("UpdateServerHost", "http://127.0.0.1:9");
  EXPECT_EQ(UpdateChecker::unreadable(*platform::NSURL::URLWithString(updateInfoURL()), "why"),
            "The update information at http://127.0.0.1:9/ios/last.txt could not be read: why");
  if (saved) ::setenv(variable, saved->c_str(), 1);
}

}  // namespace
