// The offers answered from the place table's offer table against the offers statement.
#include "database/OfferTable.h"

#include <gtest/gtest.h>

#include "database/Restaurants.h"
#include "guide/GuideBuilder.h"
#include "support/GuideFixture.h"

namespace {

using test::GuideTest;
using test::place;

class OfferTableTest : public GuideTest {
 protected:
  // A synthetic guide of nine provinces with offers in each, and offers that test every column:
  // days on both sides of today (2027-01-15) and today itself, NULL and unreadable days, NULL
  // texts and price, a place without a name, a place with several offers whose rows are not in
  // identifier order, a place in a municipality of no province and a place not in the guide.
  guide::GuideDescription offersGuide() {
    guide::SyntheticOptions options;
    options.places = 120;
    options.pictureBytes = 16;
    options.offersPerProvince = 12;
    guide::GuideDescription d = guide::syntheticDescription(options);
    const std::vector<guide::Text> days = {"2026-12-31", "2027-01-14", "2027-01-15", "2027-01-16",
                                           "2027-06-30", std::nullopt, "2027-1-5"};
    for (size_t i = 0; i < d.offers.size(); ++i) {
      d.offers[i].valid_from = days[(i + 3) % days.size()];
      d.offers[i].valid_to = days[i % days.size()];
      if (i % 5 == 0) d.offers[i].name_en = std::nullopt;
      if (i % 6 == 0) d.offers[i].description = std::nullopt;
      if (i % 7 == 0) d.offers[i].price = std::nullopt;
    }
    d.restaurants[0].name = std::nullopt;
    const int64_t first = d.restaurants[0].id;
    int64_t next = 1;
    for (const auto& offer : d.offers) next = std::max(next, offer.id + 1);
    // Rows of one place out of identifier order, appended after every other row.
    for (int64_t id : {next + 5, next + 1, next + 3}) {
      d.offers.push_back({id, first, "late " + std::to_string(id), "late", "", std::nullopt, 2.5,
                          "2027-01-01", "2027-12-31"});
    }
    d.counties.push_back({9999, 77, "Huérfano"});
    d.restaurants.push_back(place(99999, 9999, "Lejos"));
    d.offers.push_back(
        {next + 10, 99999, "Nada", "Nothing", "", "", 1.0, "2027-01-01", "2027-12-31"});
    d.offers.push_back(
        {next + 11, 123456, "Sin sitio", "No place", "", "", 1.0, std::nullopt, std::nullopt});
    return d;
  }

  // Every answer of offers(): each province's, each place's (asked from province 1), and a
  // province that does not exist, in both languages. `statements`: the blocks they ran on the
  // guide.
  static std::vector<std::vector<Oferta>> everyAnswer(Restaurants& r, uint64_t& statements) {
    std::vector<std::vector<Oferta>> out;
    statements = 0;
    for (const char* lang : {"es", "en"}) {
      r.setLang(lang);
      const uint64_t blocks = r.guideBlockCount();
      for (int64_t province : {1, 2, 3, 4, 5, 6, 7, 8, 19, 77, 500}) {
        out.push_back(r.offers(province, -1));
      }
      for (int64_t rid :
           {int64_t{1}, int64_t{2}, int64_t{7}, int64_t{60}, int64_t{99999}, int64_t{123456}}) {
        out.push_back(r.offers(1, rid));
      }
      statements += r.guideBlockCount() - blocks;
    }
    return out;
  }
};

TEST_F(OfferTableTest, AnswersFromMemoryEqualTheStatement) {
  auto r = openGuide(offersGuide());
  ASSERT_TRUE(r->ready());
  uint64_t statements = 0;
  const auto statement = everyAnswer(*r, statements);
  EXPECT_GT(statements, 0u);
  size_t listed = 0;
  for (const auto& answer : statement) listed += answer.size();
  ASSERT_GT(listed, 200u);  // the provinces' and places' offers, in both languages

  r->loadPlaceTable();
  ASSERT_TRUE(r->hasPlaceTable());
  EXPECT_GT(r->offerTableBytes(), 0u);
  const auto memory = everyAnswer(*r, statements);
  EXPECT_EQ(statements, 0u);  // no statement ran on the guide
  ASSERT_EQ(memory.size(), statement.size());
  for (size_t i = 0; i < memory.size(); ++i) EXPECT_EQ(memory[i], statement[i]) << "answer " << i;
}

TEST_F(OfferTableTest, AReloadDropsTheOffersUntilTheTableIsLoadedAgain) {
  auto d = offersGuide();
  auto r = openGuide(d);
  r->setLang("en");
  r->loadPlaceTable();
  ASSERT_GT(r->offerTableBytes(), 0u);
  const int64_t rid = d.offers.front().restaurant_id;
  const size_t before = r->offers(1, rid).size();

  // A newer guide gives that place one offer more; the reload opens it.
  d.offers.push_back({900000, rid, "Nueva", "New", "", "", 4.0, "2027-01-01", "2027-12-31"});
  writeGuideDated(d, "20170401");
  r->reload();
  EXPECT_FALSE(r->hasPlaceTable());
  EXPECT_EQ(r->offerTableBytes(), 0u);
  const auto fromStatement = r->offers(1, rid);
  ASSERT_EQ(fromStatement.size(), before + 1);
  EXPECT_EQ(fromStatement.back().name, "New");
  r->loadPlaceTable();
  EXPECT_GT(r->offerTableBytes(), 0u);
  EXPECT_EQ(r->offers(1, rid), fromStatement);
}

TEST(OfferTable, AnswersRowsInOrderByMunicipalityAndPlace) {
  std::vector<OfferTable::Source> rows(5);
  const int64_t rids[] = {1, 1, 2, 3, 3};
  const std::optional<int64_t> municipalities[] = {10, 10, 11, std::nullopt, std::nullopt};
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].rid = rids[i];
    rows[i].municipality = municipalities[i];
    rows[i].name = "n" + std::to_string(i);
    rows[i].nameEn = "e" + std::to_string(i);
    rows[i].validTo = i % 2 == 0 ? std::optional<std::string>("2027-01-01") : std::nullopt;
  }
  const OfferTable table(rows);
  EXPECT_EQ(table.ofMunicipalities({11, 10, 10}), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_TRUE(table.ofMunicipalities({12}).empty());
  EXPECT_EQ(table.ofPlace(3), (std::vector<uint32_t>{3, 4}));
  EXPECT_TRUE(table.ofPlace(4).empty());
  EXPECT_EQ(table.name(2, true), "n2");
  EXPECT_EQ(table.name(2, false), "e2");
  EXPECT_EQ(table.validTo(2), "2027-01-01");
  EXPECT_EQ(table.validTo(1), std::nullopt);
  EXPECT_EQ(table.validFrom(0), std::nullopt);
}

}  // namespace
