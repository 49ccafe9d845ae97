// The info screen and its progress cell: the rows, the update row's texts, the progress row
// that replaces it while an update runs, and what each report of the downloader shows.
#include <gtest/gtest.h>

#include <cstdio>

#include "core/DefaultKeys.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/WorkerActivity.h"
#include "platform/uikit/UIStoryboard.h"
#include "support/AppShellFixture.h"
#include "support/HeldFileStep.h"
#include "support/TestHTTPServer.h"
#include "updates/Downloader.h"
#include "updates/InfoTableViewController.h"
#include "updates/ProgressCell.h"
#include "updates/UpdateChecker.h"

namespace {

using platform::NSIndexPath;

class InfoScreenTest : public test::AppShellTest {
 protected:
  void SetUp() override {
    guide::GuideDescription guide = test::smallGuide();
    guide.extras.push_back({"expire_date", "20991231"});
    writeGuide(guide);
    // The update server offers the guide in use: the check at launch finds it current.
    platform::overrideDeploymentSettingForTests("UpdateServerHost", server_.hostSetting());
    server_.route("/ios/last.txt", 200, kCurrent);
    delegate_ = launch();
    settleCheck();
    info_ = platform::UIStoryboard::storyboardWithName("Info_Settings")
                ->instantiate<InfoTableViewController>("info-view-controller");
    ASSERT_TRUE(info_);
    info_->loadViewIfNeeded();
    platform::runUntilIdle();  // the running-task answer
  }

  // Row 1 as text: the update row's labels and button, or the progress cell's.
  std::string row1() {
    auto cell = info_->cellForRowAtIndexPath(info_->tableView(), NSIndexPath{0, 1});
    if (auto progress = std::dynamic_pointer_cast<ProgressCell>(cell))
      return progressText(*progress);
    std::string out = cell->viewWithTagAs<platform::UILabel>(1)->text() + " | " +
                      cell->viewWithTagAs<platform::UILabel>(2)->text();
    auto button =
        cell->viewWithTagAs<platform::UIButton>(InfoTableViewController::kUpdateButtonTag);
    if (!button->isHidden()) out += " | button " + button->currentTitle().value_or("");
    if (!cell->viewWithTagAs<platform::UILabel>(4)->isHidden()) out += " | up-to-date mark";
    return out;
  }
  static std::string progressText(ProgressCell& cell) {
    auto bar = cell.progressView.lock();
    auto cancel = cell.cancelButton.lock();
    char value[16];
    std::snprintf(value, sizeof value, "%.2f", double(bar->progress()));
    std::string out = "progress \"" + cell.titleLabel.lock()->text() + "\" \"" +
                      cell.statusLabel.lock()->text() + "\" bar " +
                      (bar->bouncer().isHidden() ? value : "bouncing");
    out += cancel->isEnabled() ? " cancel" : " cancel disabled";
    if (cancel->alpha() != 1.0) out += " at " + std::to_string(cancel->alpha()).substr(0, 4);
    return out;
  }

  // Lets the update checker's checks end.
  static void settleCheck() {
    ASSERT_TRUE(platform::runMainLoopUntil(
        [] { return appUpdateChecker()->lastCheck() != UpdateChecker::CheckStatus::checking; }));
    platform::runUntilIdle();
  }

  static constexpr const char* kCurrent = "20170301|http://127.0.0.1/zarbuto-20170301.db";

  test::TestHTTPServer server_;
  std::shared_ptr<AppDelegate> delegate_;
  std::shared_ptr<InfoTableViewController> info_;
};

TEST_F(InfoScreenTest, NineRowsAndAnUpdateRowThatFollowsWhetherAnUpdateIsAvailable) {
  EXPECT_EQ(info_->tableView().numberOfRowsInSection(0), 9);
  EXPECT_EQ(row1(),
            "Zarbuto App v1.0 | The guide is up to date\n(version 2.1.20170301) | up-to-date mark");
  // The developer switch offers the update at once (the settings post the reload).
  platform::NSUserDefaults::standardUserDefaults().setBool(DefaultKeys::devUpdateAlwaysEnabled,
                                                           true);
  platform::NSNotificationCenter::defaultCenter().post("ZarbutoReloadInfoScreen");
  EXPECT_EQ(
      row1(),
      "Zarbuto App v1.0 | A newer guide is available\n(version 2.1.20170301) | button Update");
  auto contact = info_->cellForRowAtIndexPath(info_->tableView(), NSIndexPath{0, 2});
  EXPECT_EQ(contact->viewWithTagAs<platform::UILabel>(1)->text(), "CONTACT");
}

TEST_F(InfoScreenTest, TheGuideIsUpToDateOnlyAfterACheckThatSucceeded) {
  const std::string version = "\n(version 2.1.20170301)";
  ASSERT_EQ(row1(), "Zarbuto App v1.0 | The guide is up to date" + version + " | up-to-date mark");
  // The server goes down: a tap on the row checks again, and the check fails.
  server_.route("/ios/last.txt", 503, "down");
  platform::advance(InfoTableViewController::kManualCheckInterval);
  platform::LogCapture console;
  info_->didSelectRowAtIndexPath(info_->tableView(), NSIndexPath{0, 1});
  EXPECT_EQ(row1(), "Zarbuto App v1.0 | Checking for a newer guide\u2026" + version);
  settleCheck();
  EXPECT_EQ(row1(),
            "Zarbuto App v1.0 | The guide could not be checked for updates: tap to try "
            "again" +
                version);
  // The console says why, once for the failure however often the row shows it.
  row1();
  EXPECT_EQ(console.lines(),
            std::vector<std::string>{
                "The guide could not be checked for updates: The update information at " +
                server_.url("/ios/last.txt") +
                " could not be read: the server answered with code 503 (ZARBUTO_UPDATE_SERVER_HOST "
                "names the update server, such as http://127.0.0.1:8000)"});
  // The server is back: the next tap finds the guide current again.
  server_.route("/ios/last.txt", 200, kCurrent);
  info_->didSelectRowAtIndexPath(info_->tableView(), NSIndexPath{0, 1});
  settleCheck();
  EXPECT_EQ(row1(), "Zarbuto App v1.0 | The guide is up to date" + version + " | up-to-date mark");
  EXPECT_EQ(server_.requestCount("/ios/last.txt"), 3u);
  EXPECT_EQ(info_->progressMsg, "");  // the screen neither sets nor reads it
}

TEST_F(InfoScreenTest, TheProgressCellShowsMegabytesPercentagesAndMessages) {
  info_->showProgressCell();
  ProgressCell& cell = *info_->progressCell();
  cell.startDownload();
  EXPECT_EQ(row1(), "progress \"Updating the guide\" \"\" bar bouncing cancel");
  info_->downloadProgress(1'500'000, 3'000'000);
  EXPECT_EQ(row1(), "progress \"Updating the guide\" \"1.5 / 3.0 MB\" bar 0.50 cancel");
  info_->downloadProgress(2'500'000, -1);  // no length announced
  EXPECT_EQ(row1(), "progress \"Updating the guide\" \"2.5 MB\" bar bouncing cancel");
  info_->patchStarted();
  EXPECT_EQ(row1(), "progress \"Applying the update\" \"0.0%\" bar 0.00 cancel disabled at 0.75");
  info_->patchProgress(1, 3);
  EXPECT_EQ(row1(), "progress \"Applying the update\" \"33.3%\" bar 0.33 cancel disabled at 0.75");
  cell.showError("<b>timed out</b>");  // markup in a message is shown as it is
  EXPECT_EQ(row1(),
            "progress \"Applying the update\" \"Error: <b>timed out</b>\" bar 0.00 cancel disabled "
            "at 0.75");
}

TEST_F(InfoScreenTest, TheCancelButtonComesBackAfterEveryFinalReport) {
  struct Case {
    const char* report;
    std::function<void(InfoTableViewController&)> send;
    const char* row1;
  };
  const Case cases[] = {
      {"error",
       [](auto& s) {
         s.downloadDidFinishWithError({"Zarbuto", -1001, "timed out"});
       },
       "progress \"Updating the guide\" \"Error: timed out\" bar 0.00 cancel"},
      {"patch failed", [](auto& s) { s.patchFailed("failed to apply patches"); },
       "progress \"Updating the guide\" \"Error: failed to apply patches\" bar 0.00 cancel"},
      {"up to date", [](auto& s) { s.downloadUpToDate(); },
       "progress \"Applying the update\" \"The guide is up to date\" bar 0.00 cancel"},
      {"patched", [](auto& s) { s.patchSuceeded(); }, ""},
      {"whole guide", [](auto& s) { s.downloadDidComplete(); }, ""},
  };
  for (const Case& c : cases) {
    info_->showProgressCell();
    info_->patchStarted();  // the cancel button is disabled while a patch is applied
    c.send(*info_);
    auto cancel = info_->progressCell()->cancelButton.lock();
    EXPECT_TRUE(cancel->isEnabled()) << c.report;
    EXPECT_EQ(cancel->alpha(), 1.0) << c.report;
    if (*c.row1) {
      EXPECT_EQ(row1(), c.row1) << c.report;  // stays until the person cancels
      info_->progressCell()->cancelButtonTouched();
    }
    EXPECT_EQ(info_->cells()[1], InfoCellType::update) << c.report;
  }
}

// After an update whose source could not deliver its guide, the update row says which source
// failed, for which date and why, and, once the next source's guide is in, that it was taken; in
// the language in use. The line stays until the next update starts.
TEST_F(InfoScreenTest, TheUpdateRowSaysWhichSourceFailedAndWhoseGuideWasTaken) {
  const std::string status = "Zarbuto App v1.0 | The guide is up to date\n(version 2.1.20170301)\n";
  const UpdateSourceFailure local{
      {"http://casa.local.:8765/ios/last.txt", false, "20170401"},
      "download finished with code 404",
      UpdateSourceFailure::Source{"http://updates.example/ios/last.txt", true, "20170315"}};
  info_->showProgressCell();
  info_->downloadSourceFailed(local);
  info_->patchSuceeded();
  EXPECT_EQ(row1(), status +
                        "The guide of 20170401 from the local server at "
                        "http://casa.local.:8765/ios/last.txt could not be downloaded (download "
                        "finished with code 404); the guide of 20170315 from the update server was "
                        "taken instead. | up-to-date mark");
  platform::Localization::shared().setCurrentLanguage("es");
  EXPECT_EQ(row1(),
            "Zarbuto App v1.0 | La guía está al día\n(versión 2.1.20170301)\nNo se pudo descargar "
            "la guía del 20170401 del servidor local en http://casa.local.:8765/ios/last.txt "
            "(download finished with code 404); se tomó en su lugar la guía del 20170315 del "
            "servidor de actualizaciones. | up-to-date mark");
  platform::Localization::shared().setCurrentLanguage("en");

  // The update server failed after it, and nothing was taken: the first failure is said.
  UpdateSourceFailure server{
      {"http://updates.example/ios/last.txt", true, "20170315"}, "The request timed out.", {}};
  info_->showProgressCell();
  info_->downloadSourceFailed(server);
  info_->downloadDidFinishWithError({"Zarbuto", -1001, "The request timed out."});
  info_->progressCell()->cancelButtonTouched();
  EXPECT_EQ(row1(), status +
                        "The guide of 20170401 from the local server at "
                        "http://casa.local.:8765/ios/last.txt could not be downloaded (download "
                        "finished with code 404). | up-to-date mark");
  // A text that looks like a placeholder is shown as it is.
  server.reason = "{NEXT_FROM} {URL}";
  server.next = std::nullopt;
  info_->updateButtonTouched();  // a new update: the line goes
  EXPECT_EQ(info_->cells()[1], InfoCellType::progress);
  info_->downloadSourceFailed(server);
  info_->downloadUpToDate();
  info_->progressCell()->cancelButtonTouched();
  EXPECT_EQ(row1(), status +
                        "The guide of 20170315 from the update server could not be downloaded "
                        "({NEXT_FROM} {URL}). | up-to-date mark");
  ASSERT_TRUE(platform::waitUntilActivitiesSettle(20));  // the update the button started
  platform::runUntilIdle();
}

TEST_F(InfoScreenTest, CancelStopsTheDownloaderAndBringsTheUpdateRowBackFromTheLeft) {
  info_->showProgressCell();
  info_->progressCell()->cancelButtonTouched();
  const auto& updates = info_->tableView().updates();
  ASSERT_GE(updates.size(), 4u);
  EXPECT_EQ(updates[updates.size() - 4].toString(), "deleteRows [0,1] animation 2 (batch)");
  EXPECT_EQ(updates[updates.size() - 3].toString(), "insertRows [0,1] animation 1 (batch)");
  EXPECT_EQ(updates[updates.size() - 2].toString(), "deleteRows [0,1] animation 1 (batch)");
  EXPECT_EQ(updates[updates.size() - 1].toString(), "insertRows [0,1] animation 2 (batch)");
  EXPECT_EQ(info_->cells()[1], InfoCellType::update);
}

// Once the update installs its guide it can no longer be cancelled: the screen stops offering
// the cancel when it hears so, and a cancel the downloader refuses (tapped as the install began)
// keeps the progress row, saying why, until the install ends.
TEST_F(InfoScreenTest, ACancelTooLateKeepsTheProgressRowAndSaysTheGuideIsBeingInstalled) {
  const std::string installing =
      "progress \"Installing the guide (it can no longer be cancelled)\" \"\" bar 0.00 cancel "
      "disabled at 0.75";
  info_->updateButtonTouched();
  info_->progressCell()->downloadProgress(1500000, 3000000);
  info_->downloadInstalling();
  EXPECT_EQ(row1(),
            "progress \"Installing the guide (it can no longer be cancelled)\" \"1.5 / 3.0 MB\" "
            "bar 0.50 cancel disabled at 0.75");
  // The install failed: the title no longer says it goes on, and the cancel leads back.
  info_->downloadDidFinishWithError({"Zarbuto", 8, "DB file has no version information"});
  EXPECT_EQ(row1(),
            "progress \"Updating the guide\" \"Error: DB file has no version information\" bar "
            "0.00 cancel");
  info_->progressCell()->cancelButtonTouched();
  ASSERT_EQ(info_->cells()[1], InfoCellType::update);

  // The cancelled update has ended (its lookup, cancelled, reports so): a patch handed over
  // before then would be that update's, and go with it.
  ASSERT_TRUE(platform::waitUntilActivitiesSettle(20));
  platform::runUntilIdle();
  // The next update's patch, handed to the database object: its run is held while the person
  // cancels.
  const std::string patch = platform::applicationSupportPath() + "/update-20170301-20170315.db";
  ASSERT_TRUE(guide::buildPatch(
      std::vector<std::string>{"UPDATE extras SET val='20170315' WHERE key='version_date'"},
      patch));
  test::HeldFileStep run([](std::string_view what, const std::string& path, const std::string&) {
    return what == "copy" && path.starts_with(platform::applicationSupportPath());
  });
  info_->progressCell()->startDownload();
  info_->showProgressCell();
  Downloader::shared()->applyPatch(patch);
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return run.reached(); }, 20));
  info_->progressCell()->cancelButtonTouched();
  EXPECT_EQ(info_->cells()[1], InfoCellType::progress);
  EXPECT_EQ(row1(), installing);
  run.release();
  ASSERT_TRUE(
      platform::runMainLoopUntil([&] { return info_->cells()[1] == InfoCellType::update; }, 60));
  EXPECT_EQ(Restaurants::shared()->databaseVersion(), "2.1.20170315");
}

}  // namespace
