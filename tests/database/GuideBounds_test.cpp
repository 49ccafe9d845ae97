// What a guide may hold of what the app keeps for all its places: each bound reached and passed
// on the small guide, the guides the project makes within all of them.
#include "database/GuideBounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/Database.h"
#include "support/BuildPaths.h"
#include "support/GuideFixture.h"

namespace {

// `count` rows of `n` from 1, for a statement's FROM.
std::string numbers(int count) {
  return "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(count) + ") SELECT i FROM n)";
}

// A text of `bytes` letters, as SQL.
std::string letters(int bytes) {
  return "replace(substr(quote(zeroblob(" + std::to_string((bytes + 1) / 2) + ")), 3, " +
         std::to_string(bytes) + "), '0', 'a')";
}

class GuideBoundsTest : public test::GuideTest {
 protected:
  // Why the guide written from `description`, changed by `statements`, is over a bound.
  std::optional<std::string> overOf(const guide::GuideDescription& description,
                                    const std::string& statements = "") {
    return overOfFile(writeGuide(description, "guide-" + std::to_string(++guides_) + ".db"),
                      statements);
  }
  // The same for a copy of the guide at `original`.
  std::optional<std::string> overOfCopy(const std::string& original,
                                        const std::string& statements) {
    const std::string path = documentsFile("copy-" + std::to_string(++guides_) + ".db");
    std::filesystem::copy_file(original, path);
    return overOfFile(path, statements);
  }
  std::optional<std::string> overOfFile(const std::string& path, const std::string& statements) {
    auto queue = platform::DatabaseQueue::open(path, platform::kOpenReadWrite);
    std::optional<std::string> over;
    queue->inDatabase([&](platform::Database& db) {
      EXPECT_TRUE(db.setKey(test::kTestGuideKey));
      if (!statements.empty()) {
        EXPECT_TRUE(db.executeStatements(statements)) << statements;
      }
      over = guide_bounds::firstOver(db);
    });
    queue->close();
    return over;
  }

  int guides_ = 0;
};

TEST_F(GuideBoundsTest, EachBoundIsReachedAndNotPassed) {
  struct Case {
    const char* name;
    std::string within;  // statements that reach the bound
    std::string over;    // statements that pass it
    std::string refusal;
  };
  // Two more places; four names of 256 KiB.
  const std::string fivePlaces =
      "INSERT INTO restaurants(id, county_id) SELECT 200 + i, 10 FROM " + numbers(2) + "; " +
      "UPDATE restaurants SET name = " + letters(262144) + " WHERE id <> 202; ";
  const Case cases[] = {
      {"a name", "UPDATE restaurants SET name = " + letters(262144) + " WHERE id = 100",
       "UPDATE restaurants SET name = " + letters(262145) + " WHERE id = 100",
       "restaurants.name holds a text of 262145 bytes, more than 262144"},
      {"the names together (5 places: 1 MiB and 1,280 bytes a place)",
       fivePlaces + "UPDATE restaurants SET name = " + letters(6400) + " WHERE id = 202",
       fivePlaces + "UPDATE restaurants SET name = " + letters(6401) + " WHERE id = 202",
       "the texts of restaurants.name take 1054977 bytes, more than 1054976 for 5 places"},
      {"a search name", "UPDATE restaurants SET search_name = " + letters(262144),
       "UPDATE restaurants SET search_name = " + letters(262145) + " WHERE id = 101",
       "restaurants.search_name holds a text of 262145 bytes, more than 262144"},
      {"an address", "UPDATE restaurants SET address = " + letters(262144) + " WHERE id = 101",
       "UPDATE restaurants SET address = 12345 || " + letters(262140) + " WHERE id = 101",
       "restaurants.address holds a text of 262145 bytes, more than 262144"},
      {"a phone", "UPDATE restaurants SET phone = " + letters(4096),
       "UPDATE restaurants SET phone = " + letters(4097) + " WHERE id = 102",
       "restaurants.phone holds a text of 4097 bytes, more than 4096"},
      {"a description", "UPDATE restaurants SET description_en = " + letters(262144),
       "UPDATE restaurants SET description_en = " + letters(262145) + " WHERE id = 102",
       "restaurants.description_en holds a text of 262145 bytes, more than 262144"},
      {"an offer's last day",
       "INSERT INTO offers(restaurant_id, valid_to) VALUES (100, " + letters(128) + ")",
       "INSERT INTO offers(restaurant_id, valid_to) VALUES (100, " + letters(129) + ")",
       "offers.valid_to holds a text of 129 bytes, more than 128"},
      {"the offers' names together (1 MiB and 1,280 bytes an offer)",
       "INSERT INTO offers(restaurant_id, name) SELECT 100, " + letters(5000) + " FROM " +
           numbers(257) + "; UPDATE offers SET name = " + letters(93816) + " WHERE rowid = 1",
       "INSERT INTO offers(restaurant_id, name) SELECT 100, " + letters(5000) + " FROM " +
           numbers(257) + "; UPDATE offers SET name = " + letters(93817) + " WHERE rowid = 1",
       "the texts of offers.name take 1378817 bytes, more than 1378816 for 258 rows of offers"},
      {"a cuisine's name", "UPDATE cuisines SET name_en = " + letters(262144) + " WHERE id = 1",
       "UPDATE cuisines SET name_en = " + letters(262145) + " WHERE id = 1",
       "cuisines.name_en holds a text of 262145 bytes, more than 262144"},
      {"a dish", "INSERT INTO menu_entries(menu_id, name) VALUES (1, " + letters(262144) + ")",
       "INSERT INTO menu_entries(menu_id, name) VALUES (1, " + letters(262145) + ")",
       "menu_entries.name holds a text of 262145 bytes, more than 262144"},
      {"a campaign's value",
       "INSERT INTO app_campaigns(id, action_value) VALUES (9, " + letters(262144) + ")",
       "INSERT INTO app_campaigns(id, action_value) VALUES (9, " + letters(262145) + ")",
       "app_campaigns.action_value holds a text of 262145 bytes, more than 262144"},
      {"the cuisines of the places (60 a place and 65,536)",
       "INSERT INTO restaurants_cuisines SELECT 100, i FROM " + numbers(65536 + 3 * 60 - 4),
       "INSERT INTO restaurants_cuisines SELECT 100, i FROM " + numbers(65536 + 3 * 60 - 3),
       "restaurants_cuisines has 65717 rows, more than 65716 for 3 places"},
      {"the promotions (10 a place and 4,096)",
       "INSERT INTO restaurants_promoted(id, restaurant_id) SELECT i, 100 FROM " +
           numbers(4096 + 30),
       "INSERT INTO restaurants_promoted(id, restaurant_id) SELECT i, 100 FROM " +
           numbers(4096 + 31),
       "restaurants_promoted has 4127 rows, more than 4126 for 3 places"},
      {"the dishes (2,000 a place and 65,536)",
       "INSERT INTO menu_entries(menu_id) SELECT 1 FROM " + numbers(65536 + 3 * 2000),
       "INSERT INTO menu_entries(menu_id) SELECT 1 FROM " + numbers(65536 + 3 * 2000 + 1),
       "menu_entries has 71537 rows, more than 71536 for 3 places"},
      {"the cuisines (262,144 whatever the places)",
       "INSERT INTO cuisines(id, name, name_en) SELECT 10 + i, 'c' || i, 'c' || i FROM " +
           numbers(262144 - 3),
       "INSERT INTO cuisines(id, name, name_en) SELECT 10 + i, 'c' || i, 'c' || i FROM " +
           numbers(262144 - 2),
       "cuisines has 262145 rows, more than 262144 for 3 places"},
      {"the extras (1,024 whatever the places)",
       "INSERT INTO extras(key, val) SELECT 'k' || i, 'v' FROM " + numbers(1024 - 3),
       "INSERT INTO extras(key, val) SELECT 'k' || i, 'v' FROM " + numbers(1024 - 2),
       "extras has 1025 rows, more than 1024 for 3 places"},
      {"the campaigns' pictures (16,384 whatever the places)",
       "INSERT INTO app_campaign_images(campaign_id, lang) SELECT 1, 'any' FROM " + numbers(16384),
       "INSERT INTO app_campaign_images(campaign_id, lang) SELECT 1, 'any' FROM " + numbers(16385),
       "app_campaign_images has 16385 rows, more than 16384 for 3 places"},
  };
  guide::GuideDescription small = test::smallGuide();
  small.offers = {{1, 100, "Mojito", "Mojito", "2x1", "2x1", 3.0, "2027-01-01", "2027-12-31"}};
  const std::string original = writeGuide(small);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(overOfCopy(original, c.within), std::nullopt);
    EXPECT_EQ(overOfCopy(original, c.over), c.refusal);
  }
}

// Every bound lies at least ten times above the largest real figure it guards.
TEST_F(GuideBoundsTest, EachBoundLiesTenTimesAboveTheLargestRealFigure) {
  for (const guide_bounds::TextBound& bound : guide_bounds::textBounds()) {
    SCOPED_TRACE(std::string(bound.table) + "." + bound.column);
    EXPECT_GE(bound.valueBytes, 10 * bound.realBytes);
    EXPECT_GE(bound.bytesPerRow, 10 * bound.realBytes);
  }
  for (const guide_bounds::RowBound& bound : guide_bounds::rowBounds()) {
    SCOPED_TRACE(bound.table);
    EXPECT_GE(bound.rowsPerPlace, 10 * bound.realPerPlace);
    EXPECT_GE(bound.baseRows, 10 * bound.realBase);
  }
}

// What a guide holds, scaled from a measured one: `places` places, `offersPerPlace` offers a
// place, every other table that holds rows a place as many a place as before, the texts of each
// column as long on average.
guide_bounds::Measure scaled(const guide_bounds::Measure& measured, int64_t places,
                             double offersPerPlace) {
  const std::set<std::string> perPlace = {"restaurants",
                                          "restaurants_cuisines",
                                          "restaurants_promoted",
                                          "restaurants_profiles",
                                          "gallery",
                                          "menu",
                                          "menu_entries",
                                          "restaurants_service_types",
                                          "restaurants_payment_types",
                                          "restaurants_place_options"};
  const auto rowsOf = [](const guide_bounds::Measure& measure, const std::string& table) {
    auto found = measure.rows.find(table);
    return found == measure.rows.end() ? int64_t{0} : found->second;
  };
  guide_bounds::Measure out = measured;
  for (auto& [table, rows] : out.rows) {
    if (table == "offers") {
      rows = static_cast<int64_t>(offersPerPlace * static_cast<double>(places));
    } else if (perPlace.contains(table)) {
      rows = rows * places / std::max<int64_t>(1, measured.places);
    }
  }
  out.places = places;
  for (auto& [name, column] : out.columns) {
    const std::string table = name.substr(0, name.find('.'));
    const int64_t before = rowsOf(measured, table);
    if (before > 0) column.total = column.total * rowsOf(out, table) / before;
  }
  return out;
}

// The sample's own places and offers scaled to 50,000 places with 2 or 3 offers each, and to
// 200,000 with 1.25 (the sample holds 0.4, of 31.5 bytes a name on average): the bounds of
// before refused them ("the texts of offers.name take 3152932 bytes, more than 2648576 for 50000
// places"), and a site serving one stopped every phone's updates.
TEST_F(GuideBoundsTest, TheSampleScaledToRealSizesIsWithinTheBounds) {
  const std::string path = writeGuide(
      guide::GuideDescription::fromJsonFile(test::sourceDir() + "/resources/sample-guide.json"));
  auto queue = platform::DatabaseQueue::open(path, platform::kOpenReadOnly);
  std::optional<guide_bounds::Measure> sample;
  queue->inDatabase([&](platform::Database& db) {
    ASSERT_TRUE(db.setKey(test::kTestGuideKey));
    sample = guide_bounds::measure(db);
  });
  queue->close();
  ASSERT_TRUE(sample);
  ASSERT_EQ(sample->places, 42);
  ASSERT_EQ(sample->rows.at("offers"), 17);
  for (const auto& [places, offers] : std::vector<std::pair<int64_t, double>>{
           {50'000, 2}, {50'000, 3}, {200'000, 1.25}, {200'000, 12}}) {
    SCOPED_TRACE(std::to_string(places) + " places, " + std::to_string(offers) + " offers each");
    EXPECT_EQ(guide_bounds::firstOver(scaled(*sample, places, offers)), std::nullopt);
  }
}

// A guide whose every place holds the largest real figures, of the longest real texts, at the
// sizes real guides reach and beyond.
TEST_F(GuideBoundsTest, AGuideOfTheLargestRealFiguresEverywhereIsWithinTheBounds) {
  for (int64_t places : {1, 3'000, 50'000, 200'000, 1'000'000}) {
    SCOPED_TRACE(std::to_string(places) + " places");
    guide_bounds::Measure largest;
    largest.places = places;
    largest.rows["restaurants"] = places;
    for (const guide_bounds::RowBound& bound : guide_bounds::rowBounds())
      largest.rows[bound.table] = bound.realPerPlace * places + bound.realBase;
    for (const guide_bounds::TextBound& bound : guide_bounds::textBounds()) {
      largest.columns[std::string(bound.table) + "." + bound.column] = {
          bound.realBytes, bound.realBytes * largest.rowsOf(bound.table)};
    }
    EXPECT_EQ(guide_bounds::firstOver(largest), std::nullopt);
  }
}

// The guides the project makes: the small one, the sample, a synthetic one of 3,000 places, and
// one whose first place's texts, municipality and cuisine are 100,000 characters long.
TEST_F(GuideBoundsTest, TheGuidesTheProjectMakesAreWithinTheBounds) {
  EXPECT_EQ(overOf(test::smallGuide()), std::nullopt);
  EXPECT_EQ(overOf(guide::GuideDescription::fromJsonFile(test::sourceDir() +
                                                         "/resources/sample-guide.json")),
            std::nullopt);
  EXPECT_EQ(overOf(guide::syntheticDescription({.places = 3000, .seed = 7})), std::nullopt);
  EXPECT_EQ(overOf(guide::syntheticDescription(
                {.places = 60, .seed = 2, .longTexts = guide::LongTexts{.characters = 100'000}})),
            std::nullopt);
  // Without the optional tables and columns.
  EXPECT_EQ(overOf(test::smallGuide(), "DROP TABLE offers; DROP TABLE restaurants_promoted"),
            std::nullopt);
}

// What the side index of a guide holds: its places' names and addresses.
TEST_F(GuideBoundsTest, TheMeasureCountsTheTextTheSideIndexHolds) {
  const std::string path = writeGuide(test::smallGuide());
  auto queue = platform::DatabaseQueue::open(path, platform::kOpenReadOnly);
  queue->inDatabase([&](platform::Database& db) {
    ASSERT_TRUE(db.setKey(test::kTestGuideKey));
    const std::optional<guide_bounds::Measure> measured = guide_bounds::measure(db);
    ASSERT_TRUE(measured);
    EXPECT_EQ(measured->places, 3);
    // "Casa Pepe", "La Bodeguita", "El Aljibe"; "Calle 100" and so on.
    EXPECT_EQ(measured->indexedTextBytes(), 9 + 12 + 9 + 3 * 9);
  });
}

}  // namespace
