// A few seeds of the hostile update sites (support/HostileSite.h) through the zarbuto program
// itself, each site served by python3 -m http.server: every run of the program starts on the
// first screen and ends by itself, a launch after the hostile sites and a card at the place with
// the most rows cost what the same places with real texts cost (their memory, reads and the
// engine's work, counted), and once a sane site is up, an update brings its guide. The in-process
// runs of the same generator (tests/updates) run many more seeds; these keep the program's own path
// from the terminal to the server in the loop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/HostileKeys.h"
#include "support/HostileSite.h"
#include "support/ProgramCost.h"
#include "support/StaticWebServer.h"
#include "support/TempDir.h"
#include "support/ZarbutoProgram.h"

namespace {

using testing::HasSubstr;

constexpr const char* kSitesPassword = "t3st-Arch1ve-pw";

class HostileSitesProgramTest : public test::ZarbutoProgramTest,
                                public testing::WithParamInterface<uint64_t> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(web_.start()) << "python3 -m http.server did not start";
    environment_ = {{"ZARBUTO_UPDATE_SERVER_HOST", web_.url()},
                    {"ZARBUTO_PATCH_ARCHIVE_PASSWORD", kSitesPassword}};
  }

  // Lays the step's site out where the server serves it.
  void serve(const hostile_site::Plan& plan, const hostile_site::Step& step,
             const std::vector<std::string>& fromDates) {
    std::string error;
    ASSERT_TRUE(hostile_site::writeSite(plan, step, fromDates, site_.path(), web_.url(),
                                        cache_.path(), test::kTestGuideKey, kSitesPassword, &error))
        << error;
  }

  // Runs the program on the script: it ends by itself, and its launch shows the first screen.
  test::ScriptedRun runLooked(const std::string& what, const std::string& script) {
    test::ScriptedRun run = runScript(script);
    EXPECT_EQ(run.result.signal, 0) << what << "\n" << run.result.err;
    EXPECT_FALSE(run.result.timedOut) << what;
    EXPECT_TRUE(hostile_site::isFirstScreen(run.launchScreen)) << what << "\n" << run.launchScreen;
    return run;
  }

  // A launch of the program on the container at `home`, then the commands of `then`, measured.
  hostile_site::LaunchWork measure(const std::string& home, std::string* screen = nullptr,
                                   const std::string& then = "") {
    std::vector<std::pair<std::string, std::string>> environment = environment_;
    environment.emplace_back("ZARBUTO_GUIDE_KEY", test::kTestGuideKey);
    return hostile_site::measureLaunch(programPath(), home, environment, screen, then);
  }

  // The card of `place` opened from the map by the program on the container at `home`.
  program_cost::Cost measureCard(const std::string& home, int64_t place) {
    std::vector<std::pair<std::string, std::string>> environment = environment_;
    environment.emplace_back("ZARBUTO_GUIDE_KEY", test::kTestGuideKey);
    return program_cost::measureRun(programPath(), home, program_cost::cardScript(place),
                                    environment);
  }

  test::TempDir cache_;
  test::TempDir site_;
  test::StaticWebServer web_{site_.path()};
};

TEST_P(HostileSitesProgramTest, HoldsItsInvariants) {
  const hostile_site::Plan plan = hostile_site::makeKeyedPlan(GetParam());
  SCOPED_TRACE(plan.describe());
  std::filesystem::create_directories(home() + "/Documents");
  std::string error;
  ASSERT_TRUE(guide::buildGuide(plan.firstGuide(),
                                home() + "/Documents/zarbuto-" + plan.firstDate + ".db",
                                std::string(test::kTestGuideKey), &error))
      << error;
  std::vector<std::string> fromDates = {plan.firstDate};
  for (size_t i = 0; i < plan.steps.size(); ++i) {
    const hostile_site::Step& step = plan.steps[i];
    ASSERT_NO_FATAL_FAILURE(serve(plan, step, fromDates));
    for (const std::string& script : step.runs) runLooked("site " + std::to_string(i + 1), script);
    if (step.later) fromDates.push_back(step.stated);
  }

  // A launch that builds the side index again and a card at the place with the most rows,
  // beside the same on the same places with real texts (and a card at another place with many).
  std::string inUse;
  for (const auto& entry : std::filesystem::directory_iterator(home() + "/Documents")) {
    if (entry.path().extension() == ".db") inUse = entry.path().string();
  }
  const std::vector<int64_t> heaviest = program_cost::heaviestPlaces(inUse, test::kTestGuideKey, 2);
  ASSERT_FALSE(heaviest.empty());
  std::filesystem::remove(home() + "/Library/Caches/fts.db");
  std::string screen;
  hostile_site::LaunchWork launch =
      measure(home(), &screen, program_cost::cardScript(heaviest.front()));
  EXPECT_TRUE(hostile_site::endedByItself(launch)) << launch.status;
  EXPECT_TRUE(hostile_site::isFirstScreen(screen)) << screen;
  EXPECT_TRUE(launch.onACard) << launch.lastScreen;
  hostile_site::countGuide(inUse, test::kTestGuideKey, launch);
  test::TempDir other;
  std::filesystem::create_directories(other.file("Documents"));
  const std::string real = other.file("Documents/zarbuto-20170301.db");
  ASSERT_TRUE(guide::buildSyntheticGuide({.places = static_cast<int>(launch.places)}, real,
                                         std::string(test::kTestGuideKey), &error))
      << error;
  const std::vector<int64_t> references =
      program_cost::heaviestPlaces(real, test::kTestGuideKey, 1);
  ASSERT_EQ(references.size(), 1u);
  hostile_site::LaunchWork reference =
      measure(other.path(), nullptr, program_cost::cardScript(references.front()));
  EXPECT_TRUE(reference.onACard) << reference.lastScreen;
  hostile_site::countGuide(real, test::kTestGuideKey, reference);
  EXPECT_EQ(hostile_site::launchFaults(launch, reference), std::vector<std::string>{});
  for (size_t i = 1; i < heaviest.size(); ++i) {
    const program_cost::Cost card = measureCard(home(), heaviest[i]);
    EXPECT_TRUE(program_cost::endsOnACard(card.out)) << heaviest[i] << "\n" << card.out;
    EXPECT_EQ(program_cost::beyond("a card at place " + std::to_string(heaviest[i]), card,
                                   hostile_site::costOf(reference)),
              std::vector<std::string>{});
  }

  // The sane site: the app's own checks learn of it, and an update brings it.
  ASSERT_NO_FATAL_FAILURE(serve(plan, hostile_site::saneStep(plan), fromDates));
  runLooked("the sane site, first check", hostile_site::kAppCheck);
  runLooked("the sane site, second check", hostile_site::kAppCheck);
  const test::ScriptedRun updated = runLooked("the sane site, update", hostile_site::kUpdate);
  EXPECT_THAT(updated.lastScreen(), HasSubstr("The guide is up to date\\n(version "));
  EXPECT_THAT(updated.lastScreen(), HasSubstr(plan.saneDate + ")"));
  runLooked("the sane site, next launch", "");
}

INSTANTIATE_TEST_SUITE_P(Seeds, HostileSitesProgramTest, testing::Values(266, 366),
                         [](const testing::TestParamInfo<uint64_t>& info) {
                           return "seed" + std::to_string(info.param);
                         });

}  // namespace
