// The places tab's refresh: which places the province, the filters, the closed-places setting and
// the text search leave, and when the list hints at fewer filters.
#include "browse/PlacesRefresh.h"

#include <gtest/gtest.h>

#include <string>

#include "BrowseFixture.h"
#include "database/Restaurants.h"

namespace {

// "100 103 | hint" (the places, then whether the hint shows).
std::string text(const PlacesRefresh& refresh) {
  std::string out;
  for (int64_t id : refresh.ids) out += std::to_string(id) + " ";
  return out + (refresh.showFewerFilters ? "| hint" : "| no hint");
}

class PlacesRefreshTest : public test::BrowseTest {
 protected:
  void SetUp() override { restaurants_ = openGuide(test::browseGuide()); }

  std::shared_ptr<Restaurants> restaurants_;
};

TEST_F(PlacesRefreshTest, TheProvinceFiltersClosedPlacesAndSearchDecideThePlaces) {
  Filters none;
  Filters varadero;
  varadero.municipalities = {20};
  Filters cuisine3;  // places 101 and 106
  cuisine3.cuisines = {3};
  const IdSet searched{100, 102, 104, 999};
  struct Case {
    const char* what;
    const Filters& filters;
    int64_t province;
    bool showClosed;
    std::string search;
    const char* expected;
  } cases[] = {
      {"the whole province", none, 1, true, "", "100 101 103 104 105 106 | no hint"},
      {"closed places hidden", none, 1, false, "", "100 101 103 105 106 | no hint"},
      {"another province", none, 2, true, "", "102 | no hint"},
      {"a province not in the guide", none, 99, true, "", "| no hint"},
      {"a municipality chosen elsewhere", varadero, 1, true, "", "102 | no hint"},
      {"the search's results", none, 1, true, "pe", "100 104 | no hint"},
      {"the search and the setting", none, 1, false, "pe", "100 | no hint"},
      {"no search text: results unused", cuisine3, 1, true, "", "101 106 | no hint"},
      {"filters leave nothing", cuisine3, 1, true, "pe", "| hint"},
      {"a search in another province", none, 2, true, "pe", "102 | no hint"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        text(refreshPlaces(*restaurants_, c.filters, c.province, c.showClosed, c.search, searched)),
        c.expected)
        << c.what;
  }
  EXPECT_EQ(text(refreshPlaces(*restaurants_, none, 2, true, "zz", {})), "| no hint");
}

// A keystroke changes only the text: once the place table is in, the filter's answer is kept
// while the query, the closed-places setting and the table stay, and asked for again when any
// changes. The answers are the same as without the memo.
TEST_F(PlacesRefreshTest, TheFiltersAnswerIsKeptWhileOnlyTheTextChanges) {
  Filters none;
  Filters cuisine3;
  cuisine3.cuisines = {3};
  FilterMemo memo;
  Filters province1;
  province1.municipalities = {10, 11};
  // Before the place table nothing is kept.
  EXPECT_NE(memo.restaurantIds(*restaurants_, province1, true),
            memo.restaurantIds(*restaurants_, province1, true));
  restaurants_->loadPlaceTable();
  const auto kept = memo.restaurantIds(*restaurants_, province1, true);
  EXPECT_EQ(*kept, IdSet({100, 101, 103, 105, 106}));
  EXPECT_EQ(memo.restaurantIds(*restaurants_, province1, true), kept);
  EXPECT_EQ(*memo.restaurantIds(*restaurants_, province1, false),
            IdSet({100, 101, 103, 104, 105, 106}));
  Filters withCuisine = province1;
  withCuisine.cuisines = {3};
  EXPECT_EQ(*memo.restaurantIds(*restaurants_, withCuisine, true), IdSet({101, 106}));
  // Typing: each key's results restrict the kept answer, as the statement's would.
  const IdSet searched[] = {{100, 102, 104, 105}, {100, 104}, {}};
  for (const IdSet& results : searched) {
    for (const Filters* filters : {&none, &cuisine3}) {
      EXPECT_EQ(text(refreshPlaces(*restaurants_, *filters, 1, false, "pe", results, &memo)),
                text(refreshPlaces(*restaurants_, *filters, 1, false, "pe", results)));
    }
  }
  // A guide put in place anew comes with a new place table: the answer is asked for again.
  const auto before = memo.restaurantIds(*restaurants_, province1, true);
  EXPECT_EQ(memo.restaurantIds(*restaurants_, province1, true), before);
  restaurants_->reload();
  restaurants_->loadPlaceTable();
  const auto after = memo.restaurantIds(*restaurants_, province1, true);
  EXPECT_NE(after, before);
  EXPECT_EQ(*after, *before);
}

}  // namespace
