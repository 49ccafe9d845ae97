// Browsing the guide as a person does through the program: choosing a province and reading its
// places by initial, searching by text and cancelling, calling a place from its swiped row and
// copying a number, and the province chooser after a newer guide came in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "guide/GuideBuilder.h"
#include "support/BuildPaths.h"
#include "support/ZarbutoProgram.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// The sample guide opens on the discover tab of Havana (it has promotions): "tap Places" shows
// the list.
class BrowsingTest : public test::ZarbutoProgramTest {
 protected:
  void SetUp() override { copyInSampleGuide(); }
};

TEST_F(BrowsingTest, AProvincesPlacesComeInSectionsByInitialWithDigitsUnderHash) {
  const auto run = runScript(
      "tap Places\n"
      "index M\n"
      "tap Havana[expand]\n"
      "tap Matanzas\n");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
  ASSERT_EQ(run.steps.size(), 4u);
  const std::string& havana = run.step(0).screen;
  EXPECT_THAT(havana, HasSubstr("nav \"Havana[expand]\" left \"[menu]\" right \"[search]\"\n"));
  EXPECT_THAT(havana,
              HasSubstr("index \"#\" \"A\" \"B\" \"C\" \"E\" \"L\" \"M\" \"P\" \"R\" \"T\"\n"));
  EXPECT_THAT(havana, HasSubstr("row [0,0] \"5ta Avenida Grill\""));
  EXPECT_THAT(havana, HasSubstr("row [1,0] \"Al Mar y M\u00e1s\""));
  EXPECT_THAT(havana, Not(HasSubstr("Casa \u00d1ico")));  // out of service
  // The index takes the list to the section.
  EXPECT_EQ(run.step(1).answer, "tapped index title \"M\"");
  EXPECT_THAT(run.step(1).screen, HasSubstr("row [6,0] \"Mes\u00f3n San Jos\u00e9\""));
  // The title opens the chooser: every province, in name order, with its places.
  const std::string& chooser = run.step(2).screen;
  EXPECT_THAT(chooser, HasSubstr("screen ProvincesNavigationViewController"));
  EXPECT_THAT(chooser, HasSubstr("row [0,0] \"Havana\" \"21 places\"\n"));
  EXPECT_THAT(chooser, HasSubstr("row [0,1] \"Isla de la Juventud\" \"11 places\"\n"));
  EXPECT_THAT(chooser, HasSubstr("row [0,2] \"Matanzas\" \"10 places\"\n"));
  const std::string& matanzas = run.step(3).screen;
  EXPECT_THAT(matanzas, Not(HasSubstr("ProvincesNavigationViewController")));
  EXPECT_THAT(matanzas, HasSubstr("nav \"Matanzas[expand]\""));
  EXPECT_THAT(matanzas, HasSubstr("index \"C\" \"E\" \"F\" \"L\" \"M\" \"P\"\n"));
  // The list keeps its place: what lay above "M" in Havana's list lies above here too.
  EXPECT_THAT(matanzas, HasSubstr("\u2026 2 rows above\n"));
  EXPECT_THAT(matanzas, HasSubstr("row [1,0] \"El Faro de C\u00e1rdenas\""));
}

TEST_F(BrowsingTest, TypingListsTheRankedMatchesAndCancelBringsBackTheWholeProvince) {
  const auto run = runScript(
      "tap Places\n"
      "tap [search]\n"
      "type caf\n"
      "delete\n"
      "clear\n"
      "type (fonda)\n"
      "tap [back]\n");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
  ASSERT_EQ(run.steps.size(), 7u);
  EXPECT_THAT(run.step(1).screen, HasSubstr("nav \"\" left \"[back]\" right \"[filters]\"\n"));
  EXPECT_THAT(run.step(1).screen, HasSubstr("field \"Search places\" placeholder editing\n"));
  const std::string& caf = run.step(2).screen;
  EXPECT_THAT(caf, HasSubstr("field \"caf\" editing\n"));
  EXPECT_THAT(caf, HasSubstr("index \"C\"\n"));
  EXPECT_THAT(caf, HasSubstr("row [0,0] \"Caf\u00e9 Obispo 52\""));
  EXPECT_THAT(caf, HasSubstr("row [0,1] \"Caf\u00e9 Tropical 24 Horas\""));
  EXPECT_THAT(caf, Not(HasSubstr("row [1,0]")));
  // "ca" finds more; the cleared field shows the whole province again.
  EXPECT_THAT(run.step(3).screen, HasSubstr("field \"ca\" editing\n"));
  EXPECT_THAT(run.step(3).screen, HasSubstr("\"La Ca\u00f1ada Criolla\""));
  EXPECT_THAT(run.step(4).screen, HasSubstr("row [0,0] \"5ta Avenida Grill\""));
  // Brackets search for the word they hold.
  const std::string& fonda = run.step(5).screen;
  EXPECT_THAT(fonda, HasSubstr("row [0,0] \"La Fonda del Malec\u00f3n\""));
  EXPECT_THAT(fonda, Not(HasSubstr("row [0,1]")));
  // Cancelling puts the title back and lists every place of the province.
  const std::string& cancelled = run.step(6).screen;
  EXPECT_THAT(cancelled, HasSubstr("nav \"Havana[expand]\" left \"[menu]\" right \"[search]\"\n"));
  EXPECT_THAT(cancelled, HasSubstr("index \"#\" \"A\" \"B\""));
  EXPECT_THAT(cancelled, HasSubstr("row [0,0] \"5ta Avenida Grill\""));
}

// A long command line is read whole and typed whole: the field holds every one of 100,000
// characters, nothing matches, and the screen answers the next command as before.
TEST_F(BrowsingTest, AHundredThousandCharactersTypedIntoTheSearchFieldAreTakenWhole) {
  std::string word;
  for (int i = 0; word.size() < 100'000; ++i) word += "cafe";
  const auto run = runScript("tap Places\ntap [search]\ntype " + word + "\nclear\ntap [back]\n");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out.substr(0, 2000);
  ASSERT_EQ(run.steps.size(), 5u);
  EXPECT_THAT(run.step(2).answer, HasSubstr("(100000 characters accepted)"));
  EXPECT_THAT(run.step(2).screen, HasSubstr("field \"" + word + "\" editing\n"));
  EXPECT_THAT(run.step(2).screen, Not(HasSubstr("row [0,0]")));
  EXPECT_THAT(run.step(3).screen, HasSubstr("row [0,0] \"5ta Avenida Grill\""));
  EXPECT_THAT(run.step(4).screen, HasSubstr("right \"[search]\"\n"));
}

TEST_F(BrowsingTest, ASwipedRowCallsAndANumberIsCopiedToThePasteboard) {
  const auto run = runScript(
      "tap Places\n"
      "swipe left 5ta Avenida Grill\n"
      "tap Call\n"
      "hold +53 5 2345678\n"
      "tap Copy\n"
      "tap Cancel\n");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
  ASSERT_EQ(run.steps.size(), 6u);
  EXPECT_THAT(
      run.step(1).screen,
      HasSubstr(
          "row [0,0] \"5ta Avenida Grill\" \"[place-marker] Grill\" \"Avenida 5ta n\u00ba 1205, "
          "entre 12 y 14\" button \"[call]\\nCall\"\n"));
  EXPECT_THAT(run.step(1).screen, HasSubstr("(dimmed)\n"));
  const std::string& sheet = run.step(2).screen;
  EXPECT_EQ(run.step(2).answer, "tapped button \"[call]\\nCall\"");
  EXPECT_THAT(sheet, HasSubstr("screen PhoneNumbersViewController\n"
                               "  table\n"
                               "    row [0,0] \"+53 7 2041234\"\n"
                               "    row [0,1] \"+53 5 2345678\"\n"
                               "  button \"Cancel\"\n"));
  EXPECT_THAT(run.step(3).screen, HasSubstr("menu \"Copy\"\n"));
  EXPECT_THAT(run.step(4).screen, HasSubstr("pasteboard \"+53 5 2345678\"\n"));
  EXPECT_THAT(run.step(5).screen, Not(HasSubstr("PhoneNumbersViewController")));
  EXPECT_THAT(run.step(5).screen, HasSubstr("pasteboard \"+53 5 2345678\"\n"));
}

TEST_F(BrowsingTest, TheChooserListsTheProvincesOfANewerGuide) {
  const auto before = runScript("tap Havana[expand]\n");
  EXPECT_THAT(before.lastScreen(), Not(HasSubstr("Cienfuegos")));
  // A newer guide with one more province, as file sharing puts it in; the app opens it next.
  auto d =
      guide::GuideDescription::fromJsonFile(test::sourceDir() + "/resources/sample-guide.json");
  d.setVersionDate("20170315");
  d.states.push_back({5, "Cienfuegos"});
  d.counties.push_back({501, 5, "Cienfuegos"});
  guide::Restaurant place = d.restaurants.front();
  place.id = 43;
  place.county_id = 501;
  place.name = "Palacio de Valle";
  place.search_name = guide::searchNameFor(*place.name);
  d.restaurants.push_back(place);
  std::string error;
  ASSERT_TRUE(guide::buildGuide(d, home() + "/Documents/zarbuto-20170315.db",
                                std::string(test::kTestGuideKey), &error))
      << error;
  const auto after = runScript("tap Havana[expand]\ntap Cienfuegos\n");
  EXPECT_EQ(after.result.exitCode, 0) << after.result.out;
  ASSERT_EQ(after.steps.size(), 2u);
  EXPECT_THAT(after.step(0).screen, HasSubstr("row [0,0] \"Cienfuegos\" \"1 place\"\n"));
  EXPECT_THAT(after.step(0).screen, HasSubstr("row [0,1] \"Havana\" \"21 places\"\n"));
  // Its only tab is the places: no tab bar.
  EXPECT_THAT(after.step(1).screen, HasSubstr("nav \"Cienfuegos[expand]\""));
  EXPECT_THAT(after.step(1).screen, HasSubstr("row [0,0] \"Palacio de Valle\""));
  EXPECT_THAT(after.step(1).screen, Not(HasSubstr("tabs ")));
  EXPECT_FALSE(std::filesystem::exists(home() + "/Documents/zarbuto-20170301.db"));
}

}  // namespace
