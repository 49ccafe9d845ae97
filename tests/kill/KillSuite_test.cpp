// Updates killed at every step of their file work. For each kind of update (the whole guide,
// a patch, a copied-in guide) a child process (kill_child) runs it once to the end to count its
// steps, then once per step from the same starting container, ending itself with SIGKILL right
// before that step. Each run but the last must end so, at its step, leaving the files that step
// would change as they were (CutEvidence.h): a hook that never fires, or fires after its step,
// fails here. After each kill the app starts again here on the container the child left and
// must: come up on the guide whenever a guide file was there (never the walkthrough), open
// a guide that passes "PRAGMA quick_check", leave no debris once its launch work is done, and
// end a retried update in the newest guide.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "CutEvidence.h"
#include "core/SharedQueue.h"
#include "database/Restaurants.h"
#include "guide/GuideBuilder.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "platform/foundation/WorkerActivity.h"
#include "support/AppShellFixture.h"
#include "support/BuildPaths.h"
#include "support/ContainerDebris.h"
#include "support/Patience.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/TestHTTPServer.h"
#include "updates/Downloader.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kArchivePassword = "k1ll-Arch1ve-pw";
constexpr const char* kOldGuide = "zarbuto-20170301.db";
constexpr const char* kNewGuide = "zarbuto-20170315.db";

// Records the final report of an update.
class FinalReport final : public DownloaderDelegate {
 public:
  void downloadDidFinishWithError(const platform::NSError& error) override {
    report = "error " + std::to_string(error.code) + " " + error.localizedDescription;
  }
  void downloadProgress(int64_t, int64_t) override {}
  void downloadDidComplete() override { report = "complete"; }
  void downloadingPatch() override {}
  void patchStarted() override {}
  void patchProgress(int64_t, int64_t) override {}
  void patchSuceeded() override { report = "patchSuceeded"; }
  void patchFailed(const std::string& message) override { report = "patchFailed " + message; }
  void downloadUpToDate() override { report = "up to date"; }

  std::string report;
};

class KillSuiteTest : public test::AppShellTest {
 protected:
  void SetUp() override {
    guide::GuideDescription old = test::smallGuide();
    std::string error;
    ASSERT_TRUE(guide::buildGuide(old, files_.file(kOldGuide), test::kTestGuideKey, &error))
        << error;
    guide::GuideDescription newer = old;
    newer.setVersionDate("20170315");
    newer.restaurants[0].name = "Casa Pepe Dos";
    ASSERT_TRUE(guide::buildGuide(newer, files_.file(kNewGuide), test::kTestGuideKey, &error))
        << error;
    test::TestHTTPServer::Answer guideAnswer;
    guideAnswer.file = files_.file(kNewGuide);
    server_.route(std::string("/ios/") + kNewGuide, guideAnswer);
    server_.route("/ios/last.txt", 200,
                  "20170315|" + server_.url(std::string("/ios/") + kNewGuide) + "\n");
    const std::string patch = files_.file(guide::patchFileName("20170301", "20170315"));
    const std::vector<std::string> statements = {
        "UPDATE restaurants SET name='Casa Pepe Dos' WHERE id=100",
        "UPDATE extras SET val='20170315' WHERE key='version_date'"};
    ASSERT_TRUE(guide::buildPatch(statements, patch));
    const std::string archive = files_.file(guide::patchArchiveName("20170301", "20170315"));
    ASSERT_TRUE(guide::buildPatchArchive(patch, archive, kArchivePassword, &error)) << error;
    test::TestHTTPServer::Answer archiveAnswer;
    archiveAnswer.file = archive;
    server_.route("/ios/u2/" + guide::patchArchiveName("20170301", "20170315"), archiveAnswer);
  }

  void TearDown() override {
    if (launched_) settle();
    test::AppShellTest::TearDown();
    platform::resetForTests();
  }

  // Runs the child on `home` for `update`, ending it at `step` (0: never).
  test::ProgramResult runChild(const std::string& home, const std::string& update, long step) {
    test::ProgramRun run;
    run.path = test::binaryDir() + "/bin/kill_child";
    run.args = {home, update, std::to_string(step)};
    if (update == "copy-in") run.args.push_back(files_.file(kNewGuide));
    run.environment = {{"ZARBUTO_GUIDE_KEY", test::kTestGuideKey},
                       {"ZARBUTO_UPDATE_SERVER_HOST", server_.hostSetting()},
                       {"ZARBUTO_PATCH_ARCHIVE_PASSWORD", kArchivePassword}};
    return test::runProgram(run);
  }

  // A fresh container for one run of `update`, as it is before the update starts.
  std::string startingContainer(const std::string& update) {
    const std::string home = runs_.file(update + "-" + std::to_string(++runCount_));
    fs::create_directories(home + "/Documents");
    if (update == "patch") fs::copy_file(files_.file(kOldGuide), home + "/Documents/" + kOldGuide);
    return home;
  }

  // The program starts again on `home`, as after a kill: the platform as new, the container
  // the child left.
  void restart(const std::string& home) {
    if (launched_) settle();
    launched_ = true;
    platform::resetForTests();
    platform::setContainerHome(home);
    platform::overrideDeploymentSettingForTests("GuideKey", test::kTestGuideKey);
    platform::overrideDeploymentSettingForTests("UpdateServerHost", server_.hostSetting());
    platform::overrideDeploymentSettingForTests("PatchArchivePassword", kArchivePassword);
    registerAppStoryboards();
    installUpdateMachinery();
    setShellServices(std::make_shared<test::RecordingShellServices>());
  }

  // Lets the work of other threads end and the main queue run what they queued.
  void settle() {
    for (int round = 0; round < 3; ++round) {
      sharedOperationQueue().waitUntilAllOperationsAreFinished();
      if (auto restaurants = Restaurants::shared()) restaurants->waitForBackgroundWork();
      platform::waitUntilActivitiesSettle(30);
      platform::runUntilIdle();
    }
  }

  // Runs the main loop until `done` holds (bounded, real time).
  bool pumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 3000 && !done(); ++i) platform::runMainLoopUntil(done, 0.02);
    return done();
  }

  // The child ended itself at `step` (the last step may also be left untaken: a run can take a
  // step fewer than the counting one), and the step it announced was not taken: the files it
  // names are as they were at the cut, and what the step would have done is not done. (A remove
  // may be announced for a file that is not there: clearing the way costs nothing then.)
  static void checkCut(const test::ProgramResult& run, long step, bool last) {
    const std::optional<kill_evidence::Cut> cut = kill_evidence::findCut(run.err);
    if (last && !cut && run.signal == 0) {
      EXPECT_EQ(run.exitCode, 0) << run.err;
      return;
    }
    ASSERT_TRUE(cut) << "no cut at step " << step << "\n" << run.err;
    EXPECT_EQ(run.signal, SIGKILL) << run.err;
    EXPECT_EQ(cut->step, step);
    SCOPED_TRACE(cut->what + " " + cut->path);
    EXPECT_EQ(kill_evidence::fileState(cut->path), cut->pathState);
    if (!cut->from.empty()) {
      EXPECT_EQ(kill_evidence::fileState(cut->from), cut->fromState);
    }
    const std::string& what = cut->what;
    if (what == "write" || what == "mkdir" || what == "copy") {
      EXPECT_EQ(cut->pathState, "absent");  // not yet made
    }
    if (what == "exclude" || what == "chmod") {
      EXPECT_NE(cut->pathState, "absent");  // there, its mark or mode not yet set
    }
    if (what == "move" || what == "copy") {
      ASSERT_FALSE(cut->from.empty());
      EXPECT_NE(cut->fromState, "absent");  // the source not yet taken
    }
  }

  // Starts the app on what the child left after its kill at `step` and checks it.
  void checkAfterKill(const std::string& home, const std::string& update, long step) {
    SCOPED_TRACE(update + " killed at step " + std::to_string(step));
    restart(home);
    bool guideThere = false;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(home + "/Documents", ignored)) {
      guideThere = guideThere || Restaurants::isCandidateName(entry.path().filename().string());
    }
    auto delegate = launch();
    auto root = delegate->window() ? delegate->window()->rootViewController() : nullptr;
    const std::string screen = root ? root->className() : "none";
    if (guideThere) {
      EXPECT_NE(screen, "WTPage1ViewController");
    }
    EXPECT_EQ(Restaurants::shared()->ready(), guideThere);
    settle();
    if (Restaurants::shared()->ready()) {
      EXPECT_TRUE(test::guideIsSound(Restaurants::shared()->databasePath()))
          << Restaurants::shared()->databasePath();
    }
    EXPECT_EQ(test::containerDebris(home), std::vector<std::string>{});

    // The update once more: it ends in the newest guide.
    auto report = std::make_shared<FinalReport>();
    Downloader::shared()->setDelegate(report);
    Downloader::shared()->checkForUpdate();
    ASSERT_TRUE(pumpUntil([&] { return !report->report.empty(); }));
    EXPECT_TRUE(report->report == "complete" || report->report == "patchSuceeded" ||
                report->report == "up to date")
        << report->report;
    if (report->report == "complete") Restaurants::shared()->open();
    settle();
    EXPECT_TRUE(Restaurants::shared()->ready());
    EXPECT_EQ(fs::path(Restaurants::shared()->databasePath()).filename(), kNewGuide);
    EXPECT_EQ(Restaurants::shared()->brief(100)->name, "Casa Pepe Dos");
    EXPECT_TRUE(test::guideIsSound(Restaurants::shared()->databasePath()));
    EXPECT_EQ(test::containerDebris(home), std::vector<std::string>{});
  }

  // Counts the steps of `update`, then kills it at each of them whose place among them falls to
  // `slice` (0-based) of `slices`: each slice is a test of its own, so that the suite runs on as
  // many processors as the run has and no test comes near the time limit of one. The sanitizer
  // build takes every other step (test::kCutStepStride).
  void killAtEveryStep(const std::string& update, int slice, int slices) {
    const test::ProgramResult whole = runChild(startingContainer(update), update, 0);
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    std::istringstream out(whole.out);
    std::string word;
    long steps = 0;
    out >> word >> steps;
    ASSERT_EQ(word, "steps") << whole.out;
    ASSERT_GT(steps, 0);
    std::cerr << update << ": " << steps << " steps\n";
    for (long step = 1 + slice * test::kCutStepStride; step <= steps;
         step += slices * test::kCutStepStride) {
      const std::string home = startingContainer(update);
      const test::ProgramResult killed = runChild(home, update, step);
      EXPECT_FALSE(killed.timedOut) << killed.err;
      {
        SCOPED_TRACE(update + " killed at step " + std::to_string(step));
        checkCut(killed, step, step == steps);
      }
      checkAfterKill(home, update, step);
      if (HasFatalFailure()) return;
      fs::remove_all(home, ignored_);
    }
  }

  test::TempDir files_;
  test::TempDir runs_;
  test::TestHTTPServer server_;
  int runCount_ = 0;
  bool launched_ = false;
  std::error_code ignored_;
};

// Which update, and which of its slices of steps.
struct Slice {
  const char* update;
  int slice;
  int slices;
};

class KillSuiteSliceTest : public KillSuiteTest, public testing::WithParamInterface<Slice> {};

TEST_P(KillSuiteSliceTest, KilledAtEachStep) {
  killAtEveryStep(GetParam().update, GetParam().slice, GetParam().slices);
}

// A whole-guide download takes about 34 steps, a patch about 68, a copy-in about 8.
INSTANTIATE_TEST_SUITE_P(Updates, KillSuiteSliceTest,
                         testing::Values(Slice{"download", 0, 2}, Slice{"download", 1, 2},
                                         Slice{"patch", 0, 6}, Slice{"patch", 1, 6},
                                         Slice{"patch", 2, 6}, Slice{"patch", 3, 6},
                                         Slice{"patch", 4, 6}, Slice{"patch", 5, 6},
                                         Slice{"copy-in", 0, 1}),
                         [](const testing::TestParamInfo<Slice>& info) {
                           std::string name = info.param.update;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name + "_" + std::to_string(info.param.slice + 1) + "_of_" +
                                  std::to_string(info.param.slices);
                         });

}  // namespace
