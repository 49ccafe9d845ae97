// What a guide costs the app, updating from a real static server (python3 -m http.server serving
// a folder laid out by the guide builder): a patch whose result costs more than its rows is
// refused by the publisher's tool and, served anyway, given up by the app for the whole guide;
// a guide of real shape is published by the tool as it is and installed by the app.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "guide/GuideBuilder.h"
#include "support/BuildPaths.h"
#include "support/CostlyPatches.h"
#include "support/GuideFixture.h"
#include "support/ProgramCost.h"
#include "support/ProgramRun.h"
#include "support/StaticWebServer.h"
#include "support/TempDir.h"
#include "support/ZarbutoProgram.h"

namespace {

using testing::HasSubstr;

constexpr const char* kCostlyArchivePassword = "t3st-Arch1ve-pw";
constexpr const char* kCostlyUpdate = "tap [menu]\ntap Information\ntap Update\n";

class CostlyGuidesTest : public test::ZarbutoProgramTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(web_.start()) << "python3 -m http.server did not start";
    environment_ = {{"ZARBUTO_UPDATE_SERVER_HOST", web_.url()},
                    {"ZARBUTO_PATCH_ARCHIVE_PASSWORD", kCostlyArchivePassword}};
  }

  // The guide tool with the test's key and password.
  test::ProgramResult tool(std::vector<std::string> args) {
    test::ProgramRun run;
    run.path = test::binaryDir() + "/bin/zarbuto-guide";
    run.args = std::move(args);
    run.environment = {{"ZARBUTO_GUIDE_KEY", test::kTestGuideKey},
                       {"ZARBUTO_PATCH_ARCHIVE_PASSWORD", kCostlyArchivePassword}};
    return test::runProgram(run);
  }

  // The sample guide dated `date`, its places repeated to `places` places (each copy of a place
  // in its municipality, with its cuisines and options, without its pictures), each with
  // `offers` of the sample's offers in turn.
  std::string scaledSample(const std::string& date, int places, int offers,
                           size_t descriptionBytes = 0) {
    guide::GuideDescription sample =
        guide::GuideDescription::fromJsonFile(test::sourceDir() + "/resources/sample-guide.json");
    sample.setVersionDate(date);
    guide::GuideDescription scaled = sample;
    const std::vector<guide::Offer> texts = sample.offers;
    scaled.offers.clear();
    for (int i = static_cast<int>(sample.restaurants.size()); i < places; ++i) {
      guide::Restaurant place = sample.restaurants[i % sample.restaurants.size()];
      const int64_t original = place.id;
      place.id = 100'000 + i;
      place.has_gallery = 0;
      place.has_menu = 0;
      scaled.restaurants.push_back(place);
      for (auto* links : {&scaled.restaurants_cuisines, &scaled.restaurants_service_types,
                          &scaled.restaurants_payment_types, &scaled.restaurants_place_options}) {
        const std::vector<guide::Link> before = *links;
        for (const guide::Link& link : before) {
          if (link.restaurant_id == original) links->push_back({place.id, link.other_id});
        }
      }
    }
    int64_t id = 0;
    for (const guide::Restaurant& place : scaled.restaurants) {
      for (int k = 0; k < offers; ++k) {
        guide::Offer offer = texts[static_cast<size_t>(id) % texts.size()];
        offer.id = ++id;
        // Descriptions of that many bytes: the offer's own words, then its number, repeated.
        if (descriptionBytes > 0) {
          for (auto* text : {&offer.description, &offer.description_en}) {
            const std::string words = text->value_or("") + " " + std::to_string(id) + " ";
            std::string grown;
            while (grown.size() < descriptionBytes) grown += words;
            grown.resize(descriptionBytes);
            *text = grown;
          }
        }
        offer.restaurant_id = place.id;
        scaled.offers.push_back(offer);
      }
    }
    const std::string path = files_.file("scaled-" + date + ".db");
    std::string error;
    EXPECT_TRUE(guide::buildGuide(scaled, path, std::string(test::kTestGuideKey), &error)) << error;
    return path;
  }

  // The sample guide dated `date`, built into the test's files.
  std::string sample(const std::string& date) {
    guide::GuideDescription description =
        guide::GuideDescription::fromJsonFile(test::sourceDir() + "/resources/sample-guide.json");
    description.setVersionDate(date);
    const std::string path = files_.file("guide-" + date + ".db");
    std::string error;
    EXPECT_TRUE(guide::buildGuide(description, path, std::string(test::kTestGuideKey), &error))
        << error;
    return path;
  }

  test::TempDir files_;
  test::TempDir site_;
  test::StaticWebServer web_{site_.path()};
};

// Two patches whose results cost more than their rows, each of a few statements the tool took
// and the app installed: app_campaigns made again without its key, with 3,000 campaigns of one
// identifier and 3,000 pictures of it (Discover's join then yielded 9,000,000 rows: a launch took
// 21.9 s and 544 MB, a card 25 to 50 s), and 2,500,000 rows of extras (every launch four times as
// long; here the bound's own figure is passed). The tool refuses each with the app's words; served
// anyway, the app refuses the result whole, gives the patch up and takes the whole guide, whose
// campaigns Discover shows.
TEST_F(CostlyGuidesTest, APatchWhoseResultCostsMoreThanItsRowsIsGivenUpForTheWholeGuide) {
  const struct {
    const char* name;
    std::vector<std::string> statements;
    std::string refusal;
  } cases[] = {
      {"campaigns of one identifier", costly_patches::campaignsOfOneIdentifier(),
       "result costs more than any guide may (app_campaigns.id is no unique key (Discover's "
       "campaigns join their pictures on it))"},
      {"rows of extras", costly_patches::extrasRows(2000),
       "result is refused (extras has 2004 rows, more than 1024 for 42 places)"},
  };
  const std::string from = sample("20170301");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The publisher's tool runs the app's own checks on the guide the patch starts from.
    std::vector<std::string> args = {"patch",  "20170301", "20170315", files_.file("checked"),
                                     "--from", from};
    for (const std::string& statement : c.statements)
      args.insert(args.end(), {"--statement", statement});
    std::filesystem::create_directories(files_.file("checked"));
    const test::ProgramResult checked = tool(args);
    EXPECT_EQ(checked.exitCode, 1) << checked.out << checked.err;
    EXPECT_THAT(checked.err, HasSubstr(c.refusal));
    EXPECT_TRUE(std::filesystem::is_empty(files_.file("checked")));
    // Written anyway (--force), and served.
    args.push_back("--force");
    const test::ProgramResult forced = tool(args);
    ASSERT_EQ(forced.exitCode, 0) << forced.out << forced.err;
    const std::string patch =
        files_.file("checked") + "/" + guide::patchFileName("20170301", "20170315");
    std::filesystem::remove_all(site_.path() + "/ios");
    std::string error;
    ASSERT_TRUE(guide::publishUpdateFolder(sample("20170315"), site_.path(), web_.url(), {patch},
                                           std::string(test::kTestGuideKey),
                                           std::string(kCostlyArchivePassword), nullptr, &error))
        << error;
    std::filesystem::remove_all(home());
    copyInSampleGuide();

    const auto run =
        runScript(std::string(kCostlyUpdate) + "tap [menu]\ntap Search\n" + "tap Discover\n");
    EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
    EXPECT_FALSE(run.result.timedOut);
    EXPECT_THAT(run.result.err,
                HasSubstr("The patch's " + c.refusal + ": the patch is not applied\n"));
    EXPECT_EQ(documentsListing(), std::vector<std::string>{"zarbuto-20170315.db"});
    EXPECT_TRUE(test::fileContents(home() + "/Documents/zarbuto-20170315.db") ==
                test::fileContents(files_.file("guide-20170315.db")))
        << "the guide in use is not the site's whole guide";
    EXPECT_THAT(run.step(5).screen, HasSubstr("row [0,2] \"Ad\"\n"));
    std::filesystem::remove_all(files_.file("checked"));
  }
}

// The sample's places and offers scaled to 3,000 places of twelve offers each (the most a real
// place holds): the bounds of before refused it ("offers has 36000 rows, more than 28384 for
// 3000 places"), and so did the app when a publisher forced it onto a site, for as long as the
// site served it: every phone's updates stopped. The tool publishes it as it is, and the app
// installs it.
TEST_F(CostlyGuidesTest, AGuideOfRealShapeIsPublishedAndInstalled) {
  const std::string guide = scaledSample("20170315", 3000, 12);
  const test::ProgramResult published =
      tool({"publish", guide, site_.path(), "--base-url", web_.url()});
  ASSERT_EQ(published.exitCode, 0) << published.out << published.err;
  EXPECT_EQ(published.err, "");
  copyInSampleGuide();
  const auto run = runScript(kCostlyUpdate);
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
  EXPECT_FALSE(run.result.timedOut);
  EXPECT_THAT(run.step(2).screen, HasSubstr("(version 1.0.20170315)"));
  EXPECT_EQ(documentsListing(), std::vector<std::string>{"zarbuto-20170315.db"});
  EXPECT_TRUE(test::fileContents(home() + "/Documents/zarbuto-20170315.db") ==
              test::fileContents(guide))
      << "the guide in use is not the site's";
}

// A guide of real shape whose offers have descriptions of the longest real length (a dozen offers
// a place, a kilobyte in each language) is held once by the launch: the offers list's table of a
// guide's offers took each text into a list of its own, then into one buffer grown by copies, so a
// launch held the offers' texts about four times at its peak (a guide of 200,000 places and half
// a million offers: 677 MB beside 187 MB for the sample-shaped guide). Counted by the program's
// peak memory beside the same guide with short descriptions, never timed; the sanitizers' own
// memory is not the app's, so the plain build measures it.
TEST_F(CostlyGuidesTest, ALaunchHoldsTheOffersTextsOnce) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "peak memory under the sanitizers is theirs";
#endif
  constexpr int kPlaces = 3000, kOffers = 12;
  constexpr size_t kDescription = 1000;
  auto launch = [&](const std::string& name, size_t description) {
    const std::string folder = files_.file(name);
    std::filesystem::create_directories(folder + "/Documents");
    std::filesystem::rename(scaledSample("20170301", kPlaces, kOffers, description),
                            folder + "/Documents/zarbuto-20170301.db");
    return program_cost::measureRun(programPath(), folder, "",
                                    {{"ZARBUTO_GUIDE_KEY", test::kTestGuideKey},
                                     {"ZARBUTO_UPDATE_SERVER_HOST", "http://127.0.0.1:9"},
                                     {"ZARBUTO_BUNDLE", test::sourceDir() + "/resources"}});
  };
  const program_cost::Cost shortTexts = launch("short", 0);
  const program_cost::Cost longTexts = launch("long", kDescription);
  ASSERT_EQ(shortTexts.status, 0) << shortTexts.out.substr(0, 2000);
  ASSERT_EQ(longTexts.status, 0) << longTexts.out.substr(0, 2000);
  EXPECT_THAT(longTexts.out, HasSubstr("screen BuscarViewController"));
  const uint64_t texts = uint64_t(kPlaces) * kOffers * 2 * kDescription;  // 72 MB
  EXPECT_LE(longTexts.peakBytes, shortTexts.peakBytes + texts * 3 / 2 + (32u << 20))
      << "the launch held " << longTexts.peakBytes << " bytes at its peak, beside "
      << shortTexts.peakBytes << " with short descriptions, for " << texts
      << " bytes of descriptions";
}

}  // namespace
