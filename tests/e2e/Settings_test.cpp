// The settings screen's switches and the developer section, used as a person does: each switch
// flipped and kept across a restart, every developer action reached and used, and keys deleted
// in the user-defaults viewer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "database/Restaurants.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Deployment.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "support/ZarbutoProgram.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// The sample guide's place 13 lies in municipality 104 and is out of service.
constexpr int64_t kClosedPlace = 13;
constexpr int64_t kClosedPlacesMunicipality = 104;

const std::string kOpenSettings = "tap [menu]\ntap Settings\n";

std::string developerModeTaps() {
  std::string taps;
  for (int i = 0; i < 10; ++i) taps += "tap English\n";
  return taps;
}

class SettingsTest : public test::ZarbutoProgramTest {
 protected:
  void SetUp() override { copyInSampleGuide(); }

  // Whether the database's answer for the closed place's municipality holds it, as the lists ask
  // it with the stored "show-closed-places" of the program's container.
  bool closedPlaceInAnswers() {
    platform::setContainerHome(home());
    platform::overrideDeploymentSettingForTests("GuideKey", test::kTestGuideKey);
    const bool show =
        platform::NSUserDefaults::standardUserDefaults().boolForKey("show-closed-places");
    auto db = Restaurants::shared();
    EXPECT_TRUE(db->ready());
    Filters filters;
    filters.municipalities = {kClosedPlacesMunicipality};
    const bool found = db->restaurantIds(filters, !show).contains(kClosedPlace);
    db.reset();
    platform::runUntilIdle();
    platform::resetForTests();
    return found;
  }

  // The lines of the analytics log in the program's container.
  size_t analyticsLines() {
    std::ifstream log(home() + "/Library/Caches/analytics.log");
    size_t lines = 0;
    for (std::string line; std::getline(log, line);) ++lines;
    return lines;
  }
};

TEST_F(SettingsTest, ShowClosedPlacesIsKeptAndDecidesTheDatabasesAnswers) {
  EXPECT_FALSE(closedPlaceInAnswers());
  const auto on = runScript(kOpenSettings + "toggle Show closed places\n");
  EXPECT_EQ(on.result.exitCode, 0) << on.result.out;
  EXPECT_EQ(on.step(2).answer, "switched \"Show closed places\" on");
  EXPECT_THAT(on.step(2).screen, HasSubstr("row [0,4] \"Show closed places\" switch on\n"));
  EXPECT_TRUE(closedPlaceInAnswers());

  // After a restart the switch shows what was stored; flipped back, the place is hidden again.
  const auto off = runScript(kOpenSettings + "toggle Show closed places\n");
  EXPECT_THAT(off.step(1).screen, HasSubstr("\"Show closed places\" switch on\n"));
  EXPECT_THAT(off.step(2).screen, HasSubstr("\"Show closed places\" switch off\n"));
  EXPECT_FALSE(closedPlaceInAnswers());
}

TEST_F(SettingsTest, StatisticsGoToTheLogOnlyWhileTheSwitchIsOn) {
  // Opening the side menu is an event of the usage statistics.
  runScript("tap [menu]\n");
  const size_t before = analyticsLines();
  EXPECT_GT(before, 0u);

  const auto off = runScript(kOpenSettings + "toggle Send anonymous statistics\n");
  EXPECT_THAT(off.step(2).screen, HasSubstr("\"Send anonymous statistics\" switch off\n"));
  const size_t whileSwitchedOff = analyticsLines();
  runScript("tap [menu]\ntap [menu]\n");
  EXPECT_EQ(analyticsLines(), whileSwitchedOff);

  const auto on = runScript(kOpenSettings + "toggle Send anonymous statistics\n");
  EXPECT_THAT(on.step(1).screen, HasSubstr("\"Send anonymous statistics\" switch off\n"));
  EXPECT_THAT(on.step(2).screen, HasSubstr("\"Send anonymous statistics\" switch on\n"));
  const size_t switchedOn = analyticsLines();
  runScript("tap [menu]\n");
  EXPECT_GT(analyticsLines(), switchedOn);
}

TEST_F(SettingsTest, EachDeveloperSwitchIsKeptAcrossARestart) {
  const char* switches[] = {
      "Notifications (WIP)", "User opinions (WIP)", "Always enable DB updates",
      "Keep all DBs, even those which aren't the newest", "Force enable subscriptions"};
  std::string flips;
  for (const char* name : switches) flips += std::string("toggle ") + name + "\n";
  const auto first = runScript(kOpenSettings + developerModeTaps() + flips);
  EXPECT_EQ(first.result.exitCode, 0) << first.result.out;
  for (const char* name : switches) {
    EXPECT_THAT(first.lastScreen(), HasSubstr(std::string("\"") + name + "\" switch on\n")) << name;
  }
  // Forced subscriptions invite the phone at the next launch; the settings then hold the
  // subscription's rows too, so the last switches lie further down.
  const auto again = runScript("tap Not now\n" + kOpenSettings + "swipe up\n");
  EXPECT_EQ(again.result.exitCode, 0) << again.result.out;
  EXPECT_THAT(again.launchScreen, HasSubstr("screen SubscribeIntroViewController"));
  const std::string seen = again.step(2).screen + again.step(3).screen;
  for (const char* name : switches) {
    EXPECT_THAT(seen, HasSubstr(std::string("\"") + name + "\" switch on\n")) << name;
  }
}

TEST_F(SettingsTest, EveryDeveloperActionIsReachedBelowTheScreenAndUsed) {
  const std::string guide = home() + "/Documents/zarbuto-20170301.db";
  const std::string index = home() + "/Library/Caches/fts.db";
  const auto first = runScript(kOpenSettings + developerModeTaps());
  EXPECT_THAT(first.lastScreen(), HasSubstr("more rows below"));
  EXPECT_THAT(first.lastScreen(), Not(HasSubstr("Delete Database")));
  // The index the launch made, marked as old: only a rebuild writes it again.
  const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
  std::filesystem::last_write_time(index, old);

  const auto run = runScript(kOpenSettings +
                             "swipe up\n"
                             "tap Build FTS Index\n"
                             "tap Clear NSURL Cache\n"
                             "tap Delete Database\n"
                             "alert Cancel\n"
                             "tap Delete Database\n"
                             "alert Delete\n");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
  ASSERT_EQ(run.steps.size(), 9u);
  EXPECT_THAT(run.step(2).screen, HasSubstr("rows above"));
  for (const char* action : {"User Defaults", "Build FTS Index", "Clear NSURL Cache"})
    EXPECT_THAT(run.step(2).screen, HasSubstr(std::string("\"") + action + "\"\n")) << action;
  EXPECT_THAT(run.step(2).screen, HasSubstr("\"Delete Database\"\n"));
  EXPECT_THAT(run.step(3).answer, HasSubstr("tapped row"));
  EXPECT_GT(std::filesystem::last_write_time(index), old);  // built again
  EXPECT_THAT(run.step(4).answer, HasSubstr("\"Clear NSURL Cache\""));
  EXPECT_THAT(run.step(5).screen,
              HasSubstr("alert \"Delete Database\" \"Are you sure? Restart app afterwards.\"\n"));
  EXPECT_THAT(run.step(6).screen, Not(HasSubstr("alert")));
  EXPECT_EQ(run.step(8).answer, "tapped alert action \"Delete\"");
  EXPECT_FALSE(std::filesystem::exists(guide));
  // Restarted without its guide, the app asks for one.
  EXPECT_THAT(runScript("").launchScreen, HasSubstr("screen WTPage1ViewController"));
}

TEST_F(SettingsTest, KeysAreDeletedInTheUserDefaultsViewer) {
  const auto run = runScript(kOpenSettings + developerModeTaps() +
                             "toggle Show closed places\n"
                             "swipe up\n"
                             "tap User Defaults\n"
                             "swipe up\n"
                             // A key with a registered default comes back with that value.
                             "swipe left show-closed-places\n"
                             "tap Delete\n"
                             // In editing: the minus, then its Delete button; the key
                             // comes back with its registered default.
                             "tap Edit\n"
                             "minus developer-mode-enabled\n"
                             "tap Delete\n"
                             "tap Done\n");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
  const size_t viewer = 2 + 10 + 3;
  ASSERT_EQ(run.steps.size(), viewer + 7);
  EXPECT_THAT(run.step(viewer - 1).screen, HasSubstr("nav \"User Defaults\" back"));
  EXPECT_THAT(run.step(viewer).screen, HasSubstr("\"show-closed-places\" \"1\"\n"));
  EXPECT_THAT(run.step(viewer + 1).screen,
              HasSubstr("\"show-closed-places\" \"1\" button \"Delete\"\n"));
  EXPECT_THAT(run.step(viewer + 2).screen, HasSubstr("\"show-closed-places\" \"0\"\n"));
  EXPECT_THAT(run.step(viewer + 3).screen, HasSubstr("\"developer-mode-enabled\" \"1\" minus\n"));
  EXPECT_THAT(run.step(viewer + 4).screen,
              HasSubstr("\"developer-mode-enabled\" \"1\" minus button \"Delete\"\n"));
  EXPECT_THAT(run.step(viewer + 5).screen, HasSubstr("\"developer-mode-enabled\" \"0\" minus\n"));
  EXPECT_THAT(run.step(viewer + 6).screen, HasSubstr(" right \"Edit\""));
  EXPECT_THAT(run.step(viewer + 6).screen, Not(HasSubstr("minus")));

  // Developer mode is off from the next launch on.
  const auto again = runScript(kOpenSettings + "swipe up\n");
  EXPECT_THAT(again.lastScreen(), Not(HasSubstr("DEVELOPER TOOLS")));
  EXPECT_THAT(again.lastScreen(), HasSubstr("\"Show closed places\" switch off\n"));
}

}  // namespace
