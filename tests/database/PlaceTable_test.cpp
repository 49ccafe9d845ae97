#include "database/PlaceTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "database/AppEnding.h"
#include "database/Restaurants.h"
#include "support/GuideFixture.h"

namespace {

using test::GuideTest;
using test::place;

// Places that exercise every column the two queries read: missing and empty search names, a
// missing display name, repeated search names, accents and case, digits, places out of service
// (oof 1), in service (0) and unknown (NULL), places without a price rank or without cuisines.
guide::GuideDescription mixedGuide() {
  guide::GuideDescription d = test::smallGuide();
  auto add = [&](int64_t id, int64_t county, guide::Text name, guide::Text searchName,
                 std::optional<int64_t> price, std::optional<int64_t> oof) {
    guide::Restaurant r = place(id, county, name.value_or("x"));
    r.name = std::move(name);
    r.search_name = std::move(searchName);
    r.price_rank_id = price;
    r.oof = oof;
    d.restaurants.push_back(r);
  };
  add(1, 10, "Casa Pepe", "casa pepe", 2, 0);
  add(2, 10, "Café Pepito", "cafe pepito", 3, std::nullopt);
  add(3, 11, "CASA blanca", "casa blanca", std::nullopt, 1);
  add(4, 11, std::nullopt, "casa sin nombre", 2, 0);
  add(5, 10, "Ñame Frito", "ñame frito", 4, 1);
  add(6, 11, "1830", "1830", 2, 0);
  add(7, 10, "Sin búsqueda", std::nullopt, 2, 0);
  add(8, 10, "Vacía", "", 2, 0);
  add(9, 20, "Casa Pepe", "casa pepe", 2, 0);  // same search name as 1, another municipality
  add(10, 11, "Ávila", "ávila", 3, 0);
  add(11, 10, "el patio", "el patio", 5, 0);
  // Coordinates: both, a latitude alone, a longitude alone, none (the others).
  d.restaurants[3].latitud = 23.1, d.restaurants[3].longitud = -82.4;
  d.restaurants[5].latitud = 21.0;
  d.restaurants[6].longitud = -80.0;
  d.restaurants[11].latitud = 0.0, d.restaurants[11].longitud = 0.0;
  d.restaurants_cuisines = {{1, 1}, {1, 2}, {2, 3},  {3, 1},  {3, 1}, {5, 2},
                            {6, 3}, {9, 1}, {10, 2}, {11, 3}, {11, 1}};
  return d;
}

class PlaceTableTest : public GuideTest {};

TEST_F(PlaceTableTest, AnswersAsTheStatementsDo) {
  writeGuide(mixedGuide());
  auto statements = openGuide();
  auto table = openGuide();
  ASSERT_TRUE(statements->ready() && table->ready());
  EXPECT_FALSE(table->hasPlaceTable());
  table->loadPlaceTable();
  ASSERT_TRUE(table->hasPlaceTable());
  const uint64_t blocks = table->guideBlockCount();

  struct FilterCase {
    std::set<int64_t> municipalities, cuisines, prices;
  };
  const FilterCase filters[] = {
      {{10, 11, 20}, {}, {}}, {{10}, {}, {}},          {{}, {}, {}},   {{10, 11}, {1}, {}},
      {{10, 11}, {}, {2, 3}}, {{10, 11}, {2, 3}, {2}}, {{99}, {}, {}}, {{10, 11, 20}, {9}, {}},
  };
  for (const FilterCase& c : filters) {
    Filters f;
    f.municipalities = c.municipalities;
    f.cuisines = c.cuisines;
    f.prices = c.prices;
    for (bool hideClosed : {false, true}) {
      SCOPED_TRACE(::testing::Message()
                   << "filters "
                   << IdSet::fromUnsorted({c.municipalities.begin(), c.municipalities.end()})
                   << " hide " << hideClosed);
      EXPECT_EQ(table->restaurantIds(f, hideClosed), statements->restaurantIds(f, hideClosed));
    }
  }

  const IdSet all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 404};
  const char* terms[] = {"", "pepe", "PEPE", "casa", "cafe", "café", "xyz", "1", "ñ", "a"};
  for (const char* term : terms) {
    SCOPED_TRACE(term);
    EXPECT_EQ(table->searchByName(all, term), statements->searchByName(all, term));
    EXPECT_EQ(table->searchByName({2, 9, 1}, term), statements->searchByName({2, 9, 1}, term));
  }
  EXPECT_TRUE(table->searchByName({}, "pepe").empty());
  EXPECT_EQ(table->locations(), statements->locations());
  EXPECT_EQ(table->locations().size(), 3u);  // 100 of the small guide, 1 and 9
  // Answered from memory: no statement ran on the guide.
  EXPECT_EQ(table->guideBlockCount(), blocks);
}

TEST_F(PlaceTableTest, NamesOfManyPlacesAreEachPlacesName) {
  auto r = openGuide(mixedGuide());
  r->loadPlaceTable();
  const auto table = r->placeTable();
  ASSERT_TRUE(table);
  // Ascending, with places not in the guide (0, 12, 404) and one without a name (4); then in
  // another order, with repeats; then none.
  using Names = std::vector<std::string_view>;
  auto each = [&](const std::vector<int64_t>& ids) {
    Names names;
    for (int64_t id : ids) names.push_back(table->name(id).value_or(""));
    return names;
  };
  const std::vector<int64_t> orders[] = {
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 100, 404},
      {11, 2, 2, 9, 1, 404, 0, 4, 10, 3, 3},
      {1, 1, 100},
      {},
  };
  for (const auto& ids : orders) EXPECT_EQ(table->names(ids), each(ids));
  EXPECT_EQ(table->names(std::vector<int64_t>{2, 4, 12}), (Names{"Café Pepito", "", ""}));
  // Every named place at once, ascending: the names each place's name gives.
  std::vector<int64_t> named;
  table->eachNamedPlace([&](int64_t id, std::string_view name) {
    EXPECT_TRUE(named.empty() || named.back() < id);
    EXPECT_EQ(table->name(id), std::optional<std::string_view>(name));
    named.push_back(id);
  });
  EXPECT_EQ(table->namedPlaces(), named.size());
  std::vector<int64_t> all;
  for (int64_t id = 0; id <= 404; ++id) {
    if (table->name(id)) all.push_back(id);
  }
  EXPECT_EQ(named, all);
  EXPECT_FALSE(std::count(named.begin(), named.end(), 4));
}

TEST_F(PlaceTableTest, AReloadDropsTheTableUntilItIsLoadedAgain) {
  auto d = mixedGuide();
  auto r = openGuide(d);
  r->loadPlaceTable();
  ASSERT_TRUE(r->hasPlaceTable());
  // A newer guide with one place more replaces the file; the reload opens it.
  d.restaurants.push_back(place(12, 10, "Nueva"));
  writeGuideDated(d, "20170401");
  r->reload();
  EXPECT_FALSE(r->hasPlaceTable());
  Filters f;
  f.municipalities = {10};
  EXPECT_TRUE(r->restaurantIds(f, false).contains(12));
  r->loadPlaceTable();
  EXPECT_TRUE(r->hasPlaceTable());
  EXPECT_TRUE(r->restaurantIds(f, false).contains(12));
}

// Once the app is ending the table is not read (a guide of long texts takes a while to read and
// prepare, and the end would wait for it); the queries answer through their statements.
TEST_F(PlaceTableTest, NothingOnceTheAppIsEnding) {
  auto r = openGuide(mixedGuide());
  AppEnding::begin();
  r->loadPlaceTable();
  EXPECT_FALSE(r->hasPlaceTable());
  Filters f;
  f.municipalities = {10};
  EXPECT_TRUE(r->restaurantIds(f, false).contains(11));
}

TEST_F(PlaceTableTest, NothingWithoutAGuide) {
  auto r = openGuide();
  r->loadPlaceTable();
  EXPECT_FALSE(r->hasPlaceTable());
  EXPECT_TRUE(r->searchByName({1}, "").empty());
}

}  // namespace
