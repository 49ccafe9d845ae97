// Launches after a run that was killed in the middle of an update: what the person sees first.
// The killed run is modelled by what it leaves in the data container (a pending patch, a
// working copy, a finished transfer nobody heard of); the program then starts afresh (the
// platform reset) and launches the app as the process entry does.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/SharedQueue.h"
#include "database/AppEnding.h"
#include "database/PatchApplier.h"
#include "database/Restaurants.h"
#include "guide/GuideBuilder.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkerActivity.h"
#include "platform/services/BackgroundTransferStore.h"
#include "platform/services/NSURLSession.h"
#include "support/AppShellFixture.h"
#include "support/HeldFileStep.h"
#include "support/TempDir.h"
#include "support/TestHTTPServer.h"
#include "updates/Downloader.h"
#include "updates/DownloaderFixture.h"
#include "updates/WTDownloadViewController.h"
#include "updates/WTPage1ViewController.h"

namespace {

namespace fs = std::filesystem;

class LaunchAfterKillTest : public test::AppShellTest {
 protected:
  LaunchAfterKillTest() {
    platform::overrideDeploymentSettingForTests("UpdateServerHost", server_.hostSetting());
  }
  void TearDown() override {
    if (auto restaurants = Restaurants::shared()) restaurants->waitForBackgroundWork();
    platform::waitUntilActivitiesSettle(20);
    test::AppShellTest::TearDown();
    platform::resetForTests();
  }

  // The program ends as a killed process does; only the data container stays.
  void endProgram() {
    const std::string home = platform::containerHome();
    platform::resetForTests();
    platform::setContainerHome(home);
    platform::overrideDeploymentSettingForTests("GuideKey", test::kTestGuideKey);
    platform::overrideDeploymentSettingForTests("UpdateServerHost", server_.hostSetting());
    registerAppStoryboards();
    installUpdateMachinery();
    setShellServices(std::make_shared<test::RecordingShellServices>());
  }

  std::string rootClass(const AppDelegate& delegate) const {
    auto root = delegate.window() ? delegate.window()->rootViewController() : nullptr;
    return root ? root->className() : "none";
  }

  // Runs the main loop until `done` holds (bounded, real time), for work of other threads.
  bool pumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 3000 && !done(); ++i) platform::runMainLoopUntil(done, 0.02);
    return done();
  }

  // A patch from the small guide's date to 2017-03-15 at `path`: it renames place 100.
  static void writePatch(const std::string& path) {
    const std::vector<std::string> statements = {
        "UPDATE restaurants SET name='Casa Pepe Dos' WHERE id=100",
        "UPDATE extras SET val='20170315' WHERE key='version_date'"};
    ASSERT_TRUE(guide::buildPatch(statements, path));
  }

  // That patch, pending in Application Support.
  void pendPatch() {
    const std::string path =
        platform::applicationSupportPath() + "/" + guide::patchFileName("20170301", "20170315");
    ASSERT_NO_FATAL_FAILURE(writePatch(path));
    platform::NSUserDefaults::standardUserDefaults().setString("patch-available", path);
  }

  // The small guide of 2017-03-15, served whole and named by the site's update info.
  void serveWholeGuide() {
    const std::string served = files_.file("zarbuto-20170315.db");
    guide::GuideDescription description = test::smallGuide();
    description.setVersionDate("20170315");
    std::string error;
    ASSERT_TRUE(guide::buildGuide(description, served, test::kTestGuideKey, &error)) << error;
    test::TestHTTPServer::Answer answer;
    answer.file = served;
    server_.route("/ios/zarbuto-20170315.db", answer);
    server_.route("/ios/last.txt", 200,
                  "20170315|" + server_.url("/ios/zarbuto-20170315.db") + "\n");
  }

  test::TempDir files_;
  test::TestHTTPServer server_;
};

// A guide with a patch left pending: the guide in use shows at once, and the patched one comes
// in without the walkthrough ever showing; also when a killed application left its working copy.
TEST_F(LaunchAfterKillTest, APendingPatchNeverBringsUpTheWalkthrough) {
  for (bool workingCopyLeft : {false, true}) {
    SCOPED_TRACE(workingCopyLeft ? "working copy left" : "patch pending");
    startOver();
    writeGuide(test::smallGuide());
    pendPatch();
    if (workingCopyLeft) {
      std::ofstream(platform::applicationSupportPath() + "/zarbuto-20170301.db") << "half a copy";
    }
    endProgram();
    auto delegate = launch();
    EXPECT_EQ(rootClass(*delegate), "SideMenuContainer");
    EXPECT_TRUE(Restaurants::shared()->ready());
    Restaurants::shared()->waitForBackgroundWork();
    platform::runUntilIdle();
    EXPECT_EQ(rootClass(*delegate), "SideMenuContainer");
    EXPECT_EQ(fs::path(Restaurants::shared()->databasePath()).filename(), "zarbuto-20170315.db");
    EXPECT_EQ(Restaurants::shared()->brief(100)->name, "Casa Pepe Dos");
    Restaurants::shared()->waitForBackgroundWork();  // the guide before goes off the main thread
    EXPECT_FALSE(inDocuments("zarbuto-20170301.db"));
    EXPECT_TRUE(fs::is_empty(platform::applicationSupportPath()));
  }
}

// A run killed after its whole download had finished but before it installed the guide: the
// next launch's walkthrough shows the download screen, which the installation reaches, and the
// person goes on into the app.
TEST_F(LaunchAfterKillTest, AFinishedTransferNobodyHeardOfIsInstalledAndShown) {
  ASSERT_NO_FATAL_FAILURE(serveWholeGuide());
  platform::NSURLSession::setDeliveriesHeldForTests(true);
  Downloader::shared()->checkForUpdate();
  ASSERT_TRUE(pumpUntil(test::storedTransferCompleted));
  endProgram();

  auto delegate = launch();
  auto page =
      std::dynamic_pointer_cast<WTPage1ViewController>(delegate->window()->rootViewController());
  ASSERT_TRUE(page);
  auto download = page->downloadVC();
  ASSERT_TRUE(pumpUntil([&] {
    auto container = page->container.lock();
    auto start = download->startButton.lock();
    return container && container->subviews().size() == 1 &&
           container->subviews().front() == download->view() && start && !start->isHidden();
  }));
  EXPECT_TRUE(Restaurants::shared()->ready());
  EXPECT_EQ(fs::path(Restaurants::shared()->databasePath()).filename(), "zarbuto-20170315.db");
  EXPECT_EQ(server_.requestCount("/ios/zarbuto-20170315.db"), 1u);
}

// A run killed after its patch transfer had finished, before it applied the patch, on the main
// interface: the next launch hands the transfer's events over, and the patch comes in with no
// screen of the updates opened and no check asked for.
TEST_F(LaunchAfterKillTest, AFinishedPatchTransferIsAppliedAtTheNextLaunch) {
  writeGuide(test::smallGuide());
  platform::overrideDeploymentSettingForTests("PatchArchivePassword", test::kTestArchivePassword);
  const std::string patch = files_.file(guide::patchFileName("20170301", "20170315"));
  ASSERT_NO_FATAL_FAILURE(writePatch(patch));
  const std::string archive = files_.file(guide::patchArchiveName("20170301", "20170315"));
  std::string error;
  ASSERT_TRUE(guide::buildPatchArchive(patch, archive, test::kTestArchivePassword, &error))
      << error;
  test::TestHTTPServer::Answer answer;
  answer.file = archive;
  server_.route("/ios/u2/" + guide::patchArchiveName("20170301", "20170315"), answer);
  server_.route("/ios/last.txt", 200, "20170315|" + server_.url("/ios/zarbuto-20170315.db") + "\n");
  ASSERT_TRUE(Restaurants::shared()->ready());
  platform::NSURLSession::setDeliveriesHeldForTests(true);
  Downloader::shared()->checkForUpdate();
  ASSERT_TRUE(pumpUntil(test::storedTransferCompleted));
  endProgram();
  platform::overrideDeploymentSettingForTests("PatchArchivePassword", test::kTestArchivePassword);

  auto delegate = launch();
  EXPECT_EQ(rootClass(*delegate), "SideMenuContainer");
  ASSERT_TRUE(pumpUntil([] {
    return fs::path(Restaurants::shared()->databasePath()).filename() == "zarbuto-20170315.db";
  }));
  EXPECT_EQ(Restaurants::shared()->brief(100)->name, "Casa Pepe Dos");
  EXPECT_EQ(rootClass(*delegate), "SideMenuContainer");
  EXPECT_EQ(server_.requestCount("/ios/u2/" + guide::patchArchiveName("20170301", "20170315")), 1u);
}

// A run killed after its patch transfer had ended with the server's 404 (no patch from the guide
// in use), before it heard of it: the next launch is handed the transfer as its session is made,
// here before the session is kept (a delegate queue quicker than its maker), and the whole guide
// follows, once.
TEST_F(LaunchAfterKillTest, APatchTheServerDidNotHaveHandedOverAtTheSessionsStartBringsTheGuide) {
  writeGuide(test::smallGuide());
  ASSERT_NO_FATAL_FAILURE(serveWholeGuide());
  ASSERT_TRUE(Restaurants::shared()->ready());
  platform::NSURLSession::setDeliveriesHeldForTests(true);
  Downloader::shared()->checkForUpdate();
  ASSERT_TRUE(pumpUntil(test::storedTransferCompleted));
  EXPECT_EQ(server_.requestCount("/ios/u2/" + guide::patchArchiveName("20170301", "20170315")), 1u);
  endProgram();
  platform::NSURLSession::setStartDeliveredFirstForTests(true);

  auto delegate = launch();
  EXPECT_EQ(rootClass(*delegate), "SideMenuContainer");
  // Installed beside the guide in use, which the next open (or the updates screen) puts in place.
  ASSERT_TRUE(pumpUntil([&] {
    return inDocuments("zarbuto-20170315.db") &&
           platform::NSUserDefaults::standardUserDefaults().stringForKey("downloader-state") ==
               "Idle";
  }));
  EXPECT_EQ(server_.requestCount("/ios/zarbuto-20170315.db"), 1u);
  EXPECT_EQ(rootClass(*delegate), "SideMenuContainer");
}

// A run ended after it had handed its patch to the database object, before its session had
// recorded the patch's transfer as delivered: the next launch finds the patch pending (and leaves
// it to a worker, held here as it copies the guide) and is handed the transfer again. The patch
// comes in once, and the update ends up to date: the copy delivered again neither takes the place
// of the patch being applied nor is said not to apply.
TEST_F(LaunchAfterKillTest, APatchTransferDeliveredAgainWhileTheLaunchAppliesItEndsUpToDate) {
  writeGuide(test::smallGuide());
  platform::overrideDeploymentSettingForTests("PatchArchivePassword", test::kTestArchivePassword);
  const std::string patch = files_.file(guide::patchFileName("20170301", "20170315"));
  ASSERT_NO_FATAL_FAILURE(writePatch(patch));
  const std::string archiveName = guide::patchArchiveName("20170301", "20170315");
  const std::string archive = files_.file(archiveName);
  std::string error;
  ASSERT_TRUE(guide::buildPatchArchive(patch, archive, test::kTestArchivePassword, &error))
      << error;
  test::TestHTTPServer::Answer answer;
  answer.file = archive;
  server_.route("/ios/u2/" + archiveName, answer);
  server_.route("/ios/last.txt", 200, "20170315|" + server_.url("/ios/zarbuto-20170315.db") + "\n");
  ASSERT_TRUE(Restaurants::shared()->ready());
  platform::NSURLSession::setDeliveriesHeldForTests(true);
  Downloader::shared()->checkForUpdate();
  ASSERT_TRUE(pumpUntil(test::storedTransferCompleted));
  pendPatch();
  endProgram();
  platform::overrideDeploymentSettingForTests("PatchArchivePassword", test::kTestArchivePassword);

  test::HeldFileStep launchPatch(
      [](std::string_view what, const std::string& path, const std::string&) {
        return what == "copy" && path.starts_with(platform::applicationSupportPath());
      });
  auto delegate = launch();
  auto heard = std::make_shared<test::RecordingDownloaderDelegate>();
  Downloader::shared()->setDelegate(heard);
  // The transfer delivered (its patch unpacked, the hand-over queued) while the patch is held.
  ASSERT_TRUE(pumpUntil([&] {
    return launchPatch.reached() &&
           platform::BackgroundTransferStore(Downloader::kBackgroundID).records().empty();
  }));
  platform::runUntilIdle();
  launchPatch.release();
  ASSERT_TRUE(pumpUntil([&] { return heard->finals > 0; }));
  EXPECT_EQ(heard->events.back(), "up to date");
  Restaurants::shared()->waitForBackgroundWork();
  platform::runUntilIdle();
  EXPECT_EQ(heard->finals, 1u);
  EXPECT_EQ(fs::path(Restaurants::shared()->databasePath()).filename(), "zarbuto-20170315.db");
  EXPECT_EQ(Restaurants::shared()->brief(100)->name, "Casa Pepe Dos");
  EXPECT_TRUE(fs::is_empty(platform::applicationSupportPath()));
  EXPECT_FALSE(PatchApplier::wasGivenUp("20170301", "20170315"));
  EXPECT_EQ(server_.requestCount("/ios/u2/" + archiveName), 1u);
}

// What a killed run leaves behind goes at the next launch: working copies, patch files no
// longer pending, unpacking folders, side indexes half built or prepared for a guide that never
// came, and the temporary files of interrupted atomic writes. (A pending patch stays: the
// launches above apply it.)
TEST_F(LaunchAfterKillTest, ALaunchRemovesWhatAKilledRunLeft) {
  writeGuide(test::smallGuide());
  const std::string support = platform::applicationSupportPath();
  const std::string caches = platform::cachesPath();
  const std::string temporary = platform::temporaryPath();
  const std::string sessions =
      platform::BackgroundTransferStore::folderFor(Downloader::kBackgroundID);
  const std::string preferences = platform::preferencesPath();
  fs::create_directories(sessions);
  fs::create_directories(temporary + "/patch-Ab12Cd");
  const std::vector<std::string> debris = {
      support + "/zarbuto-20170301.db",
      support + "/zarbuto-20170301.db-journal",
      support + "/update-20170215-20170301.db",
      caches + "/fts-next.db",
      caches + "/fts-next.db.part",
      caches + "/fts.db.part",
      caches + "/fts.db.part-journal",
      temporary + "/patch-Ab12Cd/update-20170301-20170315.db",
      sessions + "/tasks.plist.tmp-999999-3",
      sessions + "/7.part",
      preferences + "/com.zarbuto.guide.plist.tmp-999999-1",
  };
  for (const std::string& path : debris) std::ofstream(path) << "left by a killed run";
  const std::string otherFile = temporary + "/keep.txt";
  std::ofstream(otherFile) << "not ours to remove";
  endProgram();

  auto delegate = launch();
  EXPECT_EQ(rootClass(*delegate), "SideMenuContainer");
  // (The launch builds the side index, beside "fts.db" while it runs.)
  Restaurants::shared()->waitForBackgroundWork();
  for (const std::string& path : debris) EXPECT_FALSE(fs::exists(path)) << path;
  EXPECT_FALSE(fs::exists(temporary + "/patch-Ab12Cd"));
  EXPECT_TRUE(fs::exists(otherFile));
  EXPECT_TRUE(inDocuments("zarbuto-20170301.db"));
}

// The files of the side index in Caches ("fts.db", "fts-next.db", what a build writes beside
// them).
std::vector<std::string> indexFiles() {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(platform::cachesPath(), ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("fts")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The app ending stops the side index being built, for the guide in use or for one prepared
// ahead of its install (after a patch or a download): nothing of it is left, and the next launch
// builds the index of the guide it opens. (The build stops at the next place it reads whatever
// is left: SearchIndex_test; what a killed build leaves goes at the next launch: above.)
TEST_F(LaunchAfterKillTest, TheAppEndingStopsSideIndexBuildsAndTheNextLaunchBuildsIt) {
  writeGuide(test::smallGuide());
  auto delegate = launch();
  std::shared_ptr<Restaurants> restaurants = Restaurants::shared();
  restaurants->waitForBackgroundWork();
  ASSERT_EQ(restaurants->fullTextSearch("pepe"), (IdSet{100}));
  ASSERT_EQ(indexFiles(), (std::vector<std::string>{"fts.db"}));
  guide::GuideDescription newer = test::smallGuide();
  newer.restaurants[0].name = "Casa Paco";
  writeGuideDated(newer, "20170315");

  AppEnding::begin();
  // The newer guide is prepared without its index; the index of the guide in use is not built
  // again.
  std::thread([&] { restaurants->prepareReload(); }).join();
  restaurants->openSearchIndex(true);
  restaurants->waitForBackgroundWork();
  EXPECT_EQ(indexFiles(), std::vector<std::string>{});
  EXPECT_EQ(restaurants->fullTextSearch("pepe"), IdSet{});
  restaurants.reset();

  endProgram();
  delegate = launch();
  EXPECT_EQ(rootClass(*delegate), "SideMenuContainer");
  Restaurants::shared()->waitForBackgroundWork();
  EXPECT_EQ(fs::path(Restaurants::shared()->databasePath()).filename(), "zarbuto-20170315.db");
  EXPECT_EQ(Restaurants::shared()->fullTextSearch("paco"), (IdSet{100}));
  EXPECT_EQ(indexFiles(), (std::vector<std::string>{"fts.db"}));
}

// A patch whose application ended the process twice is given up (the guide in use stays) and
// recorded so; once is not enough.
TEST_F(LaunchAfterKillTest, APatchWhoseApplicationWasCutShortTwiceIsGivenUp) {
  for (int64_t cutShort : {1, 2}) {
    SCOPED_TRACE(cutShort);
    startOver();
    writeGuide(test::smallGuide());
    pendPatch();
    auto& defaults = platform::NSUserDefaults::standardUserDefaults();
    platform::PlistDictionary attempts;
    attempts["path"] = *defaults.stringForKey("patch-available");
    attempts["count"] = cutShort;
    defaults.setObject("patch-attempts", platform::PlistValue(std::move(attempts)));
    endProgram();
    auto delegate = launch();
    Restaurants::shared()->waitForBackgroundWork();
    platform::runUntilIdle();
    EXPECT_EQ(rootClass(*delegate), "SideMenuContainer");
    EXPECT_EQ(fs::path(Restaurants::shared()->databasePath()).filename(),
              cutShort == 1 ? "zarbuto-20170315.db" : "zarbuto-20170301.db");
    auto& after = platform::NSUserDefaults::standardUserDefaults();
    EXPECT_FALSE(after.objectForKey("patch-available"));
    EXPECT_FALSE(after.objectForKey("patch-attempts"));
    EXPECT_TRUE(fs::is_empty(platform::applicationSupportPath()));
    // Given up for good: the next update takes the whole guide, not this patch again.
    EXPECT_EQ(PatchApplier::wasGivenUp("20170301", "20170315"), cutShort == 2);
  }
}

}  // namespace
