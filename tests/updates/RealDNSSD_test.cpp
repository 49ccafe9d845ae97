// DNS-SD for real: an avahi daemon, a static web server and an announcement of it, all inside a
// private network namespace that this test makes (no packet leaves it), and the app finding the
// server and downloading the guide from it; and the app program beside an update server and a
// local server that cannot deliver the guide it states. Skips, saying why, where namespaces or
// the daemon are not available.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/services/AvahiDNSSD.h"
#include "support/BuildPaths.h"
#include "support/ProgramRun.h"
#include "support/ProgramSession.h"
#include "support/TempDir.h"
#include "updates/DownloaderFixture.h"
#include "updates/InfoTableViewController.h"
#include "updates/ServiceCenter.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPort = 8765;
constexpr int kServerPort = 8766;
constexpr const char* kArchivePassword = "t3st-Arch1ve-pw";

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "";
  for (size_t start = 0; start <= rest.size();) {
    size_t end = rest.find(':', start);
    if (end == std::string::npos) end = rest.size();
    const fs::path candidate = fs::path(rest.substr(start, end - start)) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Why a private network namespace with an avahi daemon cannot be made here; nothing when it can.
std::optional<std::string> noNamespace() {
  for (const char* program : {"unshare", "ip", "mount", "dbus-daemon", "avahi-daemon",
                              "avahi-publish-service", "avahi-browse", "python3"}) {
    if (!onPath(program)) return std::string(program) + " is not installed (scripts/install-deps)";
  }
  if (::geteuid() != 0) return "network namespaces need root here";
  test::ProgramRun probe;
  probe.path = "/usr/bin/env";
  probe.args = {"unshare", "-n", "-m", "--propagation", "private", "true"};
  if (test::runProgram(probe).exitCode != 0) {
    return "this machine does not allow private network namespaces";
  }
  return std::nullopt;
}

// Runs `filter` of this program inside a private namespace (dnssd-namespace.sh), with the local
// server's folder `site` announced and, when given, the update server's `serverSite`.
test::ProgramResult runInNamespace(const std::string& filter, const std::string& site,
                                   const std::string& serverSite,
                                   std::vector<std::pair<std::string, std::string>> environment) {
  test::ProgramRun run;
  run.path = "/usr/bin/env";
  run.args = {"unshare",
              "-n",
              "-m",
              "--propagation",
              "private",
              "bash",
              test::sourceDir() + "/tests/updates/dnssd-namespace.sh",
              test::binaryDir() + "/bin/updates_tests",
              filter,
              site,
              std::to_string(kPort)};
  if (!serverSite.empty()) {
    run.args.push_back(serverSite);
    run.args.push_back(std::to_string(kServerPort));
  }
  run.environment = std::move(environment);
  return test::runProgram(run);
}

// Whether `done` holds within `seconds` of real time, looking every 50 ms (a real daemon and a
// real program, on the real clock).
bool eventually(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class RealDNSSDTest : public test::DownloaderTest {};

// Runs inside the namespace only (dnssd-namespace.sh starts it there).
TEST_F(RealDNSSDTest, InsideTheNamespaceTheAppFindsTheServerAndDownloadsFromIt) {
  if (std::getenv("ZARBUTO_DNSSD_NAMESPACE") == nullptr) {
    GTEST_SKIP() << "runs only inside the private network namespace of the round trip below";
  }
  platform::setDNSSDSource(platform::makeAvahiDNSSD());
  auto checker = std::make_shared<UpdateChecker>();
  auto centre = ServiceCenter::make(
      [checker](const platform::NSURL& url, UpdateChecker::UpdateInfoCompletion completion) {
        checker->fetchUpdateInfo(url, std::move(completion));
      });
  ASSERT_TRUE(pumpUntil([&] { return !centre->updateURLs().empty(); }, 30))
      << "no server was offered";
  ASSERT_EQ(centre->updateURLs().size(), 1u);
  const UpdateURL offered = centre->updateURLs()[0];
  EXPECT_EQ(offered.priority, 10);
  EXPECT_TRUE(offered.url.host().ends_with(".local.")) << offered.url.absoluteString();
  EXPECT_EQ(offered.url.port(), kPort);
  EXPECT_EQ(offered.url.path(), "/ios/last.txt");
  Downloader::shared()->setLocalUpdateServers([centre] { return centre->updateURLs(); });
  downloader()->checkForUpdate();
  EXPECT_EQ(finalReport().back(), "complete");
  EXPECT_EQ(documentsListing(), std::vector<std::string>{"zarbuto-20170315.db"});
}

TEST_F(RealDNSSDTest, ARoundTripInsideAPrivateNetworkNamespace) {
  if (const auto why = noNamespace()) GTEST_SKIP() << *why;
  // The site: last.txt naming the guide on the namespace's web server.
  const std::string site = files_.file("site");
  fs::create_directories(site + "/ios");
  buildGuide("20170315", site + "/ios/zarbuto-20170315.db");
  std::ofstream(site + "/ios/last.txt")
      << "20170315|http://10.77.0.1:" << kPort << "/ios/zarbuto-20170315.db\n";

  const test::ProgramResult result =
      runInNamespace("RealDNSSDTest.InsideTheNamespaceTheAppFinds*", site, "", {});
  if (result.exitCode == 77) GTEST_SKIP() << result.out;
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("[  PASSED  ] 1 test"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("SKIPPED"), std::string::npos) << result.out;
}

// Runs only inside the namespace (the round trip below starts it there, ZARBUTO_DNSSD_ROW naming
// the row): the app program on a phone holding the guide of 20170301, an update server (not
// announced) serving 20170315 with its patch, and a local server announced with priority 10 that
// states 20170401 and cannot deliver it. A person updates from the info screen.
TEST_F(RealDNSSDTest, InsideTheNamespaceALocalServerThatCannotDeliverCostsOneTry) {
  const char* row = std::getenv("ZARBUTO_DNSSD_ROW");
  if (std::getenv("ZARBUTO_DNSSD_NAMESPACE") == nullptr || row == nullptr) {
    GTEST_SKIP() << "runs only inside the private network namespace of the rows below";
  }
  const std::string kind = row;
  const std::string localLog = std::getenv("ZARBUTO_DNSSD_LOCAL_LOG");
  const std::string home = std::getenv("ZARBUTO_DNSSD_HOME");
  test::ProgramSession app(
      {test::binaryDir() + "/bin/zarbuto",
       {"--home", home},
       {{"ZARBUTO_UPDATE_SERVER_HOST", "http://10.77.0.1:" + std::to_string(kServerPort)},
        {"ZARBUTO_GUIDE_KEY", test::kTestGuideKey},
        {"ZARBUTO_PATCH_ARCHIVE_PASSWORD", kArchivePassword}},
       ""});
  ASSERT_TRUE(app.started());
  const auto localAsked = [&](const std::string& path) {
    return occurrences(test::fileContents(localLog), "\"GET " + path + " ");
  };
  // The app finds the local server and reads what it states.
  ASSERT_TRUE(eventually([&] { return localAsked("/ios/last.txt") >= 1; }, 60))
      << "the local server was never asked\n"
      << app.outputSoFar();
  if (kind == "withdrawn") {
    // Its announcement goes: the daemon, and then the app, hear that it is gone.
    ASSERT_EQ(::kill(std::stoi(std::getenv("ZARBUTO_DNSSD_ANNOUNCEMENT")), SIGTERM), 0);
    ASSERT_TRUE(eventually(
        [] {
          test::ProgramRun browse;
          browse.path = "/usr/bin/env";
          browse.args = {"avahi-browse", "-t", "-p", "_zarbutoupdates._tcp"};
          browse.timeLimitSeconds = 10;
          return test::runProgram(browse).out.find("Zarbuto") == std::string::npos;
        },
        30));
  }
  // The person updates; the answers do not wait for the transfers: the screen is looked at
  // until the update has ended.
  app.type("wait 1\ntap [menu]\ntap Information\ntap Update\n");
  const std::string ended = kind == "withdrawn"
                                ? "\"The guide is up to date\\n(version 2.1.20170315)\""
                                : "was taken instead.";
  ASSERT_TRUE(eventually(
      [&] {
        app.type("wait 0.5\nscreen\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return app.outputSoFar().find(ended) != std::string::npos;
      },
      90))
      << app.outputSoFar();
  const size_t guideAsked = localAsked("/ios/zarbuto-20170401.db");
  if (kind == "withdrawn") {  // the update did not ask the local server
    const test::ProgramResult result = app.finish(60);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(guideAsked, 0u);
    EXPECT_EQ(localAsked("/ios/u2/update-20170301-20170401.zip"), 0u);
    return;
  }
  // A tap on the update row (once the update's lookup is 10 s old) checks again: the local server
  // still states 20170401, which it could not deliver, so the guide is up to date; its guide is not
  // asked for again.
  const size_t statementsAsked = localAsked("/ios/last.txt");
  app.type("wait " + std::to_string(int(InfoTableViewController::kManualCheckInterval) + 1) +
           "\ntap The guide is up to date\n");
  ASSERT_TRUE(eventually([&] { return localAsked("/ios/last.txt") > statementsAsked; }, 30))
      << app.outputSoFar();
  app.type("wait 1\nscreen\nquit\n");
  const test::ProgramResult result = app.finish(60);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::string last = result.out.substr(result.out.rfind("> screen"));
  EXPECT_NE(last.find("\"The guide is up to date\\n(version 2.1.20170315)"), std::string::npos)
      << last;
  EXPECT_EQ(last.find("A newer guide is available"), std::string::npos) << last;
  EXPECT_EQ(localAsked("/ios/zarbuto-20170401.db"), guideAsked);
  EXPECT_EQ(guideAsked, 1u);
  const std::string reason =
      kind == "404" ? "download finished with code 404" : "failed to decipher new DB";
  EXPECT_NE(
      last.find(".local.:" + std::to_string(kPort) + "/ios/last.txt could not be downloaded (" +
                reason + "); the guide of 20170315 from the update server was taken instead."),
      std::string::npos)
      << last;
}

// The rows: the local server answers 404 for its guide, serves a damaged one, or is no longer
// announced when the person updates. Each time the update server's guide is taken within the
// same update, and the local server's guide is not asked for again.
// Real time (a real daemon, a real program, the info screen's 10 s between checks): the plain
// build runs it.
TEST_F(RealDNSSDTest, ALocalServerThatCannotDeliverInsideAPrivateNetworkNamespace) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a real daemon and program on the real clock: the plain build runs it";
#endif
  if (const auto why = noNamespace()) GTEST_SKIP() << *why;
  for (const std::string row : {"404", "damaged", "withdrawn"}) {
    SCOPED_TRACE(row);
    test::TempDir files;
    const std::string local = files.file("local"), server = files.file("server"),
                      home = files.file("home");
    fs::create_directories(local + "/ios");
    fs::create_directories(home + "/Documents");
    // Guides that have not expired: only a newer guide offers an update.
    const auto build = [](const std::string& date, const std::string& path) {
      guide::GuideDescription description = test::smallGuide();
      description.extras.push_back({"expire_date", "20991231"});
      description.setVersionDate(date);
      std::string error;
      ASSERT_TRUE(guide::buildGuide(description, path, test::kTestGuideKey, &error)) << error;
    };
    build("20170301", home + "/Documents/zarbuto-20170301.db");
    std::ofstream(local + "/ios/last.txt")
        << "20170401|http://10.77.0.1:" << kPort << "/ios/zarbuto-20170401.db\n";
    if (row == "damaged") {
      std::ofstream(local + "/ios/zarbuto-20170401.db", std::ios::binary)
          << std::string(64 * 1024, 'z');
    }
    const std::string newer = files.file("zarbuto-20170315.db");
    build("20170315", newer);
    const std::string patch = files.file(guide::patchFileName("20170301", "20170315"));
    ASSERT_TRUE(guide::buildPatch(
        std::vector<std::string>{"UPDATE extras SET val='20170315' WHERE key='version_date'"},
        patch));
    std::string error;
    ASSERT_TRUE(guide::publishUpdateFolder(
        newer, server, "http://10.77.0.1:" + std::to_string(kServerPort), {patch},
        std::string(test::kTestGuideKey), std::string(kArchivePassword), nullptr, &error))
        << error;
    const test::ProgramResult result =
        runInNamespace("RealDNSSDTest.InsideTheNamespaceALocalServer*", local, server,
                       {{"ZARBUTO_DNSSD_ROW", row}, {"ZARBUTO_DNSSD_HOME", home}});
    if (result.exitCode == 77) GTEST_SKIP() << result.out;
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("[  PASSED  ] 1 test"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("SKIPPED"), std::string::npos) << result.out;
  }
}

}  // namespace
