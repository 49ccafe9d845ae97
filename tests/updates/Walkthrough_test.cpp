// The walkthrough: the first page and its children (select, download, copy-in), as a fresh
// install without a guide shows them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "database/Restaurants.h"
#include "guide/GuideBuilder.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkerActivity.h"
#include "platform/uikit/UIViewAnimation.h"
#include "support/AppShellFixture.h"
#include "support/HeldFileStep.h"
#include "support/TempDir.h"
#include "support/TestHTTPServer.h"
#include "updates/Downloader.h"
#include "updates/WTDownloadViewController.h"
#include "updates/WTPage1ViewController.h"
#include "updates/WTSelectViewController.h"
#include "updates/WTiTunesViewController.h"

namespace {

using platform::NSTextAlignment;

// Fixture that launches the app as a fresh install without a guide, so the window's root is the
// first walkthrough page. Helpers read the page's children back as short strings so each check is
// a single comparison.
class WalkthroughTest : public test::AppShellTest {
 protected:
  void SetUp() override {
    // If the launched root is not the first walkthrough page, the test stops here.
    delegate_ = launch();
    page_ =
        std::dynamic_pointer_cast<WTPage1ViewController>(delegate_->window()->rootViewController());
    ASSERT_TRUE(page_);
  }
  void TearDown() override {
    // A copy-in screen's loop is cancelled before the workers settle, so no polling is left behind
    // for the next test.
    if (page_ && page_->itunesVC()) page_->itunesVC()->cancelTouched();
    settleWorkers();
    test::AppShellTest::TearDown();
  }

  // Which child the container shows.
  std::string shown() const {
    auto container = page_->container.lock();
    // Exactly one child view is expected in the container; none or several reads as "?".
    if (!container || container->subviews().size() != 1) return "?";
    const auto& view = container->subviews().front();
    if (view == page_->selectVC()->view()) return "select";
    if (view == page_->downloadVC()->view()) return "download";
    if (view == page_->itunesVC()->view()) return "copy-in";
    return "other";
  }

  // Runs the main queue and waits for the copy-in loop's thread, until neither has work due.
  void settleWorkers() {
    // Repeats because running the main queue can start background work and background work can
    // post back. The loop ends once both are quiet and no main-queue deadline is already due.
    for (;;) {
      platform::runUntilIdle();
      ASSERT_TRUE(platform::waitUntilActivitiesSettle(20));
      const auto next = platform::nextMainDeadline();
      // A deadline at or before now means a timer is due, so another round runs; only an absent or
      // future deadline ends the loop.
      if (!next || *next > platform::now()) return;
    }
  }

  // The download screen's line, its alignment and the bar: "12.3 / 50.0 MB right 0.247".
  std::string downloadLine() {
    auto& screen = *page_->downloadVC();
    auto label = screen.downloadLabel.lock();
    auto bar = screen.progressView.lock();
    char progress[16];
    // Progress is printed with three decimals: 12,345,678 of 50,000,000 bytes prints 0.247.
    std::snprintf(progress, sizeof progress, "%.3f", double(bar->progress()));
    std::string out = label->isHidden() ? "(no line)" : "\"" + label->text() + "\"";
    out += label->textAlignment() == NSTextAlignment::right ? " right" : " left";
    // A hidden bar prints "(no bar)"; a visible bar whose bouncer shows is indeterminate and
    // prints "bouncing" instead of its value.
    out += bar->isHidden()
               ? " (no bar)"
               : (!bar->bouncer().isHidden() ? " bouncing" : std::string(" ") + progress);
    return out;
  }
  std::string buttons(platform::UIButton& start, platform::UIButton& cancel,
                      platform::UILabel& checkmark) {
    // enabled is passed separately because a label has no enabled state; the checkmark always
    // counts as enabled.
    auto state = [](platform::UIView& v, bool enabled) {
      return std::string(v.isHidden() ? "hidden" : "shown") + (enabled ? "" : " disabled");
    };
    return "start " + state(start, start.isEnabled()) + ", cancel " +
           state(cancel, cancel.isEnabled()) + ", checkmark " + state(checkmark, true);
  }
  std::string downloadButtons() {
    auto& s = *page_->downloadVC();
    return buttons(*s.startButton.lock(), *s.cancelButton.lock(), *s.checkmark.lock());
  }
  std::string copyInButtons() {
    auto& s = *page_->itunesVC();
    return buttons(*s.startButton.lock(), *s.cancelButton.lock(), *s.checkmark.lock());
  }

  // The update server the app asks: it serves the guide of 15 March whole, its answer held
  // after `holdAfter` bytes until released.
  void serveGuide(test::TestHTTPServer& server, size_t holdAfter = test::TestHTTPServer::kNever) {
    // Points the app's update host at the test server, then builds a small guide file in the temp
    // dir with the test key, so the download has a real guide to install.
    platform::overrideDeploymentSettingForTests("UpdateServerHost", server.hostSetting());
    const std::string guidePath = files_.file("zarbuto-20170315.db");
    guide::GuideDescription description = test::smallGuide();
    description.setVersionDate("20170315");
    std::string error;
    ASSERT_TRUE(guide::buildGuide(description, guidePath, test::kTestGuideKey, &error)) << error;
    // last.txt answers with the guide's version string and its full address, joined by "|".
    server.route("/ios/last.txt", 200, "20170315|" + server.url("/ios/zarbuto-20170315.db"));
    test::TestHTTPServer::Answer guideAnswer;
    guideAnswer.file = guidePath;
    guideAnswer.holdAfter = holdAfter;
    // The guide address serves the built file. With the default kNever the answer is never held;
    // otherwise it pauses after holdAfter bytes until server.release().
    server.route("/ios/zarbuto-20170315.db", guideAnswer);
  }

  std::shared_ptr<AppDelegate> delegate_;
  std::shared_ptr<WTPage1ViewController> page_;
  test::TempDir files_;
};

TEST_F(WalkthroughTest, TheSelectScreenFirstThenTheSplashSlidesAndTheChildrenFadeIn) {
  EXPECT_EQ(shown(), "select");
  EXPECT_EQ(page_->selectVC()->captionLabel.lock()->text(),
            "Zarbuto needs its guide. How do you want to get it?");
  // The picture slides by the storyboard's offset, then the children fade in.
  EXPECT_EQ(page_->splashVerticalConstraint.lock()->constant(), page_->animOffset());
  EXPECT_EQ(page_->splashAnimImageView.lock()->center().y, 120 + page_->animOffset());
  EXPECT_EQ(page_->container.lock()->alpha(), 1);
  std::vector<std::string> timings;
  // Each animation prints as delay+duration cut to three characters, so a 0.5 s delay with a 0.8 s
  // duration reads "0.5+0.8".
  for (const auto& a : platform::recordedAnimations())
    timings.push_back(std::to_string(a.delay).substr(0, 3) + "+" +
                      std::to_string(a.duration).substr(0, 3));
  EXPECT_EQ(timings, (std::vector<std::string>{"0.5+0.8", "1.5+0.8"}));
  page_->viewDidAppear(false);  // a later appearance changes nothing
  EXPECT_EQ(platform::recordedAnimations().size(), 2u);
}

TEST_F(WalkthroughTest, ChoicesSwapTheChildAndCancelsComeBackToTheSelectScreen) {
  page_->selectVC()->iTunesButtonTouched();
  EXPECT_EQ(shown(), "copy-in");
  page_->itunesVC()->cancelTouched();
  EXPECT_EQ(shown(), "select");
  page_->selectVC()->downloadButtonTouched();
  EXPECT_EQ(shown(), "download");
  // Choosing download makes the download screen the shared Downloader's delegate, so its reports
  // reach the screen.
  EXPECT_EQ(Downloader::shared()->delegate(), page_->downloadVC());
  page_->downloadVC()->cancelTouched();
  EXPECT_EQ(shown(), "select");
}

TEST_F(WalkthroughTest, TheDownloadScreenFollowsProgressAtMostEveryFiftiethOfASecond) {
  page_->didSelectiTunes();  // not the download: no lookup runs in this test
  page_->showDownloadView();
  WTDownloadViewController& screen = *page_->downloadVC();
  // Before any report, the line is empty and right-aligned, the bar bounces, and start stays
  // hidden and disabled.
  EXPECT_EQ(downloadLine(), "\"\" right bouncing");
  EXPECT_EQ(downloadButtons(), "start hidden disabled, cancel shown, checkmark hidden");
  // 12,345,678 of 50,000,000 bytes shows as 12.3 / 50.0 MB, counting 1,000,000 bytes per MB, with
  // the bar at 0.247.
  screen.downloadProgress(12'345'678, 50'000'000);
  EXPECT_EQ(downloadLine(), "\"12.3 / 50.0 MB\" right 0.247");
  platform::advance(0.03);
  // 0.03 s after the last write is inside the 0.05 s throttle, so this report is dropped and the
  // line keeps 12.3.
  screen.downloadProgress(20'000'000, 50'000'000);
  EXPECT_EQ(downloadLine(), "\"12.3 / 50.0 MB\" right 0.247");
  platform::advance(0.01);
  // 0.04 s after that write is still inside the throttle, yet a report that reaches the total is
  // shown anyway, so the end is never lost.
  screen.downloadProgress(50'000'000, 50'000'000);
  EXPECT_EQ(downloadLine(), "\"50.0 / 50.0 MB\" right 1.000");
}

TEST_F(WalkthroughTest, AnUnknownTotalKeepsTheBarIndeterminateAndShowsWhatArrived) {
  page_->showDownloadView();
  WTDownloadViewController& screen = *page_->downloadVC();
  // A total of -1 means unknown: the line shows only what arrived, 2,500,000 bytes as 2.5 MB, and
  // the bar keeps bouncing.
  screen.downloadProgress(2'500'000, -1);
  EXPECT_EQ(downloadLine(), "\"2.5 MB\" right bouncing");
  platform::advance(0.01);
  screen.downloadProgress(3'000'000, -1);  // every byte is "all" of an unknown total: throttled
  EXPECT_EQ(downloadLine(), "\"2.5 MB\" right bouncing");
}

TEST_F(WalkthroughTest, TheDownloadScreensOtherOperationsKeepToTheirOwnPart) {
  page_->showDownloadView();
  WTDownloadViewController& screen = *page_->downloadVC();
  EXPECT_EQ(screen.task, nullptr);  // the screen neither sets nor reads its task
  screen.databaseDidDownload();     // changes nothing
  EXPECT_EQ(downloadLine(), "\"\" right bouncing");
  // A report within 0.05 s of the time the line was last written is not shown.
  platform::advance(1);
  // The stamp set 0.04 s back lies inside the 0.05 s window, so the report below is dropped.
  screen.setLastProgressUpdate(platform::now() - 0.04);
  screen.downloadProgress(1'000'000, 50'000'000);
  EXPECT_EQ(downloadLine(), "\"\" right bouncing");
  // 0.06 s back lies past the window, so 1,000,000 of 50,000,000 shows as 1.0 / 50.0 MB at 0.020,
  // and the stamp moves to now.
  screen.setLastProgressUpdate(platform::now() - 0.06);
  screen.downloadProgress(1'000'000, 50'000'000);
  EXPECT_EQ(downloadLine(), "\"1.0 / 50.0 MB\" right 0.020");
  EXPECT_EQ(screen.lastProgressUpdate(), platform::now());
  // A load failure replaces the line with a left-aligned error and leaves the bar at its last
  // value.
  screen.restaurantsLoadingFailed();
  EXPECT_EQ(downloadLine(), "\"Error: Loading database failed\" left 0.020");
}

TEST_F(WalkthroughTest, ErrorsShowWithTheCancelButtonAndTheNextAppearanceStartsAfresh) {
  page_->showDownloadView();
  WTDownloadViewController& screen = *page_->downloadVC();
  screen.downloadDidFinishWithError(
      platform::NSError{"Zarbuto", 3, "download finished with code 404"});
  // An error line is left-aligned, and the bar keeps bouncing because no total ever arrived;
  // cancel stays as the way out.
  EXPECT_EQ(downloadLine(), "\"Error: download finished with code 404\" left bouncing");
  EXPECT_EQ(downloadButtons(), "start hidden disabled, cancel shown, checkmark hidden");
  screen.downloadDidComplete();  // nothing in Documents to open
  // A completion fills the bar, then opening the guide fails, so the load error shows beside a
  // full bar, still with cancel as the only button.
  EXPECT_EQ(downloadLine(), "\"Error: Loading database failed\" left 1.000");
  EXPECT_EQ(downloadButtons(), "start hidden disabled, cancel shown, checkmark hidden");
  screen.cancelTouched();
  page_->showDownloadView();
  // Showing the screen again after a cancel clears the error, restores right alignment and the
  // bouncing bar.
  EXPECT_EQ(downloadLine(), "\"\" right bouncing");
}

// However the download ends in an error, also once its install had begun (which disables the
// cancel while it runs), the cancel is there and leads back to the first page.
TEST_F(WalkthroughTest, EveryErrorLeavesTheWayBackOpenAlsoAfterTheInstallBegan) {
  struct Case {
    const char* name;
    std::function<void(WTDownloadViewController&)> end;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"an error of the install",
       [](WTDownloadViewController& s) {
         s.downloadDidFinishWithError({"Zarbuto", 8, "couldn't move temporary DB to final path."});
       },
       "\"Error: couldn't move temporary DB to final path.\" left 1.000"},
      {"a guide that does not open", [](WTDownloadViewController& s) { s.downloadDidComplete(); },
       "\"Error: Loading database failed\" left 1.000"},
      {"nothing newer and no guide", [](WTDownloadViewController& s) { s.downloadUpToDate(); },
       "\"Error: no newer guide to download\" left 1.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page_->showDownloadView();
    WTDownloadViewController& screen = *page_->downloadVC();
    // Starting the install disables cancel; each ending below must enable it again.
    screen.downloadInstalling();
    EXPECT_EQ(downloadButtons(), "start hidden disabled, cancel shown disabled, checkmark hidden");
    c.end(screen);
    EXPECT_EQ(downloadLine(), c.line);
    EXPECT_EQ(downloadButtons(), "start hidden disabled, cancel shown, checkmark hidden");
    screen.cancelTouched();
    // Cancel returns to the select screen, so the next round opens the download screen afresh.
    EXPECT_EQ(shown(), "select");
  }
}

TEST_F(WalkthroughTest, ACompletedDownloadOpensTheGuideAndStartLeadsIntoTheApp) {
  page_->showDownloadView();
  auto heading = page_->downloadVC()->captionLabel.lock();
  EXPECT_EQ(heading->text(), "Downloading the guide");
  // Unlike the error test, there is now a guide for the completion to open.
  writeGuide(test::smallGuide());
  page_->downloadVC()->downloadDidComplete();
  EXPECT_TRUE(Restaurants::shared()->ready());
  // Success hides the line and the bar, swaps cancel for start, and shows the checkmark.
  EXPECT_EQ(downloadLine(), "(no line) right (no bar)");
  EXPECT_EQ(downloadButtons(), "start shown, cancel hidden disabled, checkmark shown");
  // The heading says what the checkmark means, in the language in use.
  EXPECT_EQ(heading->text(), "The guide is ready");
  // The heading is rendered again when the language changes, so it follows the language in use
  // rather than the one in use when it was set.
  platform::Localization::shared().setCurrentLanguage("es");
  EXPECT_EQ(heading->text(), "La guía está lista");
  platform::Localization::shared().setCurrentLanguage("en");
  page_->downloadVC()->startButtonTouched();
  // Start replaces the window's root, leaving the walkthrough.
  EXPECT_NE(delegate_->window()->rootViewController(), page_);
}

TEST_F(WalkthroughTest, DownloadTappedRightAfterCancelDownloadsTheGuide) {
  test::TestHTTPServer server;
  const std::string guideAddress = "/ios/zarbuto-20170315.db";
  serveGuide(server, 4096);  // the guide stops half-way until released

  page_->selectVC()->downloadButtonTouched();
  // Waits until the first transfer is stopped at the hold, so the cancel lands while that transfer
  // is still open.
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return server.isHolding(); }, 60));
  page_->downloadVC()->cancelTouched();
  EXPECT_EQ(shown(), "select");
  // At once, before the cancelled transfer has reported.
  page_->selectVC()->downloadButtonTouched();
  EXPECT_EQ(shown(), "download");
  // A second request for the guide shows that the new tap started its own transfer and was not
  // absorbed by the cancelled one.
  ASSERT_TRUE(
      platform::runMainLoopUntil([&] { return server.requestCount(guideAddress) == 2; }, 60));
  // Once the hold is released, the guide can finish; the screen must end ready, not show the
  // cancelled transfer's outcome.
  server.release();
  auto start = page_->downloadVC()->startButton.lock();
  // On a timeout, the download line is printed to show where the screen stopped.
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return !start->isHidden(); }, 60)) << downloadLine();
  EXPECT_EQ(downloadLine(), "(no line) right (no bar)");
  EXPECT_EQ(page_->downloadVC()->captionLabel.lock()->text(), "The guide is ready");
  EXPECT_TRUE(Restaurants::shared()->ready());
}

// Once the downloaded guide is being installed the download can no longer be cancelled: the
// screen says so and offers no cancel, and a cancel tapped as the install began keeps the screen,
// which then shows the guide ready.
TEST_F(WalkthroughTest, ACancelTooLateKeepsTheScreenAndSaysTheGuideIsBeingInstalled) {
  test::TestHTTPServer server;
  serveGuide(server);
  // Holds the "move" file step whose path ends with the guide's name under Documents, pausing the
  // install mid-step until release().
  test::HeldFileStep move([](std::string_view what, const std::string& path, const std::string&) {
    return what == "move" && path.ends_with("/Documents/zarbuto-20170315.db");
  });

  page_->selectVC()->downloadButtonTouched();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return move.reached(); }, 60));
  auto cancel = page_->downloadVC()->cancelButton.lock();
  // The install disables cancel through the main loop, so the test waits on the button itself, not
  // just on the step being reached.
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return !cancel->isEnabled(); }, 60));
  const std::string installing =
      "\"Installing the guide (it can no longer be cancelled)\" right 1.000";
  EXPECT_EQ(downloadLine(), installing);
  EXPECT_EQ(downloadButtons(), "start hidden disabled, cancel shown disabled, checkmark hidden");
  page_->downloadVC()->cancelTouched();  // as it was tapped while the install began
  // This cancel is ignored: the screen stays, and so does its installing line.
  EXPECT_EQ(shown(), "download");
  EXPECT_EQ(downloadLine(), installing);
  // Letting the move finish takes the install on to the guide-ready state.
  move.release();
  auto start = page_->downloadVC()->startButton.lock();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return !start->isHidden(); }, 60)) << downloadLine();
  EXPECT_EQ(page_->downloadVC()->captionLabel.lock()->text(), "The guide is ready");
  EXPECT_TRUE(Restaurants::shared()->ready());
}

TEST_F(WalkthroughTest, CopyInWaitsForTheFileToHoldStillThenOffersStart) {
  page_->didSelectiTunes();
  WTiTunesViewController& screen = *page_->itunesVC();
  EXPECT_EQ(screen.step1.lock()->text(),
            "1. Connect your iPhone to your computer and open file sharing");
  settleWorkers();
  // With no guide yet, the copy-in loop keeps polling: the spinner turns and the status stays
  // empty.
  EXPECT_TRUE(screen.activityIndicator.lock()->isAnimating());
  EXPECT_EQ(screen.statusLabel.lock()->text(), "");

  writeGuide(test::smallGuide());
  platform::advance(1);
  settleWorkers();
  // The first look after the guide appears sees a file it has not yet seen hold still, so it
  // reports the file as still arriving and offers nothing.
  EXPECT_EQ(screen.statusLabel.lock()->text(), "zarbuto-20170301.db is still arriving…");
  EXPECT_EQ(copyInButtons(), "start hidden disabled, cancel shown, checkmark hidden");
  platform::advance(1);  // the same size: opened, announced after the next pause
  settleWorkers();
  EXPECT_TRUE(Restaurants::shared()->ready());
  EXPECT_EQ(copyInButtons(), "start hidden disabled, cancel shown, checkmark hidden");
  // One more pause and the announcement lands: the spinner stops, and start and the checkmark
  // show.
  platform::advance(1);
  settleWorkers();
  EXPECT_FALSE(screen.activityIndicator.lock()->isAnimating());
  EXPECT_EQ(copyInButtons(), "start shown, cancel hidden disabled, checkmark shown");
  screen.startButtonTouched();
  EXPECT_NE(delegate_->window()->rootViewController(), page_);
}

TEST_F(WalkthroughTest, ACancelledCopyInLoopEndsAfterItsPauseAndAnnouncesNothing) {
  page_->didSelectiTunes();
  settleWorkers();
  // Keeps the loop's operation so it can be checked after the screen is gone.
  auto first = page_->itunesVC()->loadOperation();
  page_->itunesVC()->cancelTouched();
  EXPECT_EQ(shown(), "select");
  writeGuide(test::smallGuide());
  platform::advance(1);
  settleWorkers();
  // The cancelled loop ends at its next pause without opening the guide that arrived meanwhile,
  // and the copy-in buttons stay as they were while waiting.
  EXPECT_TRUE(first->isFinished());
  EXPECT_FALSE(Restaurants::shared()->ready());
  EXPECT_EQ(copyInButtons(), "start hidden disabled, cancel shown, checkmark hidden");
}

}  // namespace
