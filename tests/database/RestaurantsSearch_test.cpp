#include <gtest/gtest.h>

#include <filesystem>

#include "database/Restaurants.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSFileManager.h"
#include "support/GuideFixture.h"

namespace {

using test::GuideTest;
using test::place;
using IdSetOf = std::set<int64_t>;

class RestaurantsFilterTest : public GuideTest {
 protected:
  // Places in Plaza (10) and Vedado (11): 100 (price 2, cuisines 1 2), 101 (price 3, cuisine 3),
  // 103 (closed, price 2, cuisines 1 5), 104 (oof NULL, no price, no cuisine), 105 (oof 2,
  // price 4, cuisine 2); 102 lies in Varadero (20).
  guide::GuideDescription guideForFilters() {
    auto d = test::smallGuide();
    guide::Restaurant closed = place(103, 10, "Cerrado");
    closed.oof = 1;
    closed.price_rank_id = 2;
    guide::Restaurant unknown = place(104, 11, "Sin Estado");
    unknown.oof = std::nullopt;
    guide::Restaurant two = place(105, 11, "Dos");
    two.oof = 2;
    two.price_rank_id = 4;
    d.restaurants.insert(d.restaurants.end(), {closed, unknown, two});
    d.cuisines.push_back({5, "Mariscos", "Seafood"});
    d.restaurants_cuisines.insert(d.restaurants_cuisines.end(), {{103, 1}, {103, 5}, {105, 2}});
    return d;
  }
};

TEST_F(RestaurantsFilterTest, RestaurantIdsPassingTheFilters) {
  auto r = openGuide(guideForFilters());
  struct Case {
    const char* name;
    IdSetOf municipalities;
    IdSetOf prices;
    IdSetOf cuisines;
    bool hideClosed;
    IdSet result;
  };
  const Case cases[] = {
      {"no municipality selects nothing", {}, {}, {}, false, {}},
      {"municipalities", {10, 11}, {}, {}, false, {100, 101, 103, 104, 105}},
      {"other province", {20}, {}, {}, false, {102}},
      {"closed hidden; NULL and 2 are in service", {10, 11}, {}, {}, true, {100, 101, 104, 105}},
      {"prices leave out places without one", {10, 11}, {2, 4}, {}, false, {100, 103, 105}},
      {"any chosen cuisine", {10, 11}, {}, {5, 9}, false, {103}},
      {"cuisine 2", {10, 11}, {}, {2}, false, {100, 105}},
      {"all filters", {10, 11, 20}, {2, 3, 4}, {1, 3}, true, {100, 101, 102}},
      {"unknown municipality", {4242}, {}, {}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Filters filters;
    filters.municipalities = c.municipalities;
    filters.prices = c.prices;
    filters.cuisines = c.cuisines;
    EXPECT_EQ(r->restaurantIds(filters, c.hideClosed), c.result);
  }
}

class RestaurantsIndexTest : public GuideTest {
 protected:
  guide::GuideDescription guideForSearch() {
    auto d = test::smallGuide();
    d.restaurants[0].address = "Calle Peña 5";     // 100 Casa Pepe
    d.restaurants[1].address = "Obispo 206";       // 101 La Bodeguita
    d.restaurants[2].address = "Avenida Pedroso";  // 102 El Aljibe
    guide::Restaurant blank = place(103, 10, "   ");
    blank.address = "Solo Dirección";
    guide::Restaurant casa = place(104, 10, "Casa Española");
    casa.address = std::nullopt;
    guide::Restaurant quote = place(105, 10, "O'Reilly 304");
    quote.address = "Calle O'Reilly";
    d.restaurants.insert(d.restaurants.end(), {blank, casa, quote});
    return d;
  }
  std::string indexPath() const { return platform::cachesPath() + "/fts.db"; }
};

TEST_F(RestaurantsIndexTest, FullTextSearch) {
  auto r = openGuide(guideForSearch());
  struct Case {
    const char* text;
    IdSet result;
  };
  const Case cases[] = {
      {"pe", {100, 102}},  // "Pepe" holds "pe"; the address word "Pedroso" begins so
      {"epe", {100}},      // inside a name word
      {"eña", {}},         // inside an address word: only beginnings count
      {"peña", {100}},
      {"casa pe", {100}},    // every word must match
      {"CASA", {100, 104}},  // case and accents are folded
      {"càsa", {100, 104}},
      {"espanola", {104}},
      {"", {}},
      {" \n\t", {}},
      {"dirección", {103}},
      {"bodeguita obispo", {101}},
      {"x", {}},
      // Quotes, brackets, a leading "-" and operator words never turn a search into an error
      // or an exclusion.
      {"\"casa", {100, 104}},
      {"-casa", {100, 104}},
      {"casa -pepe", {100}},
      {"(casa) OR pepe", {}},
      {"casa OR", {}},
      {"o'reilly", {105}},
      {"\"*", {}},
      {"NEAR pepe", {}},
      {"pepe*", {100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(r->fullTextSearch(c.text), c.result);
  }
}

TEST_F(RestaurantsIndexTest, IndexIsReusedWhileTheVersionMatches) {
  auto r = openGuide(guideForSearch());
  // Mark the index so that a rebuild would show (a mark outside its tables: the index stays
  // whole).
  auto mark = [&] {
    int64_t marked = -1;
    auto index = platform::DatabaseQueue::open(indexPath(), platform::kOpenReadOnly);
    index->inDatabase([&](platform::Database& db) {
      auto rows = db.executeQuery("PRAGMA user_version");
      if (rows && rows->next()) marked = rows->longLongIntForColumn(0);
    });
    return marked;
  };
  EXPECT_EQ(r->fullTextSearch("pepe"), (IdSet{100}));
  {
    auto index = platform::DatabaseQueue::open(indexPath(), platform::kOpenReadWrite);
    index->inDatabase([](platform::Database& db) {
      ASSERT_TRUE(db.executeStatements("PRAGMA user_version = 7"));
    });
  }
  r->openSearchIndex(false);
  EXPECT_EQ(r->fullTextSearch("pepe"), (IdSet{100}));
  EXPECT_EQ(mark(), 7);
  auto again = openGuide();
  EXPECT_EQ(again->fullTextSearch("pepe"), (IdSet{100}));
  EXPECT_EQ(mark(), 7);
  r->openSearchIndex(true);
  EXPECT_EQ(r->fullTextSearch("pepe"), (IdSet{100}));
  EXPECT_EQ(mark(), 0);
}

TEST_F(RestaurantsIndexTest, IndexIsRebuiltForANewGuideVersion) {
  auto d = guideForSearch();
  writeGuide(d);
  auto r = openGuide();
  EXPECT_EQ(r->fullTextSearch("bodeguita"), (IdSet{101}));
  d.restaurants[1].name = "La Bodega";
  writeGuideDated(d, "20170302");
  r->reload();
  EXPECT_EQ(r->fullTextSearch("bodeguita"), IdSet{});
  EXPECT_EQ(r->fullTextSearch("bodega"), (IdSet{101}));
}

TEST_F(RestaurantsIndexTest, AMissingIndexFileIsBuiltAgain) {
  auto r = openGuide(guideForSearch());
  std::filesystem::remove(indexPath());
  auto again = openGuide();
  EXPECT_EQ(again->fullTextSearch("pepe"), (IdSet{100}));
}

// A failed build leaves no version row, so the next open builds the index again.
TEST_F(RestaurantsIndexTest, AFailedBuildIsDoneAgainAtTheNextOpen) {
  auto d = guideForSearch();
  auto broken = d;
  // The guide's places lack their addresses: the index cannot be built from them.
  broken.extraStatements = {
      "ALTER TABLE restaurants RENAME TO r0",
      "CREATE TABLE restaurants AS SELECT id, county_id, name, search_name FROM r0",
      "DROP TABLE r0",
  };
  writeGuide(broken);
  {
    platform::LogCapture capture;
    auto r = openGuide();
    EXPECT_TRUE(r->ready());
    EXPECT_EQ(
        capture.lines(),
        (std::vector<std::string>{"\"ERROR inserting into fts db: no such column: address\""}));
    EXPECT_EQ(r->fullTextSearch("pepe"), IdSet{});
  }
  writeGuide(d);  // the same version date, sound
  auto r = openGuide();
  EXPECT_EQ(r->fullTextSearch("pepe"), (IdSet{100}));
  EXPECT_EQ(r->fullTextSearch("bodeguita"), (IdSet{101}));
}

TEST_F(RestaurantsIndexTest, AnInterruptedBuildIsDoneAgain) {
  // What a build cut short leaves: the tables, some rows, no version row.
  writeGuide(guideForSearch());
  {
    auto index = platform::DatabaseQueue::open(indexPath(),
                                               platform::kOpenReadWrite | platform::kOpenCreate);
    index->inDatabase([](platform::Database& db) {
      ASSERT_TRUE(db.executeStatements(
          "CREATE TABLE extras(key TEXT, val TEXT); CREATE VIRTUAL TABLE fts USING "
          "fts4(terms, tokenize=unicode61, prefix=\"1,2,3\", content=\"\"); INSERT INTO "
          "fts(docid, terms) VALUES(100, 'Casa')"));
    });
  }
  auto r = openGuide();
  EXPECT_EQ(r->fullTextSearch("bodeguita"), (IdSet{101}));
}

// The index is built apart and put in place whole: an index file that another connection holds
// locked does not stop it.
TEST_F(RestaurantsIndexTest, AnIndexFileHeldLockedIsReplacedByOneBuiltApart) {
  writeGuide(guideForSearch());
  auto index =
      platform::DatabaseQueue::open(indexPath(), platform::kOpenReadWrite | platform::kOpenCreate);
  index->inDatabase(
      [](platform::Database& db) { ASSERT_TRUE(db.executeStatements("BEGIN EXCLUSIVE")); });
  platform::LogCapture capture;
  auto r = openGuide();
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_TRUE(r->ready());
  EXPECT_EQ(r->fullTextSearch("pepe"), (IdSet{100}));
  index->inDatabase([](platform::Database& db) { db.executeStatements("ROLLBACK"); });
}

TEST_F(RestaurantsIndexTest, AnIndexFileThatIsNoDatabaseIsMadeAgain) {
  writeGuide(guideForSearch());
  for (const std::string& content :
       {std::string("this is no database at all, just text"), std::string(4096, '\xff')}) {
    platform::NSFileManager::defaultManager().removeItem(indexPath());
    ASSERT_TRUE(platform::NSFileManager::defaultManager().createFile(indexPath(), content));
    platform::LogCapture capture;
    auto r = openGuide();
    // It is replaced by an index built apart: nothing failed.
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_TRUE(r->hasSearchIndex());
    // Search works at once, without the developer's rebuild.
    EXPECT_EQ(r->fullTextSearch("pepe"), (IdSet{100}));
    EXPECT_EQ(r->fullTextSearch("bodeguita"), (IdSet{101}));
  }
}

TEST_F(RestaurantsIndexTest, NoIndexWithoutAVersionDate) {
  auto d = guideForSearch();
  d.extras.push_back({"version_date", "nonsense"});  // the last row, read when opening
  auto r = openGuide(d);
  EXPECT_TRUE(r->ready());
  EXPECT_FALSE(r->databaseVersionDate());
  EXPECT_FALSE(r->hasSearchIndex());
  EXPECT_EQ(r->fullTextSearch("pepe"), IdSet{});
}

}  // namespace
