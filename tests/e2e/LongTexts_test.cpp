// Texts far longer than any real guide holds, used as a person does: a place whose name,
// address and descriptions, municipality and cuisine run to 100,000 characters (one word, or
// words with spaces) is listed, filtered, found, opened and shown on the map, each text whole;
// and such a name arriving by a patch from an update server (python3 -m http.server) leaves the
// app as usable. The child's time limit is the guard: before the side index kept long words
// whole, one such launch ran for minutes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "guide/GuideBuilder.h"
#include "support/StaticWebServer.h"
#include "support/ZarbutoProgram.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

constexpr size_t kCharacters = 100'000;

struct LongCase {
  const char* name;
  bool spaces;
};

class LongTextsTest : public test::ZarbutoProgramTest,
                      public testing::WithParamInterface<LongCase> {
 protected:
  void SetUp() override {
    // Seed 2: the first place, in the first province, has a position on the map.
    description_ = guide::syntheticDescription(
        {.places = 60,
         .seed = 2,
         .longTexts = guide::LongTexts{.characters = kCharacters, .spaces = GetParam().spaces}});
    std::filesystem::create_directories(home() + "/Documents");
    std::string error;
    ASSERT_TRUE(guide::buildGuide(description_, home() + "/Documents/zarbuto-20170301.db",
                                  std::string(test::kTestGuideKey), &error))
        << error;
  }

  const guide::Restaurant& place() const { return description_.restaurants.front(); }
  std::string municipality() const {
    for (const auto& county : description_.counties) {
      if (county.id == place().county_id) return *county.name;
    }
    return "";
  }
  // The place's cuisines in English, as the card joins them.
  std::string cuisines() const {
    std::string out;
    for (const auto& link : description_.restaurants_cuisines) {
      if (link.restaurant_id != place().id) continue;
      for (const auto& cuisine : description_.cuisines) {
        if (cuisine.id == link.other_id) out += (out.empty() ? "" : ", ") + *cuisine.name_en;
      }
    }
    return out;
  }

  guide::GuideDescription description_;
};

TEST_P(LongTextsTest, ThePlaceIsListedFoundOpenedAndMappedWithItsWholeTexts) {
  const guide::Restaurant& p = place();
  ASSERT_TRUE(p.latitud && p.longitud);
  // Found by its first words and named by a part of it, in the folded form (case and accents
  // aside) that the search name has.
  const std::string typed = p.search_name->substr(0, 20);
  const std::string part = p.search_name->substr(0, 30);
  const auto run = runScript(
      "tap Places\n"
      "tap [search]\n"
      "tap [filters]\n"
      "tap Filter\n"
      "type " +
      typed +
      "\n"
      "tap " +
      part +
      "\n"
      "tap [back]\n"
      "tap [back]\n"
      "tap [menu]\n"
      "tap Map\n"
      "pin " +
      part + "\n");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  ASSERT_FALSE(run.result.timedOut);
  const std::string row = "\"" + *p.name + "\"";
  EXPECT_THAT(run.step(0).screen, HasSubstr(row));
  EXPECT_THAT(run.step(2).screen, HasSubstr("\"[unticked]\" \"" + municipality() + "\"\n"));
  EXPECT_THAT(run.step(4).screen, HasSubstr("row [0,0] " + row));
  const std::string& card = run.step(5).screen;
  EXPECT_THAT(card, HasSubstr("nav " + row));
  EXPECT_THAT(card, HasSubstr("row [0,1] \"ADDRESS\" \"" + *p.address + "\" \"[place-marker]\"\n"));
  EXPECT_THAT(card, HasSubstr("row [0,3] \"CUISINES\" \"" + cuisines() + "\"\n"));
  EXPECT_THAT(card, HasSubstr("row [0,6] \"" + *p.description_en + "\"\n"));
  EXPECT_THAT(run.step(10).answer, StartsWith("tapped the pin of " + row));
  EXPECT_THAT(run.step(10).screen, HasSubstr("callout " + row + " \"" + *p.address + "\""));
}

INSTANTIATE_TEST_SUITE_P(LongTexts, LongTextsTest,
                         testing::Values(LongCase{"OneWord", false}, LongCase{"Words", true}),
                         [](const testing::TestParamInfo<LongCase>& info) {
                           return std::string(info.param.name);
                         });

// The text that nested replace makes of ten letters: 100,000 of `letter`.
std::string hundredThousand(const std::string& letter) {
  std::string text = "'xxxxxxxxxx'";
  for (int i = 0; i < 4; ++i) text = "replace(" + text + ", 'x', 'xxxxxxxxxx')";
  return "replace(" + text + ", 'x', '" + letter + "')";
}

class LongTextByPatchTest : public test::ZarbutoProgramTest {
 protected:
  void SetUp() override { ASSERT_TRUE(web_.start()) << "python3 -m http.server did not start"; }

  // The app in use holds the sample guide of 20170301; the site serves the guide of 20170315
  // that `statements` make of it, and the patch to it of those statements and the new date.
  void publishPatchOf(const std::vector<std::string>& statements) {
    constexpr const char* kPassword = "t3st-Arch1ve-pw";
    environment_ = {{"ZARBUTO_UPDATE_SERVER_HOST", web_.url()},
                    {"ZARBUTO_PATCH_ARCHIVE_PASSWORD", kPassword}};
    copyInSampleGuide();
    guide::GuideDescription newer =
        guide::GuideDescription::fromJsonFile(test::sourceDir() + "/resources/sample-guide.json");
    newer.setVersionDate("20170315");
    newer.extraStatements = statements;
    std::vector<std::string> rows = statements;
    rows.push_back("UPDATE extras SET val = '20170315' WHERE key = 'version_date'");
    const std::string newerPath = files_.file("newer.db");
    const std::string patch = files_.file(guide::patchFileName("20170301", "20170315"));
    std::string error;
    ASSERT_TRUE(guide::buildGuide(newer, newerPath, std::string(test::kTestGuideKey), &error))
        << error;
    ASSERT_TRUE(guide::buildPatch(rows, patch, &error)) << error;
    ASSERT_TRUE(guide::publishUpdateFolder(newerPath, site_.path(), web_.url(), {patch},
                                           std::string(test::kTestGuideKey), std::string(kPassword),
                                           nullptr, &error))
        << error;
  }

  test::TempDir files_;
  test::TempDir site_;
  test::StaticWebServer web_{site_.path()};
};

TEST_F(LongTextByPatchTest, ANameOf100000LettersFromAPatchLeavesTheAppUsable) {
  // Two statements: the sample's place 10 renamed, then the new version date.
  ASSERT_NO_FATAL_FAILURE(
      publishPatchOf({"UPDATE restaurants SET name = 'Bodegón 1830 ' || " + hundredThousand("ñ") +
                      ", address = 'Calle ' || " + hundredThousand("a") + " WHERE id = 10"}));

  const std::string name = "Bodegón 1830 " + [] {
    std::string letters;
    for (size_t i = 0; i < kCharacters; ++i) letters += "ñ";
    return letters;
  }();
  const std::string address = "Calle " + std::string(kCharacters, 'a');
  const auto run = runScript(
      "tap [menu]\n"
      "tap Information\n"
      "tap Update\n"
      "tap [menu]\n"
      "tap Search\n"
      "tap Places\n"
      "tap [search]\n"
      "type bodeg\n"
      "tap Bodegón 1830\n");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  ASSERT_FALSE(run.result.timedOut);
  EXPECT_THAT(run.step(2).screen, HasSubstr("The guide is up to date\\n(version 1.0.20170315)"));
  EXPECT_THAT(run.step(7).screen, HasSubstr("row [0,0] \"" + name + "\""));
  EXPECT_THAT(run.step(8).screen, HasSubstr("nav \"" + name + "\""));
  EXPECT_THAT(run.step(8).screen, HasSubstr("row [0,1] \"ADDRESS\" \"" + address + "\""));

  // The next launch opens the patched guide with its side index as it left it.
  const auto again = runScript("tap Places\ntap [search]\ntype bodeg\n");
  ASSERT_EQ(again.result.exitCode, 0) << again.result.err;
  EXPECT_THAT(again.step(2).screen, HasSubstr("row [0,0] \"" + name + "\""));
}

// A patch adds 300 places whose names are 32 words of 64 letters drawn apart (a name of 2,079
// bytes). Before a name's suffixes had a budget, the side index the app builds for the patched
// guide took some 50 times the text of those names; it stays within 10 times, and nothing of its
// build is left beside it.
TEST_F(LongTextByPatchTest, APatchOfPlacesWithLongWordsKeepsTheSideIndexSmall) {
  uint64_t seed = 42;
  const auto letter = [&seed] {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return static_cast<char>('a' + (seed >> 33) % 26);
  };
  std::vector<std::string> added;
  uint64_t nameBytes = 0;
  for (int place = 0; place < 300; ++place) {
    std::string name;
    for (int word = 0; word < 32; ++word) {
      if (word > 0) name += ' ';
      for (int i = 0; i < 64; ++i) name += letter();
    }
    nameBytes += name.size();
    // The sample's place 10 gives the new place its municipality.
    added.push_back("INSERT INTO restaurants(id, county_id, name, search_name, address) SELECT " +
                    std::to_string(5000 + place) + ", county_id, '" + name + "', '" + name +
                    "', 'Calle 1' FROM restaurants WHERE id = 10");
  }
  ASSERT_NO_FATAL_FAILURE(publishPatchOf(added));

  const auto run = runScript("tap [menu]\ntap Information\ntap Update\n");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  EXPECT_THAT(run.step(2).screen, HasSubstr("The guide is up to date\\n(version 1.0.20170315)"));
  // The next launch has the side index of the patched guide; a word of a new name finds it.
  const std::string word = added[7].substr(added[7].find(", '") + 3 + 65, 64);
  const auto again = runScript("tap Places\ntap [search]\ntype " + word.substr(0, 20) + "\n");
  ASSERT_EQ(again.result.exitCode, 0) << again.result.err;
  EXPECT_THAT(again.step(2).screen, HasSubstr(word));
  const std::string caches = home() + "/Library/Caches";
  const uint64_t index = std::filesystem::file_size(caches + "/fts.db");
  EXPECT_LE(index, 10 * nameBytes) << "index " << index << " bytes, names " << nameBytes;
  for (const auto& entry : std::filesystem::directory_iterator(caches)) {
    EXPECT_THAT(entry.path().filename().string(), Not(HasSubstr("fts-next")));
  }
}

// A patch adds 3,000 places, each named by one word of 43 letters drawn apart, at a street's
// number: names whose every suffix the side index kept, each a term of its own that no other
// place shares. The index the app built for the patched guide took 45 times the names and
// addresses it holds; it stays within 10 times, and each place is found by its name.
TEST_F(LongTextByPatchTest, APatchOfPlacesNamedByWordsDrawnApartKeepsTheSideIndexWithin10Times) {
  uint64_t seed = 43;
  const auto letter = [&seed] {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return static_cast<char>('a' + (seed >> 33) % 26);
  };
  std::vector<std::string> statements;
  std::vector<std::string> names;
  for (int place = 0; place < 3000; ++place) {
    std::string name;
    for (int i = 0; i < 43; ++i) name += letter();
    names.push_back(name);
    statements.push_back(
        "INSERT INTO restaurants(id, county_id, name, search_name, address) SELECT " +
        std::to_string(5000 + place) + ", county_id, '" + name + "', '" + name + "', 'Calle " +
        std::to_string(place % 97) + "' FROM restaurants WHERE id = 10");
  }
  ASSERT_NO_FATAL_FAILURE(publishPatchOf(statements));

  const auto run = runScript("tap [menu]\ntap Information\ntap Update\n");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  EXPECT_THAT(run.step(2).screen, HasSubstr("The guide is up to date\\n(version 1.0.20170315)"));
  EXPECT_THAT(run.result.err, Not(HasSubstr("whole guide")));
  // The next launch has the side index of the patched guide.
  const auto again =
      runScript("tap Places\ntap [search]\ntype " + names[2345].substr(0, 12) + "\n");
  ASSERT_EQ(again.result.exitCode, 0) << again.result.err;
  EXPECT_THAT(again.step(2).screen, HasSubstr(names[2345]));
  uint64_t text = 0;
  for (size_t place = 0; place < names.size(); ++place)
    text += names[place].size() + ("Calle " + std::to_string(place % 97)).size();
  for (const guide::Restaurant& r :
       guide::GuideDescription::fromJsonFile(test::sourceDir() + "/resources/sample-guide.json")
           .restaurants)
    text += r.name.value_or("").size() + r.address.value_or("").size();
  const uint64_t index = std::filesystem::file_size(home() + "/Library/Caches/fts.db");
  EXPECT_LE(index, 10 * text) << "index " << index << " bytes, names and addresses " << text;
}

}  // namespace
