// Histories of an update site (support/SiteHistory.h) with phones that are the app in this
// process, updating against a cpp-httplib server on 127.0.0.1 that serves the site's folder.
// Fixed seeds run in every build; ZARBUTO_HISTORY_SEEDS=FIRST:COUNT runs others (`make
// seeds-histories`, scripts/seeds-histories), and every seed that ever failed stays in
// kHistoriesThatFailed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>

#include "support/SiteApp.h"
#include "support/SiteHistory.h"
#include "support/TempDir.h"
#include "support/TestHTTPServer.h"

namespace {

// What the app said of the guide after its update: the last "up to date" line of the output, or
// the end of it.
site_history::PhoneUpdate updated(const std::string& out, const std::string& guide) {
  site_history::PhoneUpdate update;
  update.guide = guide;
  for (const char* upToDate : {"The guide is up to date", "La guía está al día"}) {
    if (const size_t at = out.rfind(upToDate); at != std::string::npos &&
                                               out.find("tap Update", 0) != std::string::npos &&
                                               at > out.rfind("tap Update")) {
      update.upToDate = true;
      update.said = out.substr(at, out.find('\n', out.find('\n', at) + 1) - at);
    }
  }
  if (!update.upToDate) update.said = out.substr(out.size() > 600 ? out.size() - 600 : 0);
  for (char& c : update.said) c = c == '\n' ? ' ' : c;
  return update;
}

// Runs the history of `seed`: its faults, and what happened, for a report.
std::pair<std::vector<std::string>, std::string> runHistory(uint64_t seed) {
  const site_history::Plan plan = site_history::makePlan(seed);
  test::TempDir work;
  test::TestHTTPServer server;
  std::set<std::string> routed;
  const std::string site = work.file("site");
  site_history::History history(plan, work.path(), site, server.url(""));
  const auto update = [&](const std::string& home) {
    test::SiteApp app(home, server.hostSetting(), site_history::kHistoryPassword);
    const std::string out = app.run(std::string(hostile_site::kAppCheck) + hostile_site::kUpdate);
    const std::string guide = app.restaurants()->databasePath();
    platform::resetForTests();
    return updated(out, guide);
  };
  const std::vector<std::string> faults =
      history.run(update, [&] { test::serveFolder(server, site, routed); });
  std::string report = plan.describe() + "\n";
  for (const std::string& line : history.said()) report += "  " + line + "\n";
  return {faults, report};
}

std::string faultsText(const std::vector<std::string>& faults) {
  std::string text;
  for (const std::string& fault : faults) text += "  FAULT " + fault + "\n";
  return text;
}

// The seeds every build runs: between them every kind of event, cuts by SIGINT and SIGKILL,
// ACL and plain sites (the sanitizer build, some five times slower, runs the first).
#if defined(__SANITIZE_ADDRESS__)
constexpr uint64_t kFixedHistories[] = {3};
#else
constexpr uint64_t kFixedHistories[] = {3, 8};
#endif

class SiteHistoriesTest : public testing::TestWithParam<uint64_t> {};

TEST_P(SiteHistoriesTest, HoldsItsInvariants) {
  const auto [faults, report] = runHistory(GetParam());
  EXPECT_TRUE(faults.empty()) << faultsText(faults) << report;
}

INSTANTIATE_TEST_SUITE_P(Fixed, SiteHistoriesTest, testing::ValuesIn(kFixedHistories),
                         [](const testing::TestParamInfo<uint64_t>& info) {
                           return "seed" + std::to_string(info.param);
                         });

// Every seed that ever failed, with what it found (the plain build runs them; the sanitizer build
// runs seed 4 through the program, e2e/SiteHistories_test.cpp).
struct FailedHistory {
  uint64_t seed;
  const char* found;
};
constexpr FailedHistory kHistoriesThatFailed[] = {
    {4,
     "a phone that had taken the guide a forced one replaced under its date was judged against "
     "the served guide (the generator's own fault: --force warns that such a phone keeps it)"},
    {1613,
     "a run cut by SIGINT removed the scratch of a run killed before it, and was taken for one "
     "that changed the site (the generator's own fault: scratch is not what a site serves)"},
};

TEST(SiteHistoriesFailedTest, HoldTheirInvariants) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the plain build runs the seeds that failed";
#endif
  for (const FailedHistory& row : kHistoriesThatFailed) {
    if (*row.found == '\0') continue;
    const auto [faults, report] = runHistory(row.seed);
    EXPECT_TRUE(faults.empty()) << "found before: " << row.found << "\n"
                                << faultsText(faults) << report;
  }
}

// ZARBUTO_HISTORY_SEEDS=FIRST:COUNT runs those seeds, each reported as it ends ("ok SEED" or
// "failed SEED" with its faults and what happened); the test fails when any broke an invariant.
TEST(SiteHistoriesRunTest, SeedsOfTheEnvironment) {
  const char* range = std::getenv("ZARBUTO_HISTORY_SEEDS");
  if (range == nullptr) GTEST_SKIP() << "ZARBUTO_HISTORY_SEEDS=FIRST:COUNT names the seeds to run";
  const std::string text = range;
  const uint64_t first = std::stoull(text.substr(0, text.find(':')));
  const uint64_t count = std::stoull(text.substr(text.find(':') + 1));
  size_t failed = 0;
  for (uint64_t seed = first; seed < first + count; ++seed) {
    const auto [faults, report] = runHistory(seed);
    std::cout << (faults.empty() ? "ok " : "failed ") << seed << std::endl;
    if (!faults.empty()) {
      std::cout << faultsText(faults) << report << std::flush;
      ++failed;
    }
  }
  EXPECT_EQ(failed, 0u);
}

}  // namespace
