// Filtering, discovering and reading offers as a person does through the program: the filters
// sheet narrows the places by municipality, cuisine and price and clear all brings them back;
// the filters outlive a restart; the discover tab mixes campaigns into the promotions; the
// offers tab lists offers by place and a place's own offers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "guide/GuideDescription.h"
#include "support/BuildPaths.h"
#include "support/ZarbutoProgram.h"

namespace {

using testing::HasSubstr;
using testing::Not;

class FiltersTest : public test::ZarbutoProgramTest {
 protected:
  void SetUp() override { copyInSampleGuide(); }
};

TEST_F(FiltersTest, EachFilterNarrowsTheListAndClearAllBringsItBack) {
  const auto run = runScript(
      "tap Places\n"
      "tap [search]\n"
      "tap [filters]\n"
      "row 0 4\n"
      "tap Cuisines\n"
      "row 0 2\n"
      "tap Price\n"
      "row 0 0\n"
      "tap Clear all\n"
      "tap Filter\n");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
  ASSERT_EQ(run.steps.size(), 10u);
  // The sheet opens on the province's municipalities, nothing marked, no dot.
  const std::string& sheet = run.step(2).screen;
  EXPECT_THAT(sheet, HasSubstr("screen FiltersViewController\n"
                               "  label \"Filters\"\n"
                               "  button \"Location\"\n"
                               "  button \"Cuisines\"\n"
                               "  button \"Price\"\n"));
  EXPECT_THAT(sheet, HasSubstr("row [0,0] \"[unticked]\" \"All\"\n"));
  EXPECT_THAT(sheet, Not(HasSubstr("Clear all")));
  EXPECT_THAT(sheet, HasSubstr("right \"[filters]\"\n"));
  // A municipality: marked, its dot, the button green, five places left.
  const std::string& plaza = run.step(3).screen;
  EXPECT_THAT(plaza, HasSubstr("row [0,4] \"[ticked]\" \"Plaza de la Revoluci\u00f3n\"\n"));
  EXPECT_THAT(plaza, HasSubstr("button \"Location\"\n  label \"\u25cf\"\n"));
  EXPECT_THAT(plaza, HasSubstr("right \"[filters]\" (tinted #94cf3c)\n"));
  EXPECT_THAT(plaza, HasSubstr("index \"E\" \"L\" \"P\" \"R\"\n"));
  EXPECT_THAT(plaza, Not(HasSubstr("5ta Avenida Grill")));
  // A cuisine leaves one place; a price rank none.
  const std::string& coffee = run.step(5).screen;
  EXPECT_THAT(coffee, HasSubstr("row [0,2] \"[ticked]\" \"Coffee shop\"\n"));
  EXPECT_THAT(coffee, HasSubstr("index \"R\"\n"));
  EXPECT_THAT(coffee, HasSubstr("row [0,0] \"Restaurante Drag\u00f3n de Oro\""));
  const std::string& price = run.step(7).screen;
  EXPECT_THAT(price, HasSubstr("row [0,0] \"Up to 7 CUC\" \"[ticked]\"\n"));
  EXPECT_THAT(price, Not(HasSubstr("Restaurante Drag\u00f3n de Oro")));
  // Clear all: every place again, no dot, the button white; the sheet closes.
  const std::string& cleared = run.step(8).screen;
  EXPECT_THAT(cleared, HasSubstr("row [0,0] \"5ta Avenida Grill\""));
  EXPECT_THAT(cleared, Not(HasSubstr("\u25cf")));
  EXPECT_THAT(cleared, Not(HasSubstr("tinted")));
  EXPECT_THAT(cleared, HasSubstr("row [0,0] \"Up to 7 CUC\" \"[unticked]\"\n"));
  EXPECT_THAT(run.step(9).screen, Not(HasSubstr("FiltersViewController")));
}

TEST_F(FiltersTest, EachPriceRowFindsExactlyThePlacesOfItsRank) {
  const auto sample =
      guide::GuideDescription::fromJsonFile(test::sourceDir() + "/resources/sample-guide.json");
  std::set<int64_t> havana;  // the municipalities of the province shown, La Habana (1)
  for (const auto& county : sample.counties)
    if (county.state_id == 1) havana.insert(county.id);
  // One price row at a time: tick it (and untick the one before), filter, read the list.
  std::string script = "tap [search]\n";
  for (int row = 0; row < 5; ++row) {
    script += "tap [filters]\ntap Price\n";
    if (row > 0) script += "row 0 " + std::to_string(row - 1) + "\n";
    script += "row 0 " + std::to_string(row) + "\ntap Filter\n";
  }
  const auto run = runScript(script);
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
  size_t step = 1;
  for (int row = 0; row < 5; ++row) {
    const int64_t rank = 2 + row;  // the rows are the ranks 2 to 6, cheapest first
    step += row > 0 ? 4 : 2;
    const std::string& pane = run.step(step).screen;  // the row just ticked
    std::string label;
    for (const auto& entry : sample.price_ranks)
      if (entry.id == rank) label = entry.name_en.value_or("");
    ASSERT_FALSE(label.empty()) << "the sample guide has no price rank " << rank;
    EXPECT_THAT(pane,
                HasSubstr("row [0," + std::to_string(row) + "] \"" + label + "\" \"[ticked]\"\n"))
        << "the row reads as the guide names the rank";
    const std::string& list = run.step(++step).screen;
    size_t expected = 0;
    for (const auto& place : sample.restaurants) {
      if (!havana.contains(place.county_id) || place.price_rank_id != rank ||
          place.oof.value_or(0) == 1)
        continue;
      ++expected;
      EXPECT_THAT(list, HasSubstr("] \"" + *place.name + "\" ")) << "rank " << rank;
    }
    EXPECT_GT(expected, 0u) << "no open place of rank " << rank << " in La Habana";
    size_t rows = 0;
    for (size_t at = list.find("\n          row ["); at != std::string::npos;
         at = list.find("\n          row [", at + 1))
      ++rows;
    EXPECT_EQ(rows, expected) << "rank " << rank << "\n" << list;
  }
}

TEST_F(FiltersTest, AnEmptyResultUnderAFilterSaysToTryFewerFilters) {
  const auto run = runScript(
      "tap [search]\n"
      "type zzzz\n"  // 1: nothing matches, no filter: an empty list, no hint
      "tap [filters]\n"
      "tap Price\n"
      "tap Up to 7 CUC\n"
      "tap Filter\n"  // 5: a filter on and still nothing: the hint
      "tap zzzz\n"
      "clear\n");  // 7: places again, the hint gone
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
  const std::string hint = "label \"No place matches. Try fewer filters.\"\n";
  EXPECT_THAT(run.step(1).screen, Not(HasSubstr(hint)));
  EXPECT_THAT(run.step(5).screen, HasSubstr("        table\n          " + hint));
  EXPECT_THAT(run.step(7).screen, HasSubstr("\"Caf\u00e9 Obispo 52\""));  // up to 7 CUC
  EXPECT_THAT(run.step(7).screen, Not(HasSubstr(hint)));
}

TEST_F(FiltersTest, TheFiltersOutliveARestart) {
  const auto first = runScript(
      "tap Places\n"
      "tap [search]\n"
      "tap [filters]\n"
      "tap Cuisines\n"
      "row 0 2\n");
  EXPECT_EQ(first.result.exitCode, 0) << first.result.out;
  const auto second = runScript(
      "tap Places\n"
      "tap [search]\n"
      "tap [filters]\n"
      "tap Cuisines\n");
  EXPECT_EQ(second.result.exitCode, 0) << second.result.out;
  ASSERT_EQ(second.steps.size(), 4u);
  EXPECT_THAT(second.step(1).screen, HasSubstr("right \"[filters]\" (tinted #94cf3c)\n"));
  EXPECT_THAT(second.step(1).screen, HasSubstr("index \"L\" \"M\" \"R\"\n"));
  EXPECT_THAT(second.step(3).screen, HasSubstr("row [0,2] \"[ticked]\" \"Coffee shop\"\n"));
  // Browsing outside the search mode applies no filter.
  EXPECT_THAT(second.step(0).screen, HasSubstr("row [0,0] \"5ta Avenida Grill\""));
}

TEST_F(FiltersTest, DiscoverMixesACampaignAfterEverySecondPromotion) {
  const auto run = runScript("swipe up\n");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
  const std::string& discover = run.launchScreen;
  EXPECT_THAT(discover, HasSubstr("screen DescubreTableViewController \"Discover\""));
  // Promotions come in a new order each time; the places of the rows do not matter here.
  for (const char* promo : {"row [0,0] \"", "row [0,1] \"", "row [0,3] \""}) {
    const size_t at = discover.find(promo);
    ASSERT_NE(at, std::string::npos) << discover;
    EXPECT_THAT(discover.substr(at, discover.find('\n', at) - at), HasSubstr("\" \"Featured\""));
  }
  EXPECT_THAT(discover, HasSubstr("row [0,2] \"Ad\"\n"));
  EXPECT_THAT(discover,
              HasSubstr("\"[place-marker] "));  // the cuisine glyph before the first cuisine
  EXPECT_THAT(run.step(0).screen, HasSubstr("row [0,5] \"Ad\"\n"));
}

TEST_F(FiltersTest, OffersComeByPlaceAndOnePlacesOffersUnderItsRow) {
  const auto run = runScript(
      "tap Offers\n"
      "tap lobster\n"
      "tap Paladar\n"
      "tap [back]\n"
      "tap [back]\n");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
  ASSERT_EQ(run.steps.size(), 5u);
  const std::string& offers = run.step(0).screen;
  EXPECT_THAT(offers, HasSubstr("section \"EL RINC\u00d3N DE \u00c1NGELA\"\n"));
  EXPECT_THAT(offers, HasSubstr("row [0,0] \"Half-price fried plantains / Monday to Thursday, at "
                                "lunchtime.\" \"4.\" \"00\"\n"));
  EXPECT_THAT(offers, HasSubstr("section \"PALADAR DO\u00d1A IN\u00c9S\"\n"));
  EXPECT_THAT(offers, HasSubstr("\"11.\" \"50\"\n"));
  const std::string& one = run.step(1).screen;
  EXPECT_THAT(one, HasSubstr("nav \"Offers\" left \"[back]   \"\n"));
  EXPECT_THAT(one, HasSubstr("row [0,0] \"Paladar Do\u00f1a In\u00e9s\""));
  EXPECT_THAT(one, HasSubstr("row [1,0] \"Half-price lobster in creole sauce"));
  EXPECT_THAT(run.step(2).screen, HasSubstr("screen LugarTableViewController"));
  EXPECT_THAT(run.step(4).screen, HasSubstr("screen OfertasTableViewController \"Offers\""));
  EXPECT_THAT(run.step(4).screen, HasSubstr("tabs \"Discover\" \"Places\" [\"Offers\"]"));
}

TEST_F(FiltersTest, APlacesHeaderTakesNoTapAndTheAnswerNamesARowThatDoes) {
  const std::string row = "Half-price fried plantains / Monday to Thursday, at lunchtime.";
  const auto run = runScript(
      "tap Offers\n"
      "tap El Rincon de Angela\n"
      "tap \"" +
      row + "\"\n");
  EXPECT_EQ(run.result.exitCode, 1) << run.result.out;  // the refused tap
  ASSERT_EQ(run.steps.size(), 3u);
  EXPECT_EQ(run.step(1).answer,
            "tap refused: section \"EL RINC\u00d3N DE \u00c1NGELA\" is a header and takes no tap; "
            "its rows do: tap \"" +
                row + "\"");
  // The tap the answer names lists that place's offers under its row.
  EXPECT_THAT(run.step(2).screen, HasSubstr("row [0,0] \"El Rinc\u00f3n de \u00c1ngela\""));
}

}  // namespace
