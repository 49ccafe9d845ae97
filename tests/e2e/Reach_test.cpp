// The controls a finger reaches beside the buttons and rows, and how the command line reads what
// a person writes: the card's header picture, the map's location spinner and the map beside its
// pins, a sheet's dimmed background; texts written in part, in another case or without accents;
// refusals that say where to go; icons by their names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/ZarbutoProgram.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

class ReachTest : public test::ZarbutoProgramTest {
 protected:
  void SetUp() override { copyInSampleGuide(); }
};

TEST_F(ReachTest, TheCardsHeaderPictureOpensTheGallery) {
  const auto run = runScript(
      "tap Places\n"
      "tap Bodegón 1830\n"
      "tap Pictures: 2\n"
      "tap [back]\n");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
  EXPECT_THAT(run.step(1).screen, HasSubstr("row [0,0] \"[camera] Pictures: 2\"\n"));
  EXPECT_EQ(run.step(2).answer, "tapped row [0,0] \"[camera] Pictures: 2\"");
  EXPECT_THAT(run.step(2).screen, HasSubstr("screen UIPageViewController \"page 1 of 2\""));
  EXPECT_THAT(run.step(3).screen, HasSubstr("screen LugarTableViewController"));
}

TEST_F(ReachTest, TheMapsSpinnerStopsTheWaitAndATapBesideThePinsClosesTheCallout) {
  const auto run = runScript(
      "tap [menu]\n"
      "tap Map\n"
      "tap [location-off]\n"
      "tap spinner\n"
      "pin cafe obispo\n"
      "tap map\n"
      "zoom in\n",
      {"--no-location"});
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
  EXPECT_THAT(run.step(2).screen,
              HasSubstr("nav \"Map\" left \"[menu]\" right spinner spinning\n"));
  // The spinner takes a tap while it waits: the wait ends and the location button is back.
  EXPECT_EQ(run.step(3).answer, "tapped bar button spinner");
  EXPECT_THAT(run.step(3).screen,
              HasSubstr("nav \"Map\" left \"[menu]\" right \"[location-off]\"\n"));
  // The answer names the place whose pin it tapped.
  EXPECT_EQ(run.step(4).answer, "tapped the pin of \"Café Obispo 52\"");
  EXPECT_THAT(run.step(4).screen, HasSubstr("callout \"Café Obispo 52\""));
  EXPECT_THAT(run.step(5).answer, StartsWith("tapped the map at "));
  EXPECT_THAT(run.step(5).screen, Not(HasSubstr("callout")));
  EXPECT_THAT(run.step(5).screen, HasSubstr("38 pins, 38 in view"));  // the map stays as it was
}

TEST_F(ReachTest, AtItsLimitAPinchSaysSo) {
  std::string script = "tap [menu]\ntap Map\n";
  for (int i = 0; i < 7; ++i) script += "zoom out\n";
  const auto run = runScript(script);
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
  EXPECT_EQ(run.step(7).answer, "zoomed out to 21.350000,-79.370000 zoom 0");
  EXPECT_EQ(run.step(8).answer,
            "the map is already zoomed out as far as it goes (21.350000,-79.370000 zoom 0)");
}

TEST_F(ReachTest, ASheetsDimmedBackgroundClosesIt) {
  const auto run = runScript(
      "tap [search]\n"
      "tap [filters]\n"
      "back\n"
      "tap dimmed background\n"
      "tap Places\n"
      "tap El Patio de Lucía\n"
      "swipe up\n"
      "tap Add to my places\n"
      "tap Favourite\n"
      "tap background\n"
      "tap Add to my places\n");
  EXPECT_EQ(run.result.exitCode, 1) << run.result.out;  // the one `back`
  EXPECT_THAT(run.step(1).screen, HasSubstr("\ndimmed background\nscreen FiltersViewController\n"));
  EXPECT_EQ(run.step(2).answer,
            "back refused: this screen has no back button; a tap on the dimmed background "
            "closes it (tap dimmed background)");
  EXPECT_EQ(run.step(3).answer, "tapped dimmed background");
  EXPECT_THAT(run.step(3).screen, Not(HasSubstr("FiltersViewController")));
  // The card's sheet: closed by its background, the change is not kept.
  EXPECT_THAT(run.step(7).screen,
              HasSubstr("\ndimmed background\nscreen SaveToMyPlacesViewController"));
  EXPECT_THAT(run.step(8).screen, HasSubstr("button \"[favorite-full]\\nFavourite\"\n"));
  EXPECT_THAT(run.step(9).screen, Not(HasSubstr("SaveToMyPlacesViewController")));
  EXPECT_THAT(run.step(10).screen, HasSubstr("button \"[favorite]\\nFavourite\"\n"));
}

TEST_F(ReachTest, TextsAreTakenInPartAndWithoutCaseOrAccents) {
  const auto run = runScript(
      "tap places\n"
      "tap Cafe Obispo\n"
      "tap Menu\n"
      "swipe up\n"
      "tap Menu\n"
      "tap Starters\n"
      "back\n");
  EXPECT_EQ(run.result.exitCode, 1) << run.result.out;  // the refused ones
  EXPECT_EQ(run.step(0).answer, "tapped tab \"Places\"");
  EXPECT_THAT(run.step(1).answer, StartsWith("tapped row [3,0] \"Café Obispo 52 | "));
  // A row below the visible ones: the answer says which way to go.
  EXPECT_EQ(run.step(2).answer, "tap refused: \"Menu\" is below: swipe up");
  EXPECT_EQ(run.step(4).answer, "tapped row [0,8] \"Menu\"");
  // The header shows "STARTERS" with its icon.
  EXPECT_THAT(run.step(5).answer, StartsWith("tapped row [3,0] \"STARTERS | [expand]\""));
  EXPECT_THAT(run.step(5).screen, HasSubstr("\"STARTERS\" \"[collapse]\"\n"));
  // The menu closes with its own button, which the answer names.
  EXPECT_EQ(run.step(6).answer,
            "back refused: this screen has no back button; bar button \"[back]   \" closes it "
            "(tap [back])");
}

TEST_F(ReachTest, IconsShowByTheirNamesAndHelpListsThem) {
  const auto run = runScript("help\ntap Places\ntap El Patio de Lucía\nswipe up\n");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
  EXPECT_THAT(run.launchScreen,
              HasSubstr("nav \"Havana[expand]\" left \"[menu]\" right \"[search]\"\n"));
  EXPECT_THAT(run.step(0).screen, HasSubstr("\nicons ("));
  EXPECT_THAT(run.step(0).screen, HasSubstr("\n  [menu]         "));
  EXPECT_THAT(run.step(0).screen, HasSubstr("\n  [my-places]    "));
  EXPECT_THAT(run.step(3).screen, HasSubstr("\"[my-places]Add to my places\""));
}

TEST_F(ReachTest, ThePhonesOwnEditButtonSpeaksTheDevicesLanguage) {
  const auto run =
      runScript("tap [menu]\ntap Mis lugares\ntap Editar\n", {"--device-language", "es"});
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
  EXPECT_THAT(run.step(1).screen,
              HasSubstr("nav \"Mis lugares\" left \"[menu]\" right \"Editar\"\n"));
  EXPECT_THAT(run.step(2).screen, HasSubstr("right \"OK\""));
}

TEST_F(ReachTest, ABadFlagMakesNoDataFolder) {
  const std::string missing = home() + "/not-yet";
  const auto result = test::runProgram(programRun({"--home", missing, "--carrier", "abc"}));
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_THAT(result.err, HasSubstr("--carrier: a carrier's mobile country code is three digits"));
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
