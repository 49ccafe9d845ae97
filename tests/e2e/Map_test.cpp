// The map of places, used as a person does through the program: opened from the side menu, a
// pin chosen by its place's name, the location button with and without a known position.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/ZarbutoProgram.h"

namespace {

using testing::HasSubstr;
using testing::Not;

class MapTest : public test::ZarbutoProgramTest {
 protected:
  void SetUp() override { copyInSampleGuide(); }
};

TEST_F(MapTest, TheSideMenuOpensTheMapOfAllPlacesAndAPinOpensItsCallout) {
  const auto run = runScript(
      "tap [menu]\n"
      "tap Map\n"
      "pin Café Obispo\n"
      "zoom in\n"
      "swipe left\n"
      "tap [menu]\n"
      "tap Search\n"
      "tap [menu]\n"
      "tap Map\n");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
  // The whole of the sample guide's country at zoom 5.1; places without coordinates have no pin.
  const std::string& map = run.step(1).screen;
  EXPECT_THAT(map, HasSubstr("nav \"Map\" left \"[menu]\" right \"[location-off]\"\n"));
  EXPECT_THAT(map, HasSubstr("map 21.350000,-79.370000 zoom 5.1: 38 pins, 38 in view\n"));
  EXPECT_THAT(map, HasSubstr("+--------------------------------+"));
  EXPECT_THAT(map, Not(HasSubstr("callout")));
  // The chosen pin: its callout with name, address and picture; the map centres on it.
  EXPECT_EQ(run.step(2).answer, "tapped the pin of \"Café Obispo 52\"");
  EXPECT_THAT(run.step(2).screen,
              HasSubstr("map 23.061389,-82.381659 zoom 5.1: 38 pins, 38 in view\n"));
  EXPECT_THAT(run.step(2).screen, HasSubstr("@"));
  EXPECT_THAT(run.step(2).screen,
              HasSubstr("callout \"Café Obispo 52\" \"Calle San Lázaro nº 207"));
  EXPECT_THAT(run.step(2).screen, HasSubstr("picture button \"[open]\"\n"));
  EXPECT_THAT(run.step(3).screen, HasSubstr("zoom 6.1:"));
  // Back from the search screen the map shows where the person left it.
  EXPECT_THAT(run.step(8).screen, HasSubstr(run.step(4).answer.substr(19)));
}

TEST_F(MapTest, ACalloutOpensItsCardWhoseBarTakesTheAppColourAsItScrolls) {
  const auto run = runScript(
      "tap [menu]\n"
      "tap Map\n"
      "pin Café Obispo\n"
      "tap [open]\n"
      "swipe up\n"
      "tap [back]\n"
      "tap [open]\n"
      "tap Calle San\n"
      "tap [back]\n");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
  // The card of the pin's place, under the dark veil.
  EXPECT_THAT(
      run.step(3).screen,
      HasSubstr(
          "nav \"Café Obispo 52\" [bar black at 30%] left \"[back]   \" right \"[share]\"\n"));
  EXPECT_THAT(run.step(3).screen, HasSubstr("screen LugarTableViewController"));
  // Scrolled: the picture has gone under the bar, which has the app colour.
  EXPECT_THAT(run.step(4).screen, HasSubstr("nav \"Café Obispo 52\" [bar #d95b43]"));
  // Back on the map, its callout still open; the card again, then the map of its place.
  EXPECT_THAT(run.step(5).screen,
              HasSubstr("nav \"Map\" left \"[menu]\" right \"[location-off]\"\n"));
  EXPECT_THAT(run.step(5).screen, HasSubstr("callout \"Café Obispo 52\""));
  EXPECT_THAT(run.step(7).screen,
              HasSubstr("nav \"Map\" left \"[back]   \" right \"[location-off]\"\n"));
  EXPECT_THAT(run.step(7).screen,
              HasSubstr("map 23.061389,-82.381659 zoom 16: 38 pins, 1 in view"));
  EXPECT_THAT(run.step(7).screen, HasSubstr("callout \"Café Obispo 52\""));
  EXPECT_THAT(run.step(8).screen, HasSubstr("screen LugarTableViewController"));
}

TEST_F(MapTest, TheLocationButtonWithAKnownPosition) {
  const auto run = runScript(
      "tap [menu]\n"
      "tap Map\n"
      "tap [location-off]\n"
      "swipe up\n"
      "tap [location-on]\n"
      "tap [location-on]\n",
      {"--location", "23.1136,-82.3666"});
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
  // Centred at once on the known position, at zoom 15, the position drawn.
  EXPECT_THAT(run.step(2).screen, HasSubstr("right \"[location-on]\" (on white)"));
  EXPECT_THAT(run.step(2).screen,
              HasSubstr("map 23.113600,-82.366600 zoom 15: 38 pins, 0 in view, you at "
                        "23.113600,-82.366600\n"));
  EXPECT_THAT(run.step(2).screen, HasSubstr("*"));
  // Moved away: the white "x"; a tap centres again; a further tap turns it off.
  EXPECT_THAT(run.step(3).screen, HasSubstr("right \"[location-on]\"\n"));
  EXPECT_THAT(run.step(4).screen, HasSubstr("right \"[location-on]\" (on white)"));
  EXPECT_THAT(run.step(5).screen, HasSubstr("right \"[location-off]\"\n"));
  EXPECT_THAT(run.step(5).screen, Not(HasSubstr("you at")));
}

TEST_F(MapTest, TheLocationButtonWaitsForAPosition) {
  const auto run = runScript(
      "tap [menu]\n"
      "tap Map\n"
      "tap [location-off]\n"
      "move 0 0\n"
      "move 23.1 -82.4\n",
      {"--no-location"});
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
  EXPECT_THAT(run.step(2).screen, HasSubstr("right spinner spinning"));
  EXPECT_THAT(run.step(3).screen, HasSubstr("right spinner spinning"));
  EXPECT_THAT(run.step(4).screen, HasSubstr("right \"[location-on]\" (on white)"));
  EXPECT_THAT(run.step(4).screen, HasSubstr("map 23.100000,-82.400000 zoom 15:"));
}

}  // namespace
