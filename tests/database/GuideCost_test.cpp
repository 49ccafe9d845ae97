// What a guide costs the app, judged before the app takes it: each way a guide may cost more
// than its rows (a join on no unique key, a read of one place that scans its table, a card's
// texts, the launch's texts), and the guides of real shape, all within.
#include "database/GuideCost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "database/GuideBounds.h"
#include "platform/services/Database.h"
#include "support/BuildPaths.h"
#include "support/CostlyPatches.h"
#include "support/GuideFixture.h"

namespace {

using Kind = guide_cost::Verdict::Kind;

class GuideCostTest : public test::GuideTest {
 protected:
  // The judgement of a copy of the guide at `original` changed by `statements`, measured as it
  // is then, or as `measure` says.
  guide_cost::Verdict judged(const std::string& original,
                             const std::vector<std::string>& statements = {},
                             const std::optional<guide_bounds::Measure>& measure = std::nullopt) {
    const std::string path = documentsFile("copy-" + std::to_string(++copies_) + ".db");
    std::filesystem::copy_file(original, path);
    auto queue = platform::DatabaseQueue::open(path, platform::kOpenReadWrite);
    guide_cost::Verdict verdict;
    queue->inDatabase([&](platform::Database& db) {
      EXPECT_TRUE(db.setKey(test::kTestGuideKey));
      for (const std::string& statement : statements)
        EXPECT_TRUE(db.executeStatements(statement)) << statement << db.lastErrorMessage();
      const std::optional<guide_bounds::Measure> measured =
          measure ? measure : guide_bounds::measure(db);
      EXPECT_TRUE(measured);
      if (measured) verdict = guide_cost::judge(db, *measured);
    });
    queue->close();
    std::filesystem::remove(path);
    return verdict;
  }

  std::string sample() {
    return writeGuide(
        guide::GuideDescription::fromJsonFile(test::sourceDir() + "/resources/sample-guide.json"),
        "sample.db");
  }

  int copies_ = 0;
};

// A patch of seven statements made app_campaigns again without its key, with 3,000 campaigns of
// one identifier and 3,000 pictures of it: Discover's join yielded 9,000,000 rows at every
// launch and every card (21.9 s and 544 MB; a card 25 to 50 s). The join is on no unique key.
TEST_F(GuideCostTest, AJoinOnNoUniqueKeyIsRefused) {
  const std::string guide = sample();
  const guide_cost::Verdict verdict = judged(guide, costly_patches::campaignsOfOneIdentifier());
  EXPECT_EQ(verdict.kind, Kind::over);
  EXPECT_EQ(verdict.reason,
            "app_campaigns.id is no unique key (Discover's campaigns join their pictures on it)");
  // An index that is not unique, or unique on more than the identifier, or partial, or of a text
  // type, is no unique key either; a unique index of the identifier alone is.
  const std::string remade =
      "CREATE TABLE c AS SELECT * FROM app_campaigns; DROP TABLE app_campaigns; CREATE TABLE "
      "app_campaigns(id INTEGER, action TEXT, action_value TEXT, action_value_en TEXT, position "
      "INTEGER, valid_to TEXT); INSERT INTO app_campaigns SELECT * FROM c; DROP TABLE c; ";
  const struct {
    std::string index;
    bool unique;
  } cases[] = {
      {"CREATE INDEX k ON app_campaigns(id)", false},
      {"CREATE UNIQUE INDEX k ON app_campaigns(id, position)", false},
      {"CREATE UNIQUE INDEX k ON app_campaigns(id) WHERE id > 0", false},
      {"CREATE UNIQUE INDEX k ON app_campaigns(id)", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(judged(guide, {remade + c.index}).within(), c.unique);
  }
  EXPECT_FALSE(judged(guide, {"CREATE TABLE c AS SELECT * FROM app_campaigns; DROP TABLE "
                              "app_campaigns; CREATE TABLE app_campaigns(id TEXT UNIQUE, action, "
                              "action_value, action_value_en, position, valid_to); INSERT INTO "
                              "app_campaigns SELECT * FROM c"})
                   .within());
  EXPECT_EQ(judged(guide, {"CREATE TABLE p AS SELECT * FROM restaurants; DROP TABLE restaurants; "
                           "CREATE TABLE restaurants AS SELECT * FROM p"})
                .reason,
            "restaurants.id is no unique key (a card reads a place by it, and the offers join "
            "their places on it)");
}

// A read of one place that finds its rows by scanning the whole table (its place column has no
// index) costs every card the whole table: within the base on a small table, refused past it.
TEST_F(GuideCostTest, AReadOfOnePlaceThatScansALargeTableIsRefused) {
  const std::string guide = sample();
  const std::string noIndex = "DROP INDEX restaurants_cuisines_restaurant";
  EXPECT_TRUE(judged(guide, {noIndex}).within());
  // 60,000 links of other places: 42 places may hold 65,536 and more.
  const std::string links =
      "INSERT INTO restaurants_cuisines SELECT 100000 + a.id * 10000 + b.id * 100 + c.id, 1 FROM "
      "restaurants a, restaurants b, restaurants c LIMIT 60000";
  EXPECT_TRUE(judged(guide, {links}).within());
  const guide_cost::Verdict scanned = judged(guide, {links, noIndex});
  EXPECT_EQ(scanned.kind, Kind::over);
  EXPECT_EQ(scanned.reason.rfind("a card's cuisines take more than ", 0), 0u) << scanned.reason;
}

// One campaign whose value is a text of 256 KiB (within a value's bound), with 300 pictures:
// each picture is a row of the campaigns' join carrying the value, 75 MB at every card.
TEST_F(GuideCostTest, ACardsTextsBeyondTheirBoundAreRefused) {
  const std::string guide = sample();
  const std::string value = "(SELECT replace(hex(zeroblob(131072)), '0', 'v'))";
  const std::string campaign = "UPDATE app_campaigns SET action_value = " + value +
                               ", action_value_en = " + value + " WHERE id = 1";
  const auto pictures = [](int count) {
    return "INSERT INTO app_campaign_images(campaign_id, lang) SELECT 1, 'any' FROM restaurants "
           "a, restaurants b LIMIT " +
           std::to_string(count);
  };
  EXPECT_TRUE(judged(guide, {campaign, pictures(200)}).within());
  const guide_cost::Verdict verdict = judged(guide, {campaign, pictures(300)});
  EXPECT_EQ(verdict.kind, Kind::over);
  EXPECT_EQ(verdict.reason.rfind("a card's texts take ", 0), 0u) << verdict.reason;
}

// The texts the app keeps from its launch on, beyond twice the longest real ones for as many
// rows and 64 MiB.
TEST_F(GuideCostTest, TheLaunchsTextsBeyondTwiceTheRealOnesAreRefused) {
  const std::string guide = sample();
  std::optional<guide_bounds::Measure> measured;
  auto queue = platform::DatabaseQueue::open(guide, platform::kOpenReadOnly);
  queue->inDatabase([&](platform::Database& db) {
    ASSERT_TRUE(db.setKey(test::kTestGuideKey));
    measured = guide_bounds::measure(db);
  });
  queue->close();
  ASSERT_TRUE(measured);
  // 42 places, whose names may take 2 × 128 bytes each: the rest of the budget is the base.
  guide_bounds::Measure longNames = *measured;
  int64_t others = 0;
  int64_t real = 0;
  for (const guide_bounds::TextBound& bound : guide_bounds::textBounds()) {
    if (!bound.atLaunch) continue;
    const std::string name = std::string(bound.table) + "." + bound.column;
    if (auto found = measured->columns.find(name); found != measured->columns.end()) {
      real += bound.realBytes * measured->rowsOf(bound.table);
      if (name != "restaurants.name") others += found->second.total;
    }
  }
  const int64_t most = 2 * real + guide_cost::kLaunchBaseBytes;
  longNames.columns["restaurants.name"].total = most - others;
  EXPECT_TRUE(judged(guide, {}, longNames).within());
  longNames.columns["restaurants.name"].total = most - others + 1;
  const guide_cost::Verdict verdict = judged(guide, {}, longNames);
  EXPECT_EQ(verdict.kind, Kind::over);
  EXPECT_EQ(
      verdict.reason.rfind("the texts kept from the launch on take " + std::to_string(most + 1) +
                               " bytes, more than " + std::to_string(most),
                           0),
      0u)
      << verdict.reason;
}

// The guides the project makes cost what their rows cost: the small one, the sample, and
// synthetic ones with long texts.
TEST_F(GuideCostTest, TheGuidesTheProjectMakesAreWithin) {
  for (const auto& [name, description] :
       std::vector<std::pair<std::string, guide::GuideDescription>>{
           {"small", test::smallGuide()},
           {"sample", guide::GuideDescription::fromJsonFile(test::sourceDir() +
                                                            "/resources/sample-guide.json")},
           {"synthetic", guide::syntheticDescription({.places = 2000, .seed = 7})},
           {"long texts", guide::syntheticDescription({.places = 60,
                          .seed = 2,
                          .longTexts = guide::LongTexts{.characters = 100'000}})}}) {
    SCOPED_TRACE(name);
    const guide_cost::Verdict verdict = judged(writeGuide(description, name + ".db"));
    EXPECT_TRUE(verdict.within()) << verdict.reason;
    EXPECT_GT(verdict.steps, 0);
  }
}

}  // namespace
