/*
 * Exercises the guide tool, which writes encrypted SQLite guide files from synthetic or JSON
 * descriptions, numbered patch files, password-protected zip archives of patches, and the test
 * pictures stored in them. withGuide opens a result read-only, applies the key and checks that a
 * known table reads before running the checks. Synthetic descriptions are compared across seeds
 * and options to show which rows an option changes. Each test writes into its own temporary folder
 * from the fixture. Default keys and passwords come from deployment settings that tests override.
 */
#include "guide/GuideBuilder.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "database/GuideSchema.h"
#include "guide/Picture.h"
#include "platform/foundation/Deployment.h"
#include "platform/services/Database.h"
#include "platform/services/ZipArchive.h"
#include "platform/uikit/ImageDecoding.h"
#include "support/TempDir.h"

namespace guide {
namespace {

using platform::Database;
using platform::DatabaseQueue;

// Key used both to build guides and to read them back through withGuide.
constexpr const char* kTestKey = "Gu1de-k3y!";

// Every table a guide holds, with the columns the app reads (a patch may not take them away).
const guide_schema::Schema& kSchema = guide_schema::readSchema();

// Opens a guide read-only with a key and runs the block; false when the key does not read.
bool withGuide(const std::string& path, const std::string& key,
               const std::function<void(Database&)>& block) {
  // A file that cannot be opened gives a null queue and so reports unreadable.
  auto queue = DatabaseQueue::open(path, platform::kOpenReadOnly);
  if (!queue) return false;
  bool readable = false;
  queue->inDatabase([&](Database& db) {
    if (!key.empty()) db.executeStatements("PRAGMA KEY='" + key + "'");
    // With a wrong key the probe either fails or yields no row, so readable stays false and the
    // block never runs.
    auto probe = db.executeQuery("SELECT id FROM price_ranks LIMIT 1");
    readable = probe && probe->next();
    // Closes the probe statement before the block runs its own queries.
    if (probe) probe->close();
    if (readable) block(db);
  });
  return readable;
}

int64_t count(Database& db, const std::string& sql) {
  auto rows = db.executeQuery(sql);
  // Returns the first column of the first row, or -1 when the query fails or returns nothing, so
  // an error never looks like a zero count.
  return rows && rows->next() ? rows->longLongIntForColumn(0) : -1;
}

bool decodes(const std::vector<uint8_t>& bytes) {
  return platform::decodeImage(bytes).has_value();
}

// TempDir gives each test its own folder; file(name) is a path inside it.
class GuideBuilderTest : public testing::Test {
 protected:
  test::TempDir dir_;
};

TEST_F(GuideBuilderTest, SyntheticGuideOpensWithTheKeyAndFillsEveryTable) {
  // guideFileName only names the file; the assertions below read the stored version back from the
  // extras table.
  const std::string out = dir_.file(guideFileName("20170301"));
  std::string error;
  ASSERT_TRUE(
      buildSyntheticGuide({.places = 60, .seed = 7, .pictureBytes = 900}, out, kTestKey, &error))
      << error;
  // A successful build leaves no ".part" file beside the output.
  EXPECT_FALSE(std::filesystem::exists(out + ".part"));
  const bool readable = withGuide(out, kTestKey, [](Database& db) {
    // Every table and column the schema lists must exist and hold at least one row.
    for (const auto& [table, columns] : kSchema) {
      SCOPED_TRACE(table);
      EXPECT_TRUE(db.tableExists(table));
      for (const auto& column : columns) EXPECT_TRUE(db.columnExists(column, table)) << column;
      EXPECT_GT(count(db, "SELECT count(*) FROM " + table), 0);
    }
    EXPECT_EQ(count(db, "SELECT count(*) FROM restaurants"), 60);
    EXPECT_EQ(count(db, "SELECT count(*) FROM states WHERE id IN (1, 19)"), 2);
    auto version = db.executeQuery("SELECT val FROM extras WHERE key = 'version_date'");
    ASSERT_TRUE(version && version->next());
    EXPECT_EQ(version->stringForColumn(0), "20170301");
    // has_menu and has_gallery agree with the rows.
    EXPECT_EQ(count(db,
                    "SELECT count(*) FROM restaurants r WHERE has_menu != "
                    "(SELECT count(*) > 0 FROM menu m WHERE m.restaurant_id = r.id)"),
              0);
    // count(*) > 0 yields 0 or 1, so any place whose flag disagrees with its rows is counted.
    EXPECT_EQ(count(db,
                    "SELECT count(*) FROM restaurants r WHERE has_gallery != "
                    "(SELECT count(*) > 0 FROM gallery g WHERE g.restaurant_id = r.id)"),
              0);
    // Pictures are real and of the chosen size.
    auto pictures = db.executeQuery("SELECT data FROM gallery");
    ASSERT_TRUE(pictures);
    while (pictures->next()) {
      const auto bytes = pictures->dataForColumn("data");
      // Every gallery blob is exactly pictureBytes long and still decodes, so padding keeps a
      // picture valid.
      EXPECT_EQ(bytes.size(), 900u);
      EXPECT_TRUE(decodes(bytes));
    }
  });
  EXPECT_TRUE(readable);
  // A wrong key and no key must both fail the probe.
  EXPECT_FALSE(withGuide(out, "Wr0ng-key!", [](Database&) {}));
  EXPECT_FALSE(withGuide(out, "", [](Database&) {}));
}

TEST_F(GuideBuilderTest, EveryRestaurantLookUpHasAnIndexAndIdsAreRowids) {
  const std::string out = dir_.file("g.db");
  ASSERT_TRUE(buildSyntheticGuide({.places = 5}, out, kTestKey));
  withGuide(out, kTestKey, [](Database& db) {
    for (const char* table : {"restaurants_cuisines", "restaurants_profiles", "gallery", "offers",
                              "restaurants_promoted", "menu", "restaurants_service_types",
                              "restaurants_payment_types", "restaurants_place_options"}) {
      SCOPED_TRACE(table);
      // The plan's detail must name an index for a lookup by restaurant_id in each linking table.
      auto plan = db.executeQuery(
          std::string("EXPLAIN QUERY PLAN SELECT * FROM ") + table + " WHERE restaurant_id = ?",
          {int64_t{1}});
      ASSERT_TRUE(plan && plan->next());
      EXPECT_NE(plan->stringForColumn("detail")->find("USING INDEX"), std::string::npos);
    }
    auto plan = db.executeQuery("EXPLAIN QUERY PLAN SELECT name FROM restaurants WHERE id = ?",
                                {int64_t{1}});
    ASSERT_TRUE(plan && plan->next());
    // A lookup by id on restaurants must use the INTEGER PRIMARY KEY, which shows id is the rowid.
    EXPECT_NE(plan->stringForColumn("detail")->find("INTEGER PRIMARY KEY"), std::string::npos);
  });
}

TEST_F(GuideBuilderTest, SameOptionsGiveTheSameRows) {
  // Same places and seed must give the same names and coordinates; another seed must change at
  // least one name.
  const auto a = syntheticDescription({.places = 30, .seed = 3});
  const auto b = syntheticDescription({.places = 30, .seed = 3});
  const auto c = syntheticDescription({.places = 30, .seed = 4});
  ASSERT_EQ(a.restaurants.size(), 30u);
  for (size_t i = 0; i < a.restaurants.size(); ++i) {
    EXPECT_EQ(a.restaurants[i].name, b.restaurants[i].name);
    EXPECT_EQ(a.restaurants[i].latitud, b.restaurants[i].latitud);
  }
  EXPECT_EQ(a.gallery.size(), b.gallery.size());
  bool differs = false;
  for (size_t i = 0; i < a.restaurants.size(); ++i)
    differs |= a.restaurants[i].name != c.restaurants[i].name;
  EXPECT_TRUE(differs);
  // Spanish-looking names: accents, several words, some digits.
  bool accent = false, digit = false;
  for (const auto& r : a.restaurants) {
    // 0xC3 is the UTF-8 lead byte of Latin letters such as á or ñ, so finding it shows accented
    // names.
    accent |= r.name->find_first_of("\xC3") != std::string::npos;
    digit |= r.name->find_first_of("0123456789") != std::string::npos;
    EXPECT_NE(r.name->find(' '), std::string::npos);
    // search_name is always derived from the name with searchNameFor.
    EXPECT_EQ(r.search_name, searchNameFor(*r.name));
  }
  EXPECT_TRUE(accent);
  EXPECT_TRUE(digit);
}

TEST_F(GuideBuilderTest, CountedOffersAndPromotionsPerProvince) {
  const auto drawn = syntheticDescription({.places = 90, .seed = 3});
  const auto counted = syntheticDescription(
      {.places = 90, .seed = 3, .offersPerProvince = 25, .promotionsPerProvince = 12});
  const auto provinceOf = [&](int64_t place) {
    // Places are numbered from 1 in order, so id - 1 indexes restaurants; county_id / 100 gives
    // the province.
    return counted.restaurants.at(static_cast<size_t>(place - 1)).county_id / 100;
  };
  // Each province holds exactly the counts, spread evenly over its 8 to 12 places.
  std::map<int64_t, int> offers, promotions, ended;
  std::map<int64_t, std::map<int64_t, int>> offersOfPlace;  // by province
  // Every place is entered with zero first so a place without offers still counts toward fewest.
  for (const auto& r : counted.restaurants) offersOfPlace[r.county_id / 100][r.id] = 0;
  for (const auto& o : counted.offers) {
    ++offers[provinceOf(o.restaurant_id)];
    ++offersOfPlace[provinceOf(o.restaurant_id)][o.restaurant_id];
    // Offers ending on this date are the ones that have ended: 5 of each province's 25.
    if (o.valid_to == "2017-02-01") ++ended[provinceOf(o.restaurant_id)];
  }
  for (const auto& p : counted.restaurants_promoted) ++promotions[provinceOf(p.restaurant_id)];
  // 90 places make 9 provinces, each with 8 to 12 places.
  ASSERT_EQ(offersOfPlace.size(), 9u);
  for (const auto& [province, places] : offersOfPlace) {
    EXPECT_EQ(offers[province], 25) << province;
    EXPECT_EQ(promotions[province], 12) << province;
    EXPECT_EQ(ended[province], 5) << province;  // one in five has ended
    // Starts fewest at 25, the most any place could hold, and most at 0.
    int fewest = 25, most = 0;
    for (const auto& [place, n] : places) {
      fewest = std::min(fewest, n);
      most = std::max(most, n);
    }
    EXPECT_GE(fewest, 2) << province;
    // Even spread: 25 offers over 12 places gives 2 or 3 each, and over 8 places 3 or 4.
    EXPECT_LE(most - fewest, 1) << province;
  }
  // The places and their other rows are those of the drawn guide.
  ASSERT_EQ(counted.restaurants.size(), drawn.restaurants.size());
  for (size_t i = 0; i < drawn.restaurants.size(); ++i) {
    EXPECT_EQ(counted.restaurants[i].name, drawn.restaurants[i].name);
    EXPECT_EQ(counted.restaurants[i].latitud, drawn.restaurants[i].latitud);
  }
  EXPECT_EQ(counted.gallery.size(), drawn.gallery.size());
  EXPECT_EQ(counted.menu_entries.size(), drawn.menu_entries.size());
  EXPECT_EQ(counted.app_campaign_images.size(), drawn.app_campaign_images.size());
}

// Unicode scalar values of a UTF-8 text.
size_t scalarCount(const std::string& text) {
  // Counts bytes that are not UTF-8 continuation bytes (10xxxxxx), e.g. "Peñón" is 7 bytes but 5
  // scalars.
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

TEST_F(GuideBuilderTest, LongTextsLengthenTheFirstPlaceOnly) {
  // Without spaces "Peñón 1" repeats as "Peñón1" and is cut at 9 scalars; with spaces copies are
  // joined by a blank, 7 + 1 + 4 = 12.
  EXPECT_EQ(lengthened("Peñón 1", {.characters = 9, .spaces = false}), "Peñón1Peñ");
  EXPECT_EQ(lengthened("Peñón 1", {.characters = 12, .spaces = true}), "Peñón 1 Peñó");
  EXPECT_EQ(lengthened("", {.characters = 5}), "");
  // With drawnWordLetters the text is made of drawn lowercase words of that length separated by
  // blanks; two words differ, and the same call repeats exactly.
  const std::string drawn =
      lengthened("Peñón", {.characters = 1000, .spaces = true, .drawnWordLetters = 20});
  EXPECT_EQ(drawn.size(), 1000u);
  EXPECT_EQ(drawn.find_first_not_of("abcdefghijklmnopqrstuvwxyz "), std::string::npos);
  EXPECT_EQ(drawn.substr(20, 1), " ");
  EXPECT_NE(drawn.substr(0, 20), drawn.substr(21, 20));
  EXPECT_EQ(drawn,
            lengthened("Peñón", {.characters = 1000, .spaces = true, .drawnWordLetters = 20}));

  // Only the first place's name, address and descriptions, its county's name and the name_en of
  // the first linked cuisine reach the requested length.
  const auto ordinary = syntheticDescription({.places = 40, .seed = 3});
  for (const bool spaces : {false, true}) {
    SCOPED_TRACE(spaces);
    const auto d = syntheticDescription(
        {.places = 40, .seed = 3, .longTexts = LongTexts{.characters = 100'000, .spaces = spaces}});
    const Restaurant& first = d.restaurants.front();
    // Same options as the description above, so the first name must equal lengthening the ordinary
    // name.
    const LongTexts longTexts{100'000, spaces};
    EXPECT_EQ(first.name, lengthened(*ordinary.restaurants.front().name, longTexts));
    EXPECT_EQ(first.search_name, searchNameFor(*first.name));
    for (const Text* text :
         {&first.name, &first.address, &first.description, &first.description_en}) {
      ASSERT_TRUE(text->has_value());
      EXPECT_EQ(scalarCount(**text), 100'000u);
      EXPECT_EQ((*text)->find(' ') != std::string::npos, spaces);
    }
    const auto county = std::find_if(d.counties.begin(), d.counties.end(),
                                     [&](const County& c) { return c.id == first.county_id; });
    ASSERT_NE(county, d.counties.end());
    EXPECT_EQ(scalarCount(*county->name), 100'000u);
    const int64_t cuisine = d.restaurants_cuisines.front().other_id;
    // Cuisine ids start at 1, so id - 1 indexes cuisines.
    EXPECT_EQ(scalarCount(*d.cuisines.at(static_cast<size_t>(cuisine - 1)).name_en), 100'000u);
    // Everything else is the ordinary guide's.
    for (size_t i = 1; i < d.restaurants.size(); ++i) {
      EXPECT_EQ(d.restaurants[i].name, ordinary.restaurants[i].name);
      EXPECT_EQ(d.restaurants[i].address, ordinary.restaurants[i].address);
    }
    size_t lengthenedCounties = 0, lengthenedCuisines = 0;
    for (size_t i = 0; i < d.counties.size(); ++i)
      lengthenedCounties += d.counties[i].name != ordinary.counties[i].name;
    for (size_t i = 0; i < d.cuisines.size(); ++i)
      lengthenedCuisines += d.cuisines[i].name != ordinary.cuisines[i].name;
    // Exactly one county and one cuisine differ from the ordinary guide.
    EXPECT_EQ(lengthenedCounties, 1u);
    EXPECT_EQ(lengthenedCuisines, 1u);
    EXPECT_EQ(d.offers.size(), ordinary.offers.size());
    EXPECT_EQ(d.gallery.size(), ordinary.gallery.size());
  }
}

TEST_F(GuideBuilderTest, LongCuisinesLengthenTheNameOfEveryCuisineOnly) {
  const auto ordinary = syntheticDescription({.places = 40, .seed = 3});
  // longCuisines lengthens name and name_en of every cuisine, leaving places, counties and price
  // ranks as they were.
  const LongTexts longCuisines{.characters = 50'000, .spaces = true};
  const auto d = syntheticDescription({.places = 40, .seed = 3, .longCuisines = longCuisines});
  ASSERT_EQ(d.cuisines.size(), ordinary.cuisines.size());
  for (size_t i = 0; i < d.cuisines.size(); ++i) {
    EXPECT_EQ(d.cuisines[i].name, lengthened(*ordinary.cuisines[i].name, longCuisines));
    EXPECT_EQ(d.cuisines[i].name_en, lengthened(*ordinary.cuisines[i].name_en, longCuisines));
    EXPECT_EQ(scalarCount(*d.cuisines[i].name), 50'000u);
  }
  // Every place keeps its cuisines (so has names that long); the rest is the ordinary guide's.
  EXPECT_EQ(d.restaurants_cuisines.size(), ordinary.restaurants_cuisines.size());
  for (size_t i = 0; i < d.restaurants.size(); ++i)
    EXPECT_EQ(d.restaurants[i].name, ordinary.restaurants[i].name);
  EXPECT_EQ(d.counties.front().name, ordinary.counties.front().name);
  EXPECT_EQ(d.price_ranks.front().name, ordinary.price_ranks.front().name);
}

TEST_F(GuideBuilderTest, SearchNameFoldsCaseAndAccents) {
  // Lowercases and strips accents while keeping digits and blanks: "Doña Ángela 23" gives "dona
  // angela 23".
  EXPECT_EQ(searchNameFor("Doña Ángela 23"), "dona angela 23");
  EXPECT_EQ(searchNameFor("CAFÉ Güines Ñ"), "cafe guines n");
  EXPECT_EQ(searchNameFor(""), "");
}

TEST_F(GuideBuilderTest, DescriptionVariantsShapeTheFile) {
  GuideDescription d;
  // A duplicate extras key with no value is stored as a second row whose val is NULL.
  d.extras = {{"version_date", "20170301"}, {"version_date", std::nullopt}};
  d.price_ranks = {{1, "Barato", std::nullopt}};
  d.states = {{1, "Uno"}};
  d.counties = {{10, 1, "Diez"}};
  d.restaurants = {{.id = 5, .county_id = 10, .name = "A"},
                   {.id = 7, .county_id = 10, .name = "B"}};
  // Split runs, on purpose.
  d.restaurants_cuisines = {{5, 1}, {5, 2}, {7, 3}, {5, 4}};
  // These switches leave out the offers and promotions tables and the profile_url column.
  d.hasOffersTable = false;
  d.hasPromotionsTable = false;
  d.hasProfileUrlColumn = false;
  // The UPDATE only finds place 7 if extra statements run after the rows are inserted; the NULL
  // count below shows they do.
  d.extraStatements = {"UPDATE restaurants SET oof = NULL WHERE id = 7"};
  const std::string out = dir_.file("variant.db");
  std::string error;
  ASSERT_TRUE(buildGuide(d, out, kTestKey, &error)) << error;
  ASSERT_TRUE(withGuide(out, kTestKey, [](Database& db) {
    EXPECT_FALSE(db.tableExists("offers"));
    EXPECT_FALSE(db.tableExists("restaurants_promoted"));
    EXPECT_FALSE(db.columnExists("profile_url", "restaurants"));
    EXPECT_EQ(count(db, "SELECT count(*) FROM extras WHERE key = 'version_date' AND val IS NULL"),
              1);
    auto rows = db.executeQuery("SELECT restaurant_id, cuisine_id FROM restaurants_cuisines");
    std::string order;
    while (rows->next())
      order += std::to_string(rows->longLongIntForColumn(0)) + ":" +
               std::to_string(rows->longLongIntForColumn(1)) + " ";
    // Rows are written in the given order, not grouped by restaurant.
    EXPECT_EQ(order, "5:1 5:2 7:3 5:4 ");
    EXPECT_EQ(count(db, "SELECT count(*) FROM restaurants WHERE oof IS NULL"), 1);
    // Place 5 has no menu or gallery rows, so both flags are 0.
    EXPECT_EQ(count(db, "SELECT has_menu + has_gallery FROM restaurants WHERE id = 5"), 0);
    EXPECT_EQ(count(db, "SELECT count(*) FROM price_ranks WHERE name_en IS NULL"), 1);
  }));
}

// A build that fails keeps the earlier file and leaves nothing beside it (no temporary file, no
// journal). Files under the names an earlier version of the tool gave its temporary files stay:
// nothing tells them from a publisher's.
TEST_F(GuideBuilderTest, AFailedBuildLeavesNothingAndKeepsAnEarlierFile) {
  const std::string out = dir_.file("guide.db");
  // A name shaped like an earlier temporary file, together with its journal.
  const std::string killed = out + ".tmp-999999999-7";
  std::ofstream(killed) << "half a guide";
  std::ofstream(killed + "-journal") << "its journal";
  ASSERT_TRUE(buildSyntheticGuide({.places = 3}, out, kTestKey));
  auto folder = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      const std::string name = entry.path().filename().string();
      // Entries starting with the planted name are ignored, so only what the builder leaves is
      // listed.
      if (!name.starts_with(killed.substr(dir_.path().size() + 1))) names.push_back(name);
    }
    return names;
  };
  EXPECT_EQ(folder(), std::vector<std::string>{"guide.db"});
  EXPECT_EQ(test::fileContents(killed), "half a guide");
  EXPECT_EQ(test::fileContents(killed + "-journal"), "its journal");
  const auto size = std::filesystem::file_size(out);
  GuideDescription broken = syntheticDescription({.places = 3});
  broken.extraStatements = {"INSERT INTO nowhere VALUES(1)"};
  std::string error;
  // The failing statement aborts the build and its SQLite message reaches error; the earlier file
  // keeps its size and no temporary file remains.
  EXPECT_FALSE(buildGuide(broken, out, kTestKey, &error));
  EXPECT_NE(error.find("no such table: nowhere"), std::string::npos) << error;
  EXPECT_EQ(folder(), std::vector<std::string>{"guide.db"});
  EXPECT_EQ(std::filesystem::file_size(out), size);
  EXPECT_FALSE(buildGuide(broken, out, std::string("it's"), &error));
  // A key with a single quote is rejected before anything is written, with this exact message.
  EXPECT_EQ(error, "the guide key must not contain a single quote");
}

TEST_F(GuideBuilderTest, TheDefaultKeyIsTheDeploymentSetting) {
  platform::overrideDeploymentSettingForTests("GuideKey", "D3ploy-K!y");
  const std::string out = dir_.file("guide.db");
  // Without a key argument the build uses the GuideKey deployment setting.
  ASSERT_TRUE(buildSyntheticGuide({.places = 2}, out));
  EXPECT_TRUE(withGuide(out, "D3ploy-K!y", [](Database&) {}));
}

TEST_F(GuideBuilderTest, AnEmptyKeyGivesAPlainFile) {
  const std::string out = dir_.file("plain.db");
  ASSERT_TRUE(buildSyntheticGuide({.places = 2}, out, std::string()));
  std::ifstream in(out, std::ios::binary);
  std::string header(15, '\0');
  in.read(header.data(), 15);
  // With an empty key the file starts with SQLite's plain header, so it is not encrypted.
  EXPECT_EQ(header, "SQLite format 3");
}

TEST_F(GuideBuilderTest, PatchFileHoldsNumberedStatementsAndNulls) {
  const std::string out = dir_.file(patchFileName("20170301", "20170315"));
  EXPECT_EQ(std::filesystem::path(out).filename(), "update-20170301-20170315.db");
  // Rows are inserted out of order; reading them back ordered by number, a missing patch becomes
  // NULL and one row may hold several statements.
  ASSERT_TRUE(buildPatch(
      std::vector<PatchRow>{{2, "UPDATE extras SET val='20170315' WHERE key='version_date'"},
                            {1, std::nullopt},
                            {3, "DELETE FROM offers; DELETE FROM menu"}},
      out));
  auto queue = DatabaseQueue::open(out, platform::kOpenReadOnly);
  ASSERT_NE(queue, nullptr);
  queue->inDatabase([](Database& db) {
    auto rows = db.executeQuery("SELECT number, patch FROM updates ORDER BY number");
    ASSERT_TRUE(rows);
    std::vector<std::string> seen;
    while (rows->next()) {
      seen.push_back(std::to_string(rows->longLongIntForColumn("number")) + "=" +
                     rows->stringForColumn("patch").value_or("NULL"));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "1=NULL", "2=UPDATE extras SET val='20170315' WHERE key='version_date'",
                        "3=DELETE FROM offers; DELETE FROM menu"}));
  });
}

TEST_F(GuideBuilderTest, PatchArchiveUnpacksWithThePasswordOnly) {
  const std::string patch = dir_.file(patchFileName("20170301", "20170315"));
  // The patch is built from bare statements here, so they are numbered by the builder.
  ASSERT_TRUE(buildPatch(std::vector<std::string>{"SELECT 1"}, patch));
  const std::string archive = dir_.file(patchArchiveName("20170301", "20170315"));
  EXPECT_EQ(std::filesystem::path(archive).filename(), "update-20170301-20170315.zip");
  ASSERT_TRUE(buildPatchArchive(patch, archive, std::string("arch1ve-Pass")));
  const auto entries = platform::ZipArchive::entries(archive);
  ASSERT_TRUE(entries && entries->size() == 1);
  EXPECT_EQ(entries->front().name, "update-20170301-20170315.db");
  // The archive holds one encrypted entry named like the patch file; a wrong password fails to
  // unpack.
  EXPECT_TRUE(entries->front().encrypted);
  const std::string out = dir_.file("out");
  EXPECT_FALSE(platform::ZipArchive::unzipFile(archive, out, true, std::string("wrong")));
  ASSERT_TRUE(platform::ZipArchive::unzipFile(archive, out, true, std::string("arch1ve-Pass")));
  EXPECT_EQ(std::filesystem::file_size(out + "/update-20170301-20170315.db"),
            std::filesystem::file_size(patch));
  platform::overrideDeploymentSettingForTests("PatchArchivePassword", "fr0m-Deployment");
  // Without a password argument the archive uses the PatchArchivePassword deployment setting.
  ASSERT_TRUE(buildPatchArchive(patch, archive));
  EXPECT_TRUE(platform::ZipArchive::unzipFile(archive, dir_.file("out2"), true,
                                              std::string("fr0m-Deployment")));
}

TEST_F(GuideBuilderTest, PicturesDecodeAndPadToTheirSize) {
  struct Case {
    const char* format;
    size_t bytes;
  };
  for (const Case& c : {Case{"png", 0}, Case{"png", 5000}, Case{"jpeg", 0}, Case{"jpeg", 70000}}) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.bytes));
    const auto bytes = makePicture({c.format, 12, 9, 0x336699, c.bytes, 1});
    // A size of 0 leaves the size free; any other size pads the file to exactly that many bytes,
    // and it still decodes at 12 by 9.
    if (c.bytes != 0) {
      EXPECT_EQ(bytes.size(), c.bytes);
    }
    const std::optional<platform::DecodedImage> picture = platform::decodeImage(bytes);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 12);
    EXPECT_EQ(picture->height, 9);
    if (std::string(c.format) == "png") {
      // RGBA has 4 bytes per pixel, so byte 20 is the red channel of pixel (5, 0).
      EXPECT_EQ(picture->rgba[4 * 5], 0x33);  // pixel (5, 0) is off the stripe
    }
  }
  // parseColor reads "#rrggbb" in either case and returns nullopt for anything else.
  EXPECT_EQ(parseColor("#0a0B0c"), 0x0a0b0cu);
  EXPECT_EQ(parseColor("xyz"), std::nullopt);
}

// Pictures for the tests and benchmarks that bound the app's decoding: progressive JPEGs of a
// chosen number of scans, also from a description, and the BMP form a guide must not carry.
TEST_F(GuideBuilderTest, ProgressiveJpegsHaveTheirScansAndBitmapsAreTheAppsForm) {
  auto scansOf = [](const std::vector<uint8_t>& bytes) {
    int scans = 0;  // start-of-scan markers: entropy data never holds FF DA
    for (size_t i = 0; i + 1 < bytes.size(); ++i) scans += bytes[i] == 0xFF && bytes[i + 1] == 0xDA;
    return scans;
  };
  // The requested number of scans gives that many start-of-scan markers, and the header still
  // reads.
  for (int scans : {1, 10, 190, 480}) {
    const auto bytes = makePicture({"jpeg", 16, 16, 0x336699, 0, 0, scans});
    EXPECT_EQ(scansOf(bytes), scans);
    EXPECT_EQ(platform::readImageHeader(bytes)->width, 16) << scans;
  }
  // kStandardProgression gives 10 scans; a JPEG with no scan count has one.
  EXPECT_EQ(scansOf(makeJpeg(16, 16, 0x336699, 0, 0, kStandardProgression)), 10);
  EXPECT_EQ(scansOf(makePicture({"jpeg", 16, 16})), 1);
  const auto bitmap = makePicture({"bmp", 12, 9, 0x336699});
  // BMP is refused by the default decoder but decoded when the source is the app.
  EXPECT_FALSE(platform::decodeImage(bitmap));
  const auto own = platform::decodeImage(bitmap, platform::ImageSource::app);
  ASSERT_TRUE(own);
  EXPECT_EQ(std::vector<uint8_t>(own->rgba.begin() + 20, own->rgba.begin() + 24),
            (std::vector<uint8_t>{0x33, 0x66, 0x99, 0xFF}));  // pixel (5, 0) is off the stripe

  const auto d = GuideDescription::fromJsonText(R"({
    "restaurants": [{"county_id": 10, "name": "A", "gallery": [
        {"picture": {"format": "jpeg", "scans": 12}}, {"picture": {"format": "bmp"}}]}]})");
  // A JSON picture takes its scan count; a BMP in a gallery is stored as is and does not decode.
  EXPECT_EQ(scansOf(*d.gallery.at(0).data), 12);
  EXPECT_FALSE(platform::decodeImage(*d.gallery.at(1).data));
  // A scan count on a PNG, or 3000 scans on a JPEG, throws.
  EXPECT_THROW(makePicture({"png", 8, 8, 0, 0, 0, 3}), std::runtime_error);
  EXPECT_THROW(makePicture({"jpeg", 8, 8, 0, 0, 0, 3000}), std::runtime_error);
}

TEST_F(GuideBuilderTest, JsonDescriptionReadsNestedPlacesAndRejectsTypos) {
  const auto d = GuideDescription::fromJsonText(R"({
    "extras": {"version_date": "20170301", "phone_number": null},
    "provinces": [{"id": 1, "name": "Uno", "municipalities": [{"id": 10, "name": "Diez"}]}],
    "price_ranks": [{"id": 1, "name": "Barato", "name_en": "Cheap"}],
    "restaurants": [{"county_id": 10, "name": "Café Ñico", "phones": ["1", "2"],
                     "cuisines": [2, 1], "profile_picture": {"color": "#ff0000"},
                     "gallery": [{"description": "Sala", "picture": {"format": "jpeg"}}],
                     "menu": {"description": "Carta", "entries": [{"name": "Arroz", "price": 2}]}}],
    "campaigns": [{"action": "url", "action_value": "http://a", "position": 1,
                   "valid_to": "2099-12-31", "pictures": [{"lang": "es", "picture": {}}]}]
  })");
  // Places get ids from 1 in order, phones are joined with commas, search_name is derived, and
  // municipalities become counties with their province as state_id.
  ASSERT_EQ(d.restaurants.size(), 1u);
  EXPECT_EQ(d.restaurants[0].id, 1);
  EXPECT_EQ(d.restaurants[0].phone, "1,2");
  EXPECT_EQ(d.restaurants[0].search_name, "cafe nico");
  EXPECT_EQ(d.counties.at(0).state_id, 1);
  EXPECT_EQ(d.restaurants_cuisines.size(), 2u);
  // Menu entries are linked to the generated menu id.
  EXPECT_EQ(d.menu_entries.at(0).menu_id, d.menu.at(0).id);
  EXPECT_EQ(d.app_campaign_images.at(0).lang, "es");
  ASSERT_EQ(d.extras.size(), 2u);
  for (const auto& extra : d.extras) {
    // A null extra still makes a row, but without a value.
    EXPECT_EQ(extra.val.has_value(), extra.key == "version_date") << extra.key;
  }
  EXPECT_TRUE(decodes(*d.gallery.at(0).data));

  struct Bad {
    const char* json;
    const char* message;
  };
  // Errors give the JSON path and the problem: an unknown key, a wrong type, a missing required
  // field; for malformed JSON only the throw is checked.
  for (const Bad& bad : {Bad{R"({"restaurant": []})", "$: unknown key \"restaurant\""},
                         Bad{R"({"restaurants": [{"county_id": "x"}]})",
                             "$.restaurants[0].county_id: expected an integer or null"},
                         Bad{R"({"restaurants": [{"name": "A"}]})",
                             "$.restaurants[0].county_id: required integer missing"},
                         Bad{R"([1, )", nullptr}}) {
    try {
      GuideDescription::fromJsonText(bad.json);
      ADD_FAILURE() << bad.json;
    } catch (const std::runtime_error& e) {
      if (bad.message != nullptr) {
        EXPECT_EQ(std::string(e.what()), bad.message);
      }
    }
  }
}

TEST_F(GuideBuilderTest, TheSampleGuideBuilds) {
  // The sample description from the source tree must hold at least 35 places.
  const auto d = GuideDescription::fromJsonFile(test::sourceDir() + "/resources/sample-guide.json");
  EXPECT_GE(d.restaurants.size(), 35u);
  // Without a version date the file name is built from an empty date.
  const std::string out = dir_.file(guideFileName(d.versionDate().value_or("")));
  std::string error;
  ASSERT_TRUE(buildGuide(d, out, kTestKey, &error)) << error;
  EXPECT_TRUE(withGuide(out, kTestKey, [](Database& db) {
    EXPECT_EQ(count(db, "SELECT count(*) FROM states WHERE id IN (1, 19)"), 2);
    // Each of these extras keys appears exactly once.
    for (const char* key : {"version_date", "phone_number", "db_version", "expire_date"}) {
      EXPECT_EQ(count(db, std::string("SELECT count(*) FROM extras WHERE key = '") + key + "'"), 1)
          << key;
    }
    for (const auto& [table, columns] : kSchema) {
      EXPECT_GT(count(db, "SELECT count(*) FROM " + table), 0) << table;
    }
    // Campaign images exist in both Spanish and English.
    EXPECT_GT(count(db, "SELECT count(*) FROM app_campaign_images WHERE lang = 'es'"), 0);
    EXPECT_GT(count(db, "SELECT count(*) FROM app_campaign_images WHERE lang = 'en'"), 0);
  }));
}

}  // namespace
}  // namespace guide
