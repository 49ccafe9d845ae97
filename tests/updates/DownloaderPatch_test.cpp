#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "database/DateFormatters.h"
#include "platform/foundation/NSFileManager.h"
#include "updates/DownloaderFixture.h"
#include "updates/PatchFileName.h"

namespace {

using test::DownloaderTest;
using Events = std::vector<std::string>;

constexpr const char* kToNewer = "UPDATE extras SET val='20170315' WHERE key='version_date'";

class DownloaderPatchTest : public DownloaderTest {
 protected:
  // The guide of 20170301 in use, and update info naming the guide of 20170315 (served whole
  // too, for the fallbacks).
  void SetUp() override {
    writeGuide(test::smallGuide());
    restaurants_ = Restaurants::shared();
    ASSERT_TRUE(restaurants_->ready());
    publishGuide("20170315");
  }

  std::vector<std::string> applicationSupportListing() const {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(platform::applicationSupportPath())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::shared_ptr<Restaurants> restaurants_;
};

TEST_F(DownloaderPatchTest, APatchThatAppliesReplacesTheGuideInUse) {
  publishPatch("20170301", "20170315",
               {"UPDATE restaurants SET name='Casa Pepa' WHERE id=100", kToNewer});
  auto downloader = this->downloader();
  downloader->checkForUpdate();
  EXPECT_EQ(finalReport(),
            (Events{"progress", "patchStarted", "downloadingPatch", "patch", "patchSuceeded"}));
  EXPECT_EQ(delegate_->patch, "2/2");
  EXPECT_EQ(server_.requests(),
            (Events{"GET /ios/last.txt", "GET /ios/u2/update-20170301-20170315.zip"}));
  EXPECT_EQ(platform::NSUserDefaults::standardUserDefaults().stringForKey("full-db-url"),
            server_.url("/ios/zarbuto-20170315.db"));
  EXPECT_TRUE(restaurants_->ready());
  EXPECT_EQ(dateFormatterA().stringFromDate(*restaurants_->databaseVersionDate()), "20170315");
  EXPECT_EQ(restaurants_->brief(100)->name, "Casa Pepa");
  EXPECT_EQ(documentsListing(), (Events{"zarbuto-20170315.db"}));
  EXPECT_EQ(applicationSupportListing(), Events{});  // the patch file is gone once applied
  EXPECT_EQ(downloader->state(), DownloadState::Idle);
  EXPECT_TRUE(delegate_->allOnMain);
}

// A patch that cannot be had or used turns into the whole guide, heard of only through the
// whole guide's own reports.
TEST_F(DownloaderPatchTest, UnusablePatchesFallBackToTheWholeGuide) {
  struct Case {
    std::string name;
    std::function<void()> serve;
  };
  const std::vector<Case> cases = {
      {"not on the server", [] {}},
      {"wrong password",
       [&] { publishPatch("20170301", "20170315", {kToNewer}, "", "not-the-password"); }},
      {"entry leaves the folder",
       [&] {
         publishPatch("20170301", "20170315", {kToNewer}, "../Documents/zarbuto-29991231.db");
       }},
      {"entry in a folder",
       [&] {
         publishPatch("20170301", "20170315", {kToNewer}, "sub/update-20170301-20170315.db");
       }},
      {"entry that is no patch",
       [&] { publishPatch("20170301", "20170315", {kToNewer}, "readme.txt"); }},
      {"statements that fail",
       [&] {
         publishPatch("20170301", "20170315", {"UPDATE nowhere SET x=1", kToNewer});
       }},
      {"statements that reach other files",
       [&] {
         publishPatch("20170301", "20170315", {"ATTACH 'x.db' AS x", kToNewer});
       }},
      // The result must be of the date that ends the patch's name.
      {"a result of the same date",
       [&] {
         publishPatch("20170301", "20170315", {"UPDATE restaurants SET name='x' WHERE id=100"});
       }},
      {"a result of a later date",
       [&] {
         publishPatch("20170301", "20170315",
                      {"UPDATE extras SET val='99991231' WHERE key='version_date'"});
       }},
  };
  for (const Case& c : cases) {
    // A refused patch is not fetched again (below); each case here is fetched afresh.
    platform::NSUserDefaults::standardUserDefaults().removeObjectForKey("patches-given-up");
    server_.route("/ios/u2/update-20170301-20170315.zip", 404, "<html>Not found</html>");
    c.serve();
    delegate_->events.clear();
    downloader()->checkForUpdate();
    const Events events = finalReport();
    EXPECT_EQ(events.back(), "complete") << c.name;
    EXPECT_EQ(std::count(events.begin(), events.end(), "complete"), 1) << c.name;
    for (const std::string& e : events) EXPECT_FALSE(e.starts_with("patchFailed")) << c.name;
    EXPECT_EQ(documentsListing(), (Events{"zarbuto-20170301.db", "zarbuto-20170315.db"})) << c.name;
    EXPECT_EQ(applicationSupportListing(), Events{}) << c.name;
    EXPECT_FALSE(platform::NSUserDefaults::standardUserDefaults().stringForKey("patch-available"))
        << c.name;
    // Back to the old guide alone for the next case; the database object never moved.
    platform::NSFileManager::defaultManager().removeItem(documentsFile("zarbuto-20170315.db"));
    EXPECT_EQ(restaurants_->databasePath(), documentsFile("zarbuto-20170301.db")) << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists(documentsFile("zarbuto-29991231.db")));
}

// A patch the database object refused leads to the whole guide, and the next update for the same
// two dates takes the whole guide at once: the patch is not fetched again.
TEST_F(DownloaderPatchTest, ARefusedPatchIsNotFetchedAgain) {
  publishPatch("20170301", "20170315", {"SELECT load_extension('x')", kToNewer});
  downloader()->checkForUpdate();
  EXPECT_EQ(finalReport().back(), "complete");
  EXPECT_EQ(server_.requests(),
            (Events{"GET /ios/last.txt", "GET /ios/u2/update-20170301-20170315.zip",
                    "GET /ios/zarbuto-20170315.db"}));
  // As if the whole guide had not come: the guide of 20170301 is in use again.
  platform::NSFileManager::defaultManager().removeItem(documentsFile("zarbuto-20170315.db"));
  ASSERT_EQ(restaurants_->databasePath(), documentsFile("zarbuto-20170301.db"));
  delegate_->events.clear();
  const size_t before = server_.requests().size();
  downloader()->checkForUpdate();
  EXPECT_EQ(finalReport().back(), "complete");
  const Events requests = server_.requests();
  EXPECT_EQ(Events(requests.begin() + before, requests.end()),
            (Events{"GET /ios/last.txt", "GET /ios/zarbuto-20170315.db"}));
  EXPECT_EQ(documentsListing(), (Events{"zarbuto-20170301.db", "zarbuto-20170315.db"}));
}

// Update servers lock their patch archives with the archive password every installation
// shares: the password the app ships with opens them (a mismatch would quietly turn every patch
// into a whole download).
TEST_F(DownloaderPatchTest, TheShippedArchivePasswordOpensTheServersArchives) {
  if (std::getenv("ZARBUTO_PATCH_ARCHIVE_PASSWORD") != nullptr) {
    GTEST_SKIP() << "the environment sets another archive password";
  }
  platform::clearDeploymentOverrideForTests("PatchArchivePassword");
  publishPatch("20170301", "20170315", {kToNewer}, "", "Wn4tKq8ZrLc2HvXm7JbS9gFd3PyTe6Ua");
  downloader()->checkForUpdate();
  EXPECT_EQ(finalReport(),
            (Events{"progress", "patchStarted", "downloadingPatch", "patch", "patchSuceeded"}));
  EXPECT_EQ(documentsListing(), (Events{"zarbuto-20170315.db"}));
}

TEST_F(DownloaderPatchTest, PatchesTheDatabaseObjectRefusesEndWithAFailure) {
  struct Case {
    std::string name;
    std::string entry;
    std::string takenName;  // a file in Documents under that name, no guide
    std::string report;
  };
  const std::vector<Case> cases = {
      // The patched copy's file name is taken.
      {"name taken", "", "zarbuto-20170315.db", "patchFailed Couldn't move new db to Documents"},
      {"another starting guide", "update-20170201-20170315.db", "",
       "patchFailed the patch does not apply to the guide in use"},
  };
  for (const Case& c : cases) {
    publishPatch("20170301", "20170315", {kToNewer}, c.entry);
    if (!c.takenName.empty()) std::ofstream(documentsFile(c.takenName)) << "no guide";
    delegate_->events.clear();
    downloader()->checkForUpdate();
    EXPECT_EQ(finalReport().back(), c.report) << c.name;
    EXPECT_EQ(delegate_->events.front(), "progress") << c.name;
    EXPECT_TRUE(restaurants_->ready()) << c.name;
    EXPECT_EQ(restaurants_->databasePath(), documentsFile("zarbuto-20170301.db")) << c.name;
    EXPECT_EQ(applicationSupportListing(), Events{}) << c.name;
    if (!c.takenName.empty())
      platform::NSFileManager::defaultManager().removeItem(documentsFile(c.takenName));
  }
  EXPECT_EQ(delegate_->finals, cases.size());
}

TEST(PatchFileNameTest, OnlyBareNamesEndingInTwoDates) {
  for (const char* name : {"update-20170301-20170315.db", "20170301-20170315.db",
                           "zarbuto update 20170301-20170315.db"}) {
    EXPECT_TRUE(isPatchFileName(name)) << name;
  }
  for (const char* name : {"", "update-20170301-20170315.zip", "update-2017031-20170315.db",
                           "update-20170301_20170315.db", "../update-20170301-20170315.db",
                           "u2/update-20170301-20170315.db", "u2\\update-20170301-20170315.db",
                           "/tmp/update-20170301-20170315.db", "C:update-20170301-20170315.db",
                           ".update-20170301-20170315.db", "update-20170301-20170315.db/"}) {
    EXPECT_FALSE(isPatchFileName(name)) << name;
  }
}

}  // namespace
