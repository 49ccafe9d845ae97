// A history of an update site (support/SiteHistory.h) whose phones are the zarbuto program
// itself, each update a run of it on the phone's container, against python3 -m http.server
// serving the site's folder as the publisher lays it out. The in-process runs of the generator
// (tests/updates/SiteHistories_test.cpp) run more seeds; this one keeps the program's own way
// from the terminal to a real static server in the loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/SiteHistory.h"
#include "support/StaticWebServer.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The guide a container uses: the newest dated guide in its Documents.
std::string guideInUse(const std::string& home) {
  std::vector<std::string> guides;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(home + "/Documents", ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("zarbuto-") && name.ends_with(".db")) guides.push_back(entry.path());
  }
  std::sort(guides.begin(), guides.end());
  return guides.empty() ? std::string() : guides.back();
}

class SiteHistoryProgramTest : public testing::TestWithParam<uint64_t> {};

TEST_P(SiteHistoryProgramTest, HoldsItsInvariants) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A history through the programs takes a minute there; the sanitizer build runs one in
  // process (updates/SiteHistories_test.cpp), which drives the same app and tool code.
  GTEST_SKIP() << "histories through the programs run in the plain build";
#endif
  const site_history::Plan plan = site_history::makePlan(GetParam());
  test::TempDir work;
  const std::string site = work.file("site");
  fs::create_directories(site);
  test::StaticWebServer web(site);
  ASSERT_TRUE(web.start()) << "python3 -m http.server did not start";
  site_history::History history(plan, work.path(), site, web.url());
  int runs = 0;
  const auto update = [&](const std::string& home) {
    const std::string script = work.file("script-" + std::to_string(++runs) + ".txt");
    std::ofstream(script) << hostile_site::kAppCheck << hostile_site::kUpdate;
    test::ProgramRun run;
    run.path = test::binaryDir() + "/bin/zarbuto";
    run.args = {"--home", home, "--script", script, "--work-limit", "240"};
    run.environment = {{"ZARBUTO_GUIDE_KEY", test::kTestGuideKey},
                       {"ZARBUTO_BUNDLE", test::sourceDir() + "/resources"},
                       {"ZARBUTO_UPDATE_SERVER_HOST", web.url()},
                       {"ZARBUTO_PATCH_ARCHIVE_PASSWORD", site_history::kHistoryPassword}};
    run.timeLimitSeconds = 300;
    const test::ProgramResult result = test::runProgram(run);
    site_history::PhoneUpdate update;
    update.guide = guideInUse(home);
    const std::string& out = result.out;
    const size_t tapped = out.rfind("> tap Update");
    const size_t upToDate = out.rfind("The guide is up to date");
    update.upToDate = result.exitCode == 0 && tapped != std::string::npos &&
                      upToDate != std::string::npos && upToDate > tapped;
    update.said = update.upToDate ? out.substr(upToDate, out.find('\n', upToDate) - upToDate)
                                  : "status " + std::to_string(result.exitCode) + ": " +
                                        out.substr(out.size() > 400 ? out.size() - 400 : 0);
    return update;
  };
  const std::vector<std::string> faults = history.run(update);
  std::string report = plan.describe() + "\n";
  for (const std::string& fault : faults) report += "  FAULT " + fault + "\n";
  for (const std::string& line : history.said()) report += "  " + line + "\n";
  EXPECT_TRUE(faults.empty()) << report;
}

INSTANTIATE_TEST_SUITE_P(Seeds, SiteHistoryProgramTest, testing::Values(4),
                         [](const testing::TestParamInfo<uint64_t>& info) {
                           return "seed" + std::to_string(info.param);
                         });

}  // namespace
