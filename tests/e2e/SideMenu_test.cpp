// The side menu's destinations, the interface language and the developer section, driven as a
// person does through the program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/ZarbutoProgram.h"

namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

class SideMenuTest : public test::ZarbutoProgramTest {
 protected:
  void SetUp() override { copyInSampleGuide(); }
};

// The menu's rows as the screen shows them, in one language.
std::vector<std::string> menuRows(const std::vector<std::string>& names) {
  std::vector<std::string> rows;
  for (size_t i = 0; i < names.size(); ++i)
    rows.push_back("row [0," + std::to_string(i + 1) + "] \"" + names[i] + "\"");
  return rows;
}

void expectMenu(const std::string& screen, const std::vector<std::string>& names) {
  EXPECT_THAT(screen, HasSubstr("screen SideMenuTableViewController"));
  for (const std::string& row : menuRows(names)) EXPECT_THAT(screen, HasSubstr(row));
}

const std::vector<std::string> kEnglishMenu{"Search", "Map", "My places", "Information",
                                            "Settings"};
const std::vector<std::string> kSpanishMenu{"Buscar", "Mapa", "Mis lugares", "Información",
                                            "Ajustes"};

TEST_F(SideMenuTest, ReachesEveryDestinationEachWithItsMenuButton) {
  // Every destination is a root screen: its menu button opens the side menu again, and the
  // search screen comes back with nothing left above it.
  struct Step {
    const char* command;
    const char* shows;  // a line the screen shows after it
  };
  const Step steps[] = {
      {"tap [menu]", "screen SideMenuTableViewController"},
      {"tap Map", "screen MapViewController"},
      {"tap [menu]", "screen SideMenuTableViewController"},
      {"tap My places", "screen MyPlacesViewController"},
      {"tap [menu]", "screen SideMenuTableViewController"},
      {"tap Information", "screen InfoTableViewController"},
      {"tap [menu]", "screen SideMenuTableViewController"},
      {"tap Settings", "screen SettingsTableViewController"},
      {"tap [menu]", "screen SideMenuTableViewController"},
      {"tap My places", "screen MyPlacesViewController"},
      {"tap [menu]", "screen SideMenuTableViewController"},
      {"tap Search", "screen BuscarViewController"},
  };
  std::string script;
  for (const Step& s : steps) script += std::string(s.command) + "\n";
  const auto run = runScript(script);
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
  ASSERT_EQ(run.steps.size(), std::size(steps));
  expectMenu(run.step(0).screen, kEnglishMenu);
  for (size_t i = 0; i < std::size(steps); ++i) {
    const test::ProgramStep& step = run.step(i);
    SCOPED_TRACE(std::to_string(i) + ": " + step.command);
    EXPECT_THAT(step.screen, HasSubstr(steps[i].shows));
    if (step.command == "tap [menu]") continue;
    EXPECT_THAT(step.screen, Not(HasSubstr("SideMenuTableViewController")));
    // The menu button takes the place of the back button.
    EXPECT_THAT(step.screen, HasSubstr(" left \"[menu]\""));
    EXPECT_THAT(step.screen, Not(HasSubstr(" back \"")));
  }
  // Nothing is left above the search screen, titled with the current province.
  EXPECT_THAT(run.steps.back().screen,
              HasSubstr("nav \"Havana[expand]\" left \"[menu]\" right \"[search]\"\n"));
}

// "Explore places" on an empty My places opens the side menu, whose Discover row is selected
// half a second later and closes it again. A script's answer shows where that ends: Discover with
// the menu closed. A person is answered in time, with the menu open and the selection named as
// still coming; either way the next tap, written at once, reaches the tab bar and not the menu's
// "My places" row. Run as a script and typed through a pipe on the real clock.
TEST_F(SideMenuTest, ExplorePlacesAnswersWithDiscoverAndTheMenuClosed) {
  const std::string commands = "tap [menu]\ntap My places\ntap Explore places\ntap Places\n";
  const test::ScriptedRun scripted = runScript(commands);
  const test::ScriptedRun typed = test::splitOutput(runTyped(commands + "quit\n"));
  for (const test::ScriptedRun* run : {&scripted, &typed}) {
    SCOPED_TRACE(run == &scripted ? "script" : "typed");
    EXPECT_EQ(run->result.exitCode, 0) << run->result.out;
    ASSERT_EQ(run->steps.size(), 4u) << run->result.out;
    EXPECT_THAT(run->step(1).screen, HasSubstr("button \"Explore places\""));
    const std::string& explored = run->step(2).screen;
    if (run == &scripted) {
      EXPECT_THAT(explored, HasSubstr("screen BuscarViewController"));
      EXPECT_THAT(explored, HasSubstr("tabs [\"Discover\"] \"Places\""));
      EXPECT_THAT(explored, Not(HasSubstr("SideMenuTableViewController")));
      EXPECT_THAT(explored, Not(HasSubstr("still coming")));
    } else if (explored.find("still coming") != std::string::npos) {
      // On the real clock a busy machine may run the selection before the answer is written:
      // then the answer shows where it ends, as a script's does.
      EXPECT_THAT(explored, HasSubstr("screen SideMenuTableViewController"));
      EXPECT_THAT(explored, EndsWith("\nstill coming: the command's action due in 1 s (screen or "
                                     "wait 1 shows it)\n"));
    } else {
      EXPECT_THAT(explored, HasSubstr("tabs [\"Discover\"] \"Places\""));
    }
    const std::string& places = run->step(3).screen;
    EXPECT_THAT(places, HasSubstr("tabs \"Discover\" [\"Places\"]"));
    EXPECT_THAT(places, Not(HasSubstr("SideMenuTableViewController")));
    EXPECT_THAT(places, Not(HasSubstr("MyPlacesViewController")));
  }
}

TEST_F(SideMenuTest, SwitchingTheLanguageInSettingsChangesTheMenusTexts) {
  const auto run = runScript(
      "tap [menu]\n"
      "tap Settings\n"
      "tap Español\n"
      "tap [menu]\n"
      "tap Ajustes\n"
      "tap English\n"
      "tap [menu]\n");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
  ASSERT_EQ(run.steps.size(), 7u);
  expectMenu(run.step(0).screen, kEnglishMenu);
  EXPECT_THAT(run.step(2).screen, HasSubstr("nav \"Ajustes\" left \"[menu]\""));
  EXPECT_THAT(run.step(2).screen, HasSubstr("\"IDIOMA\""));
  expectMenu(run.step(3).screen, kSpanishMenu);
  EXPECT_THAT(run.step(5).screen, HasSubstr("nav \"Settings\" left \"[menu]\""));
  expectMenu(run.step(6).screen, kEnglishMenu);
}

TEST_F(SideMenuTest, TheFirstLanguageIsTheDevicesThenTheUsersChoiceIsKept) {
  const auto spanish = runScript("tap [menu]\n", {"--device-language", "es"});
  expectMenu(spanish.step(0).screen, kSpanishMenu);
  const auto chosen =
      runScript("tap [menu]\ntap Ajustes\ntap English\n", {"--device-language", "es"});
  EXPECT_THAT(chosen.lastScreen(), HasSubstr("nav \"Settings\""));
  // The next launch keeps English on the Spanish phone.
  const auto again = runScript("tap [menu]\n", {"--device-language", "es"});
  expectMenu(again.step(0).screen, kEnglishMenu);
}

TEST_F(SideMenuTest, TenTapsOnTheCurrentLanguageShowTheDeveloperSection) {
  std::string script = "tap [menu]\ntap Settings\n";
  for (int i = 0; i < 10; ++i) script += "tap English\n";
  const auto run = runScript(script);
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
  ASSERT_EQ(run.steps.size(), 12u);
  for (size_t i = 1; i < 11; ++i) {
    EXPECT_THAT(run.step(i).screen, Not(HasSubstr("DEVELOPER TOOLS"))) << i;
  }
  EXPECT_THAT(run.step(11).screen, HasSubstr("\"DEVELOPER TOOLS\""));
  EXPECT_THAT(run.step(11).screen, HasSubstr("\"Force enable subscriptions\""));
  // Developer mode is kept. Tapping the other language starts the count again: nine taps on
  // English, one on Español and nine more on Español leave it on; the tenth turns it off.
  std::string other = "tap [menu]\ntap Settings\n";
  for (int i = 0; i < 9; ++i) other += "tap English\n";
  for (int i = 0; i < 11; ++i) other += "tap Español\n";
  const auto again = runScript(other);
  EXPECT_EQ(again.result.exitCode, 0) << again.result.out;
  ASSERT_EQ(again.steps.size(), 22u);
  EXPECT_THAT(again.step(1).screen, HasSubstr("\"DEVELOPER TOOLS\""));
  EXPECT_THAT(again.step(20).screen, HasSubstr("\"DEVELOPER TOOLS\""));
  EXPECT_THAT(again.step(21).screen, HasSubstr("nav \"Ajustes\""));
  EXPECT_THAT(again.step(21).screen, Not(HasSubstr("DEVELOPER TOOLS")));
}

}  // namespace
