#include <gtest/gtest.h>

#include <fstream>

#include "database/Restaurants.h"
#include "support/GuideFixture.h"

namespace {

using test::GuideTest;
using test::place;
using Ids = std::vector<int64_t>;

class RestaurantsTablesTest : public GuideTest {};

TEST_F(RestaurantsTablesTest, ProvincesWithTheirMunicipalitiesAndPlaces) {
  auto d = test::smallGuide();
  d.states.push_back({3, "Cienfuegos"});             // no municipality
  d.counties.push_back({21, 2, std::nullopt});       // a municipality without a name
  d.counties.push_back({99, 77, "Huérfano"});        // its province is missing
  d.restaurants.push_back(place(103, 11, "Dos"));    // after 101 in Vedado
  d.restaurants.push_back(place(104, 99, "Lejos"));  // municipality without province
  d.restaurants.push_back(place(105, 55, "Nada"));   // municipality not in the table
  d.restaurants.insert(d.restaurants.begin(), place(90, 10, "Primero"));
  auto r = openGuide(d);
  r->setLang("es");
  auto provinces = r->provinces();
  ASSERT_EQ(provinces.size(), 4u);
  EXPECT_EQ(provinces[1]->name, "La Habana");
  EXPECT_EQ(provinces[1]->municipalities,
            (std::map<int64_t, std::string>{{10, "Plaza"}, {11, "Vedado"}}));
  EXPECT_EQ(provinces[1]->restaurants, (Ids{90, 100, 101, 103}));  // row order
  EXPECT_EQ(provinces[2]->municipalities, (std::map<int64_t, std::string>{{20, "Varadero"}}));
  EXPECT_EQ(provinces[3]->name, "Cienfuegos");
  EXPECT_TRUE(provinces[3]->municipalities.empty());
  EXPECT_TRUE(provinces[3]->restaurants.empty());
  EXPECT_EQ(r->provinceOfMunicipality(99), 77);
  EXPECT_FALSE(r->provinceOfMunicipality(55));
  EXPECT_FALSE(r->provinceOfRestaurant(104));
  EXPECT_FALSE(r->provinceOfRestaurant(105));
  EXPECT_EQ(r->provinceOfRestaurant(103), 1);
  EXPECT_EQ(provinces[1]->description(),
            "Province(name: La Habana, municipalities: [10: Plaza, 11: Vedado], restaurants: 4, "
            "has_offers: false, has_promos: false)");
}

TEST_F(RestaurantsTablesTest, OfferAndPromotionFlags) {
  auto d = test::smallGuide();
  d.counties.push_back({99, 77, "Huérfano"});
  d.restaurants.push_back(place(104, 99, "Lejos"));
  d.offers = {{1, 102, "Mojito", "Mojito", "2x1", "2x1", 3.0, "2027-01-01", "2027-12-31"},
              {2, 104, "Nada", "Nothing", "", "", 1.0, "2027-01-01", "2027-12-31"}};
  d.restaurants_promoted = {{7, 100, "2030-01-01", guide::Bytes{1}}};
  auto r = openGuide(d);
  EXPECT_FALSE(r->provinceHasOffers(1));
  EXPECT_TRUE(r->provinceHasOffers(2));
  EXPECT_TRUE(r->provinceHasPromos(1));
  EXPECT_FALSE(r->provinceHasPromos(2));
  EXPECT_FALSE(r->provinceHasOffers(19));  // the offer of a place without province flags none
  EXPECT_FALSE(r->provinceHasOffers(77));
  EXPECT_FALSE(r->provinceHasPromos(42));
}

TEST_F(RestaurantsTablesTest, OptionalTablesMayBeMissing) {
  auto d = test::smallGuide();
  d.hasOffersTable = false;
  d.hasPromotionsTable = false;
  auto r = openGuide(d);
  EXPECT_TRUE(r->ready());
  for (auto& [id, province] : r->provinces()) {
    EXPECT_FALSE(province->has_offers);
    EXPECT_FALSE(province->has_promos);
  }
  EXPECT_TRUE(r->promos(1).empty());
  EXPECT_TRUE(r->offers(1, 100).empty());
  EXPECT_EQ(r->info(100)->offers, 0);
}

// What this process has read so far (files, pipes and sockets: its "rchar").
uint64_t bytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string line;
  while (std::getline(io, line)) {
    if (line.starts_with("rchar:")) return std::stoull(line.substr(6));
  }
  return 0;
}

// The tables a launch reads whole are read by the columns the app reads: columns a guide adds to
// them, of any size, are not read (a patch may add them, within its bounds, and a launch would
// otherwise read them all every time).
TEST_F(RestaurantsTablesTest, ColumnsTheAppDoesNotReadAreNotRead) {
  auto d = test::smallGuide();
  // 2 MB in each row of the provinces, municipalities and cuisine links: 22 MB in all.
  std::string twoMegabytes = "'ab'";
  for (int i = 0; i < 20; ++i) twoMegabytes = "hex(" + twoMegabytes + ")";
  for (const char* table : {"states", "counties", "restaurants_cuisines"}) {
    d.extraStatements.push_back(std::string("ALTER TABLE ") + table + " ADD COLUMN note");
    d.extraStatements.push_back(std::string("UPDATE ") + table + " SET note = " + twoMegabytes);
  }
  writeGuide(d);
  const uint64_t before = bytesReadSoFar();
  auto r = openGuide();
  r->setLang("es");
  EXPECT_EQ(r->provinces().at(1)->municipalities,
            (std::map<int64_t, std::string>{{10, "Plaza"}, {11, "Vedado"}}));
  EXPECT_EQ(r->cuisinesOf(100), (Ids{1, 2}));
  const uint64_t read = bytesReadSoFar() - before;
  EXPECT_LT(read, uint64_t{4} << 20) << read << " bytes read";
}

// The cuisines of a place are the union of all its rows, wherever they stand in the table.
TEST_F(RestaurantsTablesTest, SplitCuisineRowsAreAllKept) {
  auto d = test::smallGuide();
  d.restaurants.push_back(place(5, 10, "Cinco"));
  d.restaurants.push_back(place(7, 10, "Siete"));
  d.cuisines.push_back({4, "Mariscos", "Seafood"});
  d.restaurants_cuisines = {{5, 1}, {5, 2}, {7, 3}, {5, 4}, {5, 2}};
  auto r = openGuide(d);
  EXPECT_EQ(r->cuisinesOf(5), (Ids{1, 2, 4}));
  EXPECT_EQ(r->cuisinesOf(7), (Ids{3}));
  EXPECT_EQ(r->cuisinesOf(100), Ids{});
  r->setLang("es");
  EXPECT_EQ(texts(r->brief(5)->cuisines),
            (std::vector<std::string>{"Criolla", "Italiana", "Mariscos"}));
}

TEST_F(RestaurantsTablesTest, LookupTablesFollowTheLanguage) {
  auto d = test::smallGuide();
  d.cuisines[2].name_en = std::nullopt;  // China has no English name
  d.cuisines.push_back({4, std::nullopt, "Fusion"});
  auto r = openGuide(d);
  r->setLang("es");
  EXPECT_EQ(r->cuisineNames(),
            (std::map<int64_t, std::string>{{1, "Criolla"}, {2, "Italiana"}, {3, "China"}}));
  r->setLang("en");
  EXPECT_EQ(r->cuisineNames(),
            (std::map<int64_t, std::string>{{1, "Creole"}, {2, "Italian"}, {4, "Fusion"}}));
  r->setLang("xx");
  EXPECT_EQ(r->priceRankNames().at(5), "Luxury");
}

TEST(LocalizableTable, LoadsOnFirstUseAndForgetsOnEveryLanguageAssignment) {
  test::ScopedContainer container;
  auto d = test::smallGuide();
  const std::string path = container.home() + "/guide.db";
  ASSERT_TRUE(guide::buildGuide(d, path, std::string()));  // a plain file (no key)
  LocalizableTable table("cuisines");
  EXPECT_FALSE(table.name(1));  // no connection
  table.setDbq(platform::DatabaseQueue::open(path, platform::kOpenReadOnly));
  EXPECT_TRUE(table.contents().empty());
  EXPECT_EQ(table.loadedName(1), std::nullopt);
  EXPECT_EQ(table.name(1), "Creole");  // language "" reads the English column
  EXPECT_EQ(table.contents().size(), 3u);
  EXPECT_FALSE(table.name(42));
  table.setLang("es");
  EXPECT_TRUE(table.contents().empty());
  EXPECT_EQ(table.name(1), "Criolla");
  table.setLang("es");  // the same code still empties it
  EXPECT_TRUE(table.contents().empty());
  table.load();
  EXPECT_EQ(table.loadedName(2), "Italiana");

  LocalizableTable missing("no_such_table");
  missing.setDbq(platform::DatabaseQueue::open(path, platform::kOpenReadOnly));
  EXPECT_FALSE(missing.name(1));
  EXPECT_TRUE(missing.contents().empty());
}

}  // namespace
