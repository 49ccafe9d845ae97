// The side index through the program, as a person searches: the inner parts of ordinary names
// are found whatever costly names stand before them in the guide, and a side index in Caches that
// is not whole or not of the shape the app builds is built again, so that searches find what a
// clean container's find.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "guide/GuideBuilder.h"
#include "guide/GuideDescription.h"
#include "support/BuildPaths.h"
#include "support/ZarbutoProgram.h"

namespace {

using testing::HasSubstr;
using testing::Not;

const std::string kSearchCaf = "tap Places\ntap [search]\ntype caf\n";

class SideIndexTest : public test::ZarbutoProgramTest {
 protected:
  std::string indexPath() const { return home() + "/Library/Caches/fts.db"; }

  // Runs statements on the side index in Caches.
  void onIndex(const char* statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(indexPath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statements, nullptr, nullptr, &error), SQLITE_OK)
        << (error != nullptr ? error : "");
    sqlite3_free(error);
    sqlite3_close_v2(db);
  }

  // Both places of Havana whose names begin with "Caf" are listed.
  static void expectBothCafes(const test::ScriptedRun& run) {
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    ASSERT_EQ(run.steps.size(), 3u);
    EXPECT_THAT(run.step(2).screen, HasSubstr("row [0,0] \"Caf\u00e9 Obispo 52\""));
    EXPECT_THAT(run.step(2).screen, HasSubstr("row [0,1] \"Caf\u00e9 Tropical 24 Horas\""));
  }
};

// Every place identifier of the guide moved `by` on, with every row that names one.
void movePlaces(guide::GuideDescription& d, int64_t by) {
  for (guide::Restaurant& r : d.restaurants) r.id += by;
  for (auto* links : {&d.restaurants_cuisines, &d.restaurants_service_types,
                      &d.restaurants_payment_types, &d.restaurants_place_options}) {
    for (guide::Link& link : *links) link.restaurant_id += by;
  }
  for (guide::ProfilePicture& p : d.restaurants_profiles) p.restaurant_id += by;
  for (guide::GalleryPicture& p : d.gallery) p.restaurant_id += by;
  for (guide::Offer& o : d.offers) o.restaurant_id += by;
  for (guide::Promotion& p : d.restaurants_promoted) p.restaurant_id += by;
  for (guide::Menu& m : d.menu) m.restaurant_id += by;
}

// 3,000 places named by three words of 12 letters drawn apart, ahead of the sample's 42 places
// in the guide (identifiers 1 to 3,000, the sample's after them): the side index's budget went
// to them in the guide's order, and 41 of the 42 lost the inner parts of their names ("bispo"
// found nothing); now the costliest names lose theirs, and the sample's are found as in the
// sample alone.
TEST_F(SideIndexTest, CostlyNamesAheadOfOrdinaryOnesLeaveTheirPartsFound) {
  guide::GuideDescription d =
      guide::GuideDescription::fromJsonFile(test::sourceDir() + "/resources/sample-guide.json");
  constexpr int64_t kCostly = 3000;
  movePlaces(d, kCostly);
  uint64_t seed = 54;
  auto word = [&seed] {
    std::string out;
    for (int i = 0; i < 12; ++i) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      out += static_cast<char>('a' + (seed >> 33) % 26);
    }
    return out;
  };
  std::vector<guide::Restaurant> costly;
  for (int64_t id = 1; id <= kCostly; ++id) {
    guide::Restaurant r;
    r.id = id;
    r.county_id = 301;  // Matanzas
    r.name = word() + " " + word() + " " + word();
    r.search_name = guide::searchNameFor(*r.name);
    r.address = "Calle " + std::to_string(id % 97);
    costly.push_back(std::move(r));
  }
  d.restaurants.insert(d.restaurants.begin(), costly.begin(), costly.end());
  std::filesystem::create_directories(home() + "/Documents");
  std::string error;
  ASSERT_TRUE(guide::buildGuide(d, home() + "/Documents/zarbuto-20170301.db",
                                std::string(test::kTestGuideKey), &error))
      << error;

  const auto run = runScript(
      "tap Places\n"
      "tap [search]\n"
      "type bispo\n"
      "clear\n"
      "type ropical\n");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  ASSERT_EQ(run.steps.size(), 5u);
  EXPECT_THAT(run.step(2).screen, HasSubstr("row [0,0] \"Caf\u00e9 Obispo 52\""));
  EXPECT_THAT(run.step(4).screen, HasSubstr("row [0,0] \"Caf\u00e9 Tropical 24 Horas\""));
}

// The side index of a clean container's first launch, then changed in Caches between launches:
// each is built again at the next launch, and `type caf` lists both cafés (with a plain table
// in place of the search table it listed none, at every launch).
TEST_F(SideIndexTest, ASideIndexNotWholeOrOfAnotherShapeIsBuiltAgain) {
  copyInSampleGuide();
  expectBothCafes(runScript(kSearchCaf));
  const char* const changes[] = {
      // A plain table in place of the search table, the version row kept.
      "DROP TABLE fts; CREATE TABLE fts(terms TEXT);",
      // The version row kept, the rows gone.
      "DROP TABLE fts; CREATE VIRTUAL TABLE fts USING fts4(terms, tokenize=unicode61, "
      "prefix=\"1,2,3\", content=\"\");",
      // A view under the name of its version table.
      "DROP TABLE extras; CREATE VIEW extras AS SELECT 'version_date' AS key, '20170301' AS val;",
      // A trigger beside its tables.
      "CREATE TRIGGER t AFTER INSERT ON extras BEGIN DELETE FROM extras; END;",
  };
  for (const char* change : changes) {
    SCOPED_TRACE(change);
    onIndex(change);
    expectBothCafes(runScript(kSearchCaf));
    // The next launch keeps the index built again.
    const auto before = std::filesystem::last_write_time(indexPath());
    expectBothCafes(runScript(kSearchCaf));
    EXPECT_EQ(std::filesystem::last_write_time(indexPath()), before);
  }
}

}  // namespace
