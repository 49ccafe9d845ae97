// DNS-SD for real: an avahi daemon, a static web server and an announcement of it, all inside a
// private network namespace that this test makes (no packet leaves it), and the app finding the
// server and downloading the guide from it. Skips, saying why, where namespaces or the daemon
// are not available.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/services/AvahiDNSSD.h"
#include "support/BuildPaths.h"
#include "support/ProgramRun.h"
#include "updates/DownloaderFixture.h"
#include "updates/ServiceCenter.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPort = 8765;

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
  for (const char* program : {"unshare", "ip", "mount", "dbus-daemon", "avahi-daemon",
                              "avahi-publish-service", "python3"}) {
    if (!onPath(program)) GTEST_SKIP() << program << " is not installed (scripts/install-deps)";
  }
  if (::geteuid() != 0) GTEST_SKIP() << "network namespaces need root here";
  test::ProgramRun probe;
  probe.path = "/usr/bin/env";
  probe.args = {"unshare", "-n", "-m", "--propagation", "private", "true"};
  if (test::runProgram(probe).exitCode != 0) {
    GTEST_SKIP() << "this machine does not allow private network namespaces";
  }
  // The site: last.txt naming the guide on the namespace's web server.
  const std::string site = files_.file("site");
  fs::create_directories(site + "/ios");
  buildGuide("20170315", site + "/ios/zarbuto-20170315.db");
  std::ofstream(site + "/ios/last.txt")
      << "20170315|http://10.77.0.1:" << kPort << "/ios/zarbuto-20170315.db\n";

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
              "RealDNSSDTest.InsideTheNamespace*",
              site,
              std::to_string(kPort)};
  const test::ProgramResult result = test::runProgram(run);
  if (result.exitCode == 77) GTEST_SKIP() << result.out;
  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("[  PASSED  ] 1 test"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("SKIPPED"), std::string::npos) << result.out;
}

}  // namespace
