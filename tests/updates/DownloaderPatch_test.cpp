#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "database/DateFormatters.h"
#include "database/PatchApplier.h"
#include "platform/foundation/NSFileManager.h"
#include "updates/DownloaderFixture.h"
#include "updates/PatchFileName.h"

namespace {

using test::DownloaderTest;
using test::TestHTTPServer;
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
    // Whether the next update takes the whole guide for these dates instead of the archive: not
    // when the server had none.
    bool givenUp = true;
  };
  const std::vector<Case> cases = {
      {"not on the server", [] {}, false},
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
      // The patch must be the one asked for: the archive's name with ".db", the same two dates.
      {"a patch to a far later guide",
       [&] {
         publishPatch("20170301", "20170315",
                      {"UPDATE extras SET val='99991231' WHERE key='version_date'"},
                      "update-20170301-99991231.db");
       }},
      {"a patch to the guide in use",
       [&] {
         publishPatch("20170301", "20170315", {"UPDATE restaurants SET name='x' WHERE id=100"},
                      "update-20170301-20170301.db");
       }},
      {"a patch from another guide",
       [&] { publishPatch("20170301", "20170315", {kToNewer}, "update-20170201-20170315.db"); }},
      {"the patch under another name",
       [&] { publishPatch("20170301", "20170315", {kToNewer}, "patch-20170301-20170315.db"); }},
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
    EXPECT_EQ(PatchApplier::wasGivenUp("20170301", "20170315"), c.givenUp) << c.name;
    // Back to the old guide alone for the next case; the database object never moved.
    platform::NSFileManager::defaultManager().removeItem(documentsFile("zarbuto-20170315.db"));
    EXPECT_EQ(restaurants_->databasePath(), documentsFile("zarbuto-20170301.db")) << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists(documentsFile("zarbuto-29991231.db")));
  EXPECT_FALSE(std::filesystem::exists(documentsFile("zarbuto-99991231.db")));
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

// A patch whose sound result cannot be installed (the name it would take in Documents is held by
// a folder) ends with the failure; it is given up as a refused one is, so the next update takes
// the whole guide instead of fetching and applying it again. (A file that is no guide under that
// name gives way to the result.)
TEST_F(DownloaderPatchTest, APatchThatCannotBeInstalledEndsWithAFailureAndIsNotFetchedAgain) {
  publishPatch("20170301", "20170315", {kToNewer});
  std::filesystem::create_directory(documentsFile("zarbuto-20170315.db"));
  downloader()->checkForUpdate();
  EXPECT_EQ(finalReport().back(), "patchFailed Couldn't move new db to Documents");
  EXPECT_EQ(delegate_->events.front(), "progress");
  EXPECT_TRUE(restaurants_->ready());
  EXPECT_EQ(restaurants_->databasePath(), documentsFile("zarbuto-20170301.db"));
  EXPECT_EQ(applicationSupportListing(), Events{});
  EXPECT_EQ(delegate_->finals, 1u);

  platform::NSFileManager::defaultManager().removeItem(documentsFile("zarbuto-20170315.db"));
  delegate_->events.clear();
  const size_t before = server_.requests().size();
  downloader()->checkForUpdate();
  EXPECT_EQ(finalReport().back(), "complete");
  const Events requests = server_.requests();
  EXPECT_EQ(Events(requests.begin() + before, requests.end()),
            (Events{"GET /ios/last.txt", "GET /ios/zarbuto-20170315.db"}));
  EXPECT_EQ(documentsListing(), (Events{"zarbuto-20170301.db", "zarbuto-20170315.db"}));
}

// Every setting the update writes is checked: one the settings file cannot take stops the
// update with a message that says what and why, and the update never goes on without it (not on
// a guide's address an earlier update left, which names a guide of another date; not with a
// patch the database object would not find). Nothing is fetched after the failed write, and the
// guide in use stays.
TEST_F(DownloaderPatchTest, ASettingTheUpdateCannotStoreStopsItAndSaysWhy) {
  publishPatch("20170301", "20170315", {kToNewer});
  // What an earlier update left: the address of a far later guide, served.
  const std::string earlier = files_.file("zarbuto-99991231.db");
  buildGuide("99991231", earlier);
  TestHTTPServer::Answer far;
  far.file = earlier;
  server_.route("/far/zarbuto-99991231.db", far);
  platform::NSUserDefaults& defaults = platform::NSUserDefaults::standardUserDefaults();
  defaults.setString("full-db-url", server_.url("/far/zarbuto-99991231.db"));
  const std::string settings = defaults.filePath();
  // Something in the way of the settings file's replacement: no write reaches it.
  auto blockSettings = [&] {
    std::filesystem::remove_all(settings);
    std::filesystem::create_directories(settings + "/in-the-way");
  };
  struct Case {
    const char* name;
    const char* blockedAt;  // the event at which the settings stop being written; "" at once
    Events report;
    Events requests;
  } cases[] = {
      {"the date asked for",
       "",
       {"error 11 couldn't store the update's date in the settings: the settings file could not "
        "be written"},
       {"GET /ios/last.txt"}},
      {"the patch handed over",
       "patchStarted",
       {"progress", "patchStarted", "downloadingPatch",
        "error 11 couldn't store the update's patch in the settings: the settings file could not "
        "be written"},
       {"GET /ios/last.txt", "GET /ios/u2/update-20170301-20170315.zip"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = server_.requests().size();
    delegate_->events.clear();
    delegate_->onEvent = [&](const std::string& event) {
      if (event == c.blockedAt) blockSettings();
    };
    if (std::string(c.blockedAt).empty()) blockSettings();
    downloader()->checkForUpdate();
    EXPECT_EQ(finalReport(), c.report);
    const Events requests = server_.requests();
    EXPECT_EQ(Events(requests.begin() + before, requests.end()), c.requests);
    EXPECT_EQ(documentsListing(), (Events{"zarbuto-20170301.db"}));
    EXPECT_EQ(applicationSupportListing(), Events{});
    EXPECT_EQ(dateFormatterA().stringFromDate(*restaurants_->databaseVersionDate()), "20170301");
    delegate_->onEvent = nullptr;
    std::filesystem::remove_all(settings);
    EXPECT_TRUE(defaults.synchronize());
  }
}

// The patch asked for is the one named by the address the app asked for, whatever redirect the
// server answers with: an archive of other dates reached by a redirect gives up no patch.
TEST_F(DownloaderPatchTest, ARedirectLeadsToNoOtherPatch) {
  publishPatch("20170301", "99991231",
               {"UPDATE extras SET val='99991231' WHERE key='version_date'"});
  test::TestHTTPServer::Answer redirect;
  redirect.status = 302;
  redirect.headers = {{"Location", server_.url("/ios/u2/update-20170301-99991231.zip")}};
  server_.route("/ios/u2/update-20170301-20170315.zip", redirect);
  downloader()->checkForUpdate();
  EXPECT_EQ(finalReport().back(), "complete");
  EXPECT_EQ(documentsListing(), (Events{"zarbuto-20170301.db", "zarbuto-20170315.db"}));
  EXPECT_TRUE(PatchApplier::wasGivenUp("20170301", "20170315"));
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

TEST(PatchFileNameTest, TheArchiveNamesItsPatch) {
  EXPECT_EQ(patchFileNameOfArchive("/ios/u2/update-20170301-20170315.zip"),
            "update-20170301-20170315.db");
  EXPECT_EQ(patchFileNameOfArchive("update-20170301-20170315.zip"), "update-20170301-20170315.db");
  for (const char* path : {"/ios/u2/update-20170301-20170315.db", "/ios/u2/update.zip", "/ios/u2/",
                           "", "/ios/u2/update-20170301-2017031.zip",
                           "/ios/u2/.20170301-20170315.zip", "/ios/u2/a\\20170301-20170315.zip"}) {
    EXPECT_EQ(patchFileNameOfArchive(path), std::nullopt) << path;
  }
}

}  // namespace
