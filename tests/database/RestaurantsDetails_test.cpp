#include <gtest/gtest.h>

#include "database/Restaurants.h"
#include "support/GuideFixture.h"

namespace {

using test::GuideTest;
using test::place;
using Texts = std::vector<std::string>;

class RestaurantsDetailsTest : public GuideTest {};

TEST_F(RestaurantsDetailsTest, BriefOfAPlace) {
  auto d = test::smallGuide();
  d.restaurants[0].oof = 1;
  auto r = openGuide(d);
  r->setLang("es");
  Brief expected{100,         "Casa Pepe", {LookupName("Criolla"), LookupName("Italiana")},
                 "Calle 100", true,        true};
  EXPECT_EQ(r->brief(100), expected);
  const uint64_t blocks = r->guideBlockCount();
  EXPECT_EQ(r->brief(100), expected);
  EXPECT_EQ(r->guideBlockCount(), blocks);  // cached
}

TEST_F(RestaurantsDetailsTest, BriefOfAnUnknownPlaceIsEmptyAndCached) {
  auto r = openGuide(test::smallGuide());
  Brief expected;
  expected.id = 4242;
  EXPECT_EQ(r->brief(4242), expected);
  const uint64_t blocks = r->guideBlockCount();
  EXPECT_EQ(r->brief(4242), expected);
  EXPECT_EQ(r->guideBlockCount(), blocks);
}

// A brief read before the cuisines of every place are (they come with the place table) names
// the same cuisines, in the same order, as one read after: rows in any order, repeats once.
TEST_F(RestaurantsDetailsTest, ABriefNamesTheSameCuisinesBeforeAndAfterThePlaceTable) {
  auto d = test::smallGuide();
  d.restaurants_cuisines = {{100, 2}, {101, 3}, {100, 1}, {100, 2}};
  auto r = openGuide(d);
  r->setLang("es");
  ASSERT_FALSE(r->hasPlaceTable());
  const std::optional<Brief> before = r->brief(100);
  ASSERT_TRUE(before);
  EXPECT_EQ(texts(before->cuisines), (Texts{"Criolla", "Italiana"}));
  r->loadPlaceTable();
  ASSERT_TRUE(r->hasPlaceTable());
  r->setLang("es");  // setting the language drops the briefs read so far
  const std::optional<Brief> after = r->brief(100);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->cuisines, before->cuisines);
}

// The briefs name their cuisines with the cuisine table's own texts: however long a name, the
// briefs of all places hold it once between them (copied into each of 4,096 cached briefs, names
// of 1,000,000 characters held gigabytes). Before and after the place table, and in each language.
TEST_F(RestaurantsDetailsTest, BriefsShareTheCuisineNamesOfTheGuide) {
  auto d = test::smallGuide();
  d.cuisines[1].name = std::string(100'000, 'i');  // Italiana
  d.cuisines[1].name_en = std::string(100'000, 'I');
  for (int64_t id = 1; id <= 40; ++id) {
    d.restaurants.push_back(test::place(id, 10, "Sitio " + std::to_string(id)));
    d.restaurants_cuisines.push_back({id, 2});
    d.restaurants_cuisines.push_back({id, 1});
  }
  auto r = openGuide(d);
  for (const bool table : {false, true}) {
    if (table) r->loadPlaceTable();
    for (const char* lang : {"en", "es"}) {
      SCOPED_TRACE(std::string(lang) + (table ? " with the place table" : ""));
      r->setLang(lang);  // drops the briefs read so far
      const std::string italian(100'000, lang == std::string("es") ? 'i' : 'I');
      const std::optional<Brief> first = r->brief(100);
      ASSERT_TRUE(first);
      ASSERT_EQ(first->cuisines.size(), 2u);
      const LookupName& shared = first->cuisines[1];
      EXPECT_EQ(shared, italian);
      for (int64_t id = 1; id <= 40; ++id) {
        for (int pass = 0; pass < 2; ++pass) {  // read, then cached
          const std::optional<Brief> brief = r->brief(id);
          ASSERT_TRUE(brief);
          ASSERT_EQ(brief->cuisines.size(), 2u);
          EXPECT_TRUE(brief->cuisines[1].sharesTextWith(shared)) << id;
          EXPECT_TRUE(brief->cuisines[0].sharesTextWith(first->cuisines[0])) << id;
        }
      }
    }
  }
}

// Browsing a whole guide does not hold every brief: past 4,096 the one used least recently goes.
TEST_F(RestaurantsDetailsTest, TheBriefCacheKeepsThe4096UsedLast) {
  auto r = openGuide(test::smallGuide());
  for (int64_t id = 1; id <= 4096; ++id) r->brief(id);
  EXPECT_EQ(r->cacheSizes().briefs, 4096u);
  r->brief(1);     // used again: now the most recent
  r->brief(5000);  // one more: 2, the least recently used, goes
  EXPECT_EQ(r->cacheSizes().briefs, 4096u);
  const uint64_t blocks = r->guideBlockCount();
  r->brief(1);
  r->brief(3);
  EXPECT_EQ(r->guideBlockCount(), blocks);
  r->brief(2);
  EXPECT_EQ(r->guideBlockCount(), blocks + 1);
}

TEST_F(RestaurantsDetailsTest, PhonesAndHasPhone) {
  struct Case {
    std::optional<std::string> phone;
    Texts phones;
    bool hasPhone;
  };
  const Case cases[] = {
      {"7830 1234,, ,7830 5678", {"7830 1234", " ", "7830 5678"}, true},
      {"   ", {"   "}, false},
      {std::nullopt, {}, false},
      {"", {}, false},
      {",,", {}, true},  // characters remain after trimming
      {"1, 2", {"1", " 2"}, true},
      {"\n7830\n", {"\n7830\n"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phone.value_or("<NULL>"));
    test::ScopedContainer container;
    auto d = test::smallGuide();
    d.restaurants[0].phone = c.phone;
    auto r = openGuide(d);
    EXPECT_EQ(r->phones(100), c.phones);
    EXPECT_EQ(r->brief(100)->hasPhone, c.hasPhone);
    EXPECT_EQ(r->info(100)->hasPhone, c.hasPhone);
  }
}

TEST_F(RestaurantsDetailsTest, PhonesOfAnUnknownPlaceAreEmpty) {
  EXPECT_TRUE(openGuide(test::smallGuide())->phones(4242).empty());
}

TEST_F(RestaurantsDetailsTest, CardDataInTheLanguage) {
  auto d = test::smallGuide();
  guide::Restaurant& pepe = d.restaurants[0];
  pepe.oof = 1;
  pepe.oof_reason = " Reformas \n";
  pepe.oof_reason_en = " Works ";
  pepe.horario = "  12:00-23:00\n";
  pepe.horario_en = "\tnoon-11pm ";
  pepe.description = " Comida criolla. ";
  pepe.description_en = std::nullopt;
  pepe.has_menu = 2;
  pepe.has_gallery = 0;
  d.offers = {{1, 100, "A", "A", "a", "a", 1.0, "2027-01-01", "2027-02-01"},
              {2, 100, "B", "B", "b", "b", 1.0, "2027-01-01", "2027-02-01"}};
  auto r = openGuide(d);

  r->setLang("es");
  RestaurantInfo es{100,
                    "Casa Pepe",
                    "Barato",
                    "Calle 100",
                    "12:00-23:00",
                    "Criolla, Italiana",
                    "Comida criolla.",
                    2,
                    true,
                    false,
                    true,
                    true,
                    " Reformas \n",
                    std::make_pair(23.13, -82.38)};
  EXPECT_EQ(r->info(100), es);

  for (const char* lang : {"en", "xx", "ES"}) {
    SCOPED_TRACE(lang);
    r->setLang(lang);
    RestaurantInfo en = es;
    en.priceRank = "Cheap";
    en.hours = "noon-11pm";
    en.cuisines = "Creole, Italian";
    en.description = "";
    en.outOfServiceReason = " Works ";
    EXPECT_EQ(r->info(100), en);
  }
}

TEST_F(RestaurantsDetailsTest, CardDataFlagsAndEmptyFields) {
  auto d = test::smallGuide();
  guide::Restaurant extra = place(103, 10, "Sin Nada");
  extra.oof = 2;
  extra.has_menu = 0;
  extra.price_rank_id = std::nullopt;
  extra.latitud = 23.0;  // no longitude
  d.restaurants.push_back(extra);
  guide::Restaurant nullOof = place(104, 10, "Sin Estado");
  nullOof.oof = std::nullopt;
  d.restaurants.push_back(nullOof);
  auto r = openGuide(d);
  auto info = r->info(103);
  ASSERT_TRUE(info);
  EXPECT_FALSE(info->outOfService);  // oof 2 is in service
  EXPECT_FALSE(info->hasMenu);
  EXPECT_EQ(info->priceRank, "");
  EXPECT_EQ(info->cuisines, "");
  EXPECT_EQ(info->hours, "");
  EXPECT_EQ(info->offers, 0);
  EXPECT_FALSE(info->location);
  EXPECT_TRUE(r->brief(103)->cuisines.empty());
  EXPECT_FALSE(r->brief(103)->outOfService);
  EXPECT_FALSE(r->info(104)->outOfService);
  EXPECT_FALSE(r->info(4242));
}

TEST_F(RestaurantsDetailsTest, LocationsOfPlacesWithBothCoordinates) {
  auto d = test::smallGuide();
  d.restaurants[1].latitud = 23.2;  // no longitude
  d.restaurants[2].latitud = 23.04;
  d.restaurants[2].longitud = -81.2;
  auto r = openGuide(d);
  EXPECT_EQ(r->locations(), (std::vector<Location>{{23.13, -82.38, 100}, {23.04, -81.2, 102}}));
}

}  // namespace
