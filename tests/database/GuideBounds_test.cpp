// What a guide may hold of what the app keeps for all its places: each bound reached and passed
// on the small guide, the guides the project makes within all of them.
#include "database/GuideBounds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
      {"the names together (5 places: 1 MiB and 64 bytes a place)",
       fivePlaces + "UPDATE restaurants SET name = " + letters(320) + " WHERE id = 202",
       fivePlaces + "UPDATE restaurants SET name = " + letters(321) + " WHERE id = 202",
       "the texts of restaurants.name take 1048897 bytes, more than 1048896 for 5 places"},
      {"a search name", "UPDATE restaurants SET search_name = " + letters(262144),
       "UPDATE restaurants SET search_name = " + letters(262145) + " WHERE id = 101",
       "restaurants.search_name holds a text of 262145 bytes, more than 262144"},
      {"an address", "UPDATE restaurants SET address = " + letters(262144) + " WHERE id = 101",
       "UPDATE restaurants SET address = 12345 || " + letters(262140) + " WHERE id = 101",
       "restaurants.address holds a text of 262145 bytes, more than 262144"},
      {"a phone", "UPDATE restaurants SET phone = " + letters(4096),
       "UPDATE restaurants SET phone = " + letters(4097) + " WHERE id = 102",
       "restaurants.phone holds a text of 4097 bytes, more than 4096"},
      {"an offer's last day",
       "INSERT INTO offers(restaurant_id, valid_to) VALUES (100, " + letters(64) + ")",
       "INSERT INTO offers(restaurant_id, valid_to) VALUES (100, " + letters(65) + ")",
       "offers.valid_to holds a text of 65 bytes, more than 64"},
      {"a cuisine's name", "UPDATE cuisines SET name_en = " + letters(262144) + " WHERE id = 1",
       "UPDATE cuisines SET name_en = " + letters(262145) + " WHERE id = 1",
       "cuisines.name_en holds a text of 262145 bytes, more than 262144"},
      {"the cuisines of the places (16 a place and 65,536)",
       "INSERT INTO restaurants_cuisines SELECT 100, i FROM " + numbers(65536 + 3 * 16 - 4),
       "INSERT INTO restaurants_cuisines SELECT 100, i FROM " + numbers(65536 + 3 * 16 - 3),
       "restaurants_cuisines has 65585 rows, more than 65584 for 3 places"},
      {"the promotions (one a place and 4,096)",
       "INSERT INTO restaurants_promoted(id, restaurant_id) SELECT i, 100 FROM " +
           numbers(4096 + 3),
       "INSERT INTO restaurants_promoted(id, restaurant_id) SELECT i, 100 FROM " +
           numbers(4096 + 4),
       "restaurants_promoted has 4100 rows, more than 4099 for 3 places"},
      {"the cuisines (262,144 whatever the places)",
       "INSERT INTO cuisines(id, name, name_en) SELECT 10 + i, 'c' || i, 'c' || i FROM " +
           numbers(262144 - 3),
       "INSERT INTO cuisines(id, name, name_en) SELECT 10 + i, 'c' || i, 'c' || i FROM " +
           numbers(262144 - 2),
       "cuisines has 262145 rows, more than 262144 for 3 places"},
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
