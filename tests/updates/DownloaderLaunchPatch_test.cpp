// An update asked for while the launch still applies the patch it found pending (a run ended
// while applying it; the launch shows the guide in use and leaves the patch to a worker, held
// here as it copies the guide): the update starts from the guide the launch ends with, not from
// the one shown meanwhile.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <set>

#include "database/DateFormatters.h"
#include "database/PatchApplier.h"
#include "platform/foundation/WorkerActivity.h"
#include "support/HeldFileStep.h"
#include "updates/DownloaderFixture.h"

namespace {

using Events = std::vector<std::string>;

struct LaunchPatchCase {
  const char* name;
  const char* served;                    // the date of the guide the site offers
  std::vector<std::string> patchesFrom;  // the dates the site serves a patch to it from
  Events fetched;                        // what the update fetches after the update info
  const char* report;                    // its final report
  const char* guide;                     // the date of the guide in use at the end
  const char* placeName;                 // the name of place 100 then
};

void PrintTo(const LaunchPatchCase& c, std::ostream* out) {
  *out << c.name;
}

class DownloaderLaunchPatchTest : public test::DownloaderTest,
                                  public testing::WithParamInterface<LaunchPatchCase> {
 protected:
  // The guide of 20170301 and, pending, the patch from it to 20170315. The launch (the shared
  // database object's creation, on the main thread) shows the guide of 20170301 and leaves the
  // patch to a worker, which stops as it copies the guide to patch it.
  void launchWithPendingPatch() {
    writeGuide(test::smallGuide());
    const std::string patch =
        platform::applicationSupportPath() + "/" + guide::patchFileName("20170301", "20170315");
    ASSERT_TRUE(guide::buildPatch(
        std::vector<std::string>{"UPDATE restaurants SET name='Casa Pepe Dos' WHERE id=100",
                                 "UPDATE extras SET val='20170315' WHERE key='version_date'"},
        patch));
    platform::NSUserDefaults::standardUserDefaults().setString("patch-available", patch);
    held_ = std::make_unique<test::HeldFileStep>(
        [](std::string_view what, const std::string& path, const std::string&) {
          return what == "copy" && path.starts_with(platform::applicationSupportPath());
        });
    restaurants_ = Restaurants::shared();
    ASSERT_TRUE(restaurants_->ready());
    ASSERT_TRUE(platform::runMainLoopUntil([&] { return held_->reached(); }, 20));
    ASSERT_EQ(dateFormatterA().stringFromDate(*restaurants_->databaseVersionDate()), "20170301");
    launchWork_ = platform::activitiesUnderWay();
  }

  // Lets the work of the other threads run to its end, all but the launch's (the held patch, the
  // side index), and the main queue run what they queued.
  void runAllButTheLaunchsWork() {
    for (int round = 0; round < 3; ++round) {
      if (!platform::waitUntilActivitiesSettle(20, launchWork_)) return;
      platform::runUntilIdle();
    }
  }

  Events applicationSupportListing() const {
    Events names;
    for (const auto& entry :
         std::filesystem::directory_iterator(platform::applicationSupportPath())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  std::unique_ptr<test::HeldFileStep> held_;
  std::set<uint64_t> launchWork_;
  std::shared_ptr<Restaurants> restaurants_;
};

// The person taps Update while the patch is applied (the info screen offers it: the check at
// launch found the site's guide newer than the one shown). The update neither fetches the
// launch's patch again nor a patch from the guide shown, which the launch's patch replaces, nor
// takes the whole guide for want of such a patch.
TEST_P(DownloaderLaunchPatchTest, AnUpdateStartsFromTheGuideTheLaunchEndsWith) {
  const LaunchPatchCase& c = GetParam();
  publishGuide(c.served);
  const std::string toServed =
      std::string("UPDATE extras SET val='") + c.served + "' WHERE key='version_date'";
  for (const std::string& from : c.patchesFrom) {
    publishPatch(from, c.served,
                 {"UPDATE restaurants SET name='Casa Pepe Tres' WHERE id=100", toServed});
  }
  ASSERT_NO_FATAL_FAILURE(launchWithPendingPatch());

  downloader()->checkForUpdate();
  runAllButTheLaunchsWork();
  held_->release();
  EXPECT_EQ(finalReport().back(), c.report);
  held_.reset();
  restaurants_->waitForBackgroundWork();
  platform::runUntilIdle();

  Events requests{"GET /ios/last.txt"};
  requests.insert(requests.end(), c.fetched.begin(), c.fetched.end());
  EXPECT_EQ(server_.requests(), requests);
  EXPECT_EQ(dateFormatterA().stringFromDate(*restaurants_->databaseVersionDate()), c.guide);
  EXPECT_EQ(restaurants_->brief(100)->name, c.placeName);
  EXPECT_EQ(documentsListing(), Events{std::string("zarbuto-") + c.guide + ".db"});
  EXPECT_EQ(applicationSupportListing(), Events{});
  EXPECT_FALSE(PatchApplier::wasGivenUp("20170301", "20170315"));
  EXPECT_FALSE(PatchApplier::wasGivenUp("20170301", c.served));
}

INSTANTIATE_TEST_SUITE_P(
    Sites, DownloaderLaunchPatchTest,
    testing::Values(LaunchPatchCase{"TheGuideTheLaunchsPatchMakes",
                                    "20170315",
                                    {"20170301"},
                                    {},
                                    "up to date",
                                    "20170315",
                                    "Casa Pepe Dos"},
                    LaunchPatchCase{"ALaterGuide",
                                    "20170401",
                                    {"20170301", "20170315"},
                                    {"GET /ios/u2/update-20170315-20170401.zip"},
                                    "patchSuceeded",
                                    "20170401",
                                    "Casa Pepe Tres"},
                    LaunchPatchCase{"ALaterGuideServedByNoPatchFromTheGuideShown",
                                    "20170401",
                                    {"20170315"},
                                    {"GET /ios/u2/update-20170315-20170401.zip"},
                                    "patchSuceeded",
                                    "20170401",
                                    "Casa Pepe Tres"}),
    [](const testing::TestParamInfo<LaunchPatchCase>& info) { return info.param.name; });

}  // namespace
