#include "updates/Downloader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/SharedQueue.h"
#include "platform/services/NSURLError.h"
#include "updates/DownloaderFixture.h"

namespace {

using test::DownloaderTest;
using Events = std::vector<std::string>;

TEST_F(DownloaderTest, OneDownloaderPerProcess) {
  EXPECT_EQ(Downloader::shared(), Downloader::shared());
  EXPECT_EQ(Downloader::shared()->delegate(), nullptr);
  EXPECT_EQ(Downloader::shared()->state(), DownloadState::Idle);
}

TEST_F(DownloaderTest, AppliedPatchIsReportedOnTheMainQueue) {
  writeGuide(test::smallGuide());
  // The app is running (its launch tidied Application Support) when a patch is unpacked there,
  // where the downloader unpacks patches, the one folder a pending patch is taken from.
  auto downloader = this->downloader();
  const std::string patch = platform::applicationSupportPath() + "/update-20170301-20170315.db";
  ASSERT_TRUE(guide::buildPatch(
      std::vector<std::string>{"UPDATE extras SET val='20170315' WHERE key='version_date'"},
      patch));
  downloader->applyPatch(patch);
  auto restaurants = Restaurants::shared();
  EXPECT_EQ(restaurants->patchDelegate(), downloader);
  sharedOperationQueue().waitUntilAllOperationsAreFinished();
  EXPECT_TRUE(delegate_->events.empty());  // nothing arrives before the main queue runs
  platform::runUntilIdle();
  EXPECT_EQ(delegate_->events, (Events{"patch", "patchSuceeded"}));
  EXPECT_EQ(delegate_->patch, "1/1");
  EXPECT_TRUE(delegate_->allOnMain);
  EXPECT_TRUE(restaurants->ready());
  EXPECT_EQ(restaurants->databasePath(), documentsFile("zarbuto-20170315.db"));
  EXPECT_FALSE(platform::NSUserDefaults::standardUserDefaults().stringForKey("patch-available"));
}

TEST_F(DownloaderTest, FailuresReachTheScreenOnlyWhenNothingElseIsToBeDone) {
  auto downloader = this->downloader();
  platform::NSUserDefaults::standardUserDefaults().setString(
      "full-db-url", server_.url("/ios/zarbuto-20170315.db"));
  publishGuide("20170315");
  downloader->patchFailed("Couldn't move new db to Documents", PatchFailedAction::doNothing);
  EXPECT_EQ(finalReport(), (Events{"patchFailed Couldn't move new db to Documents"}));
  // The other action downloads the whole guide, and only its outcome is heard.
  downloader->patchFailed("failed to apply patches", PatchFailedAction::downloadFullDB);
  EXPECT_EQ(finalReport(),
            (Events{"patchFailed Couldn't move new db to Documents", "progress", "complete"}));
  EXPECT_TRUE(delegate_->allOnMain);
}

TEST_F(DownloaderTest, WithoutADelegateReportsAreDroppedAndTheWorkGoesOn) {
  publishGuide("20170315");
  auto downloader = Downloader::shared();
  downloader->checkForUpdate();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return inDocuments("zarbuto-20170315.db"); }, 30));
  downloader->patchProgress(1, 2);
  downloader->setDelegate(delegate_);  // set after the report was queued: it is heard
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return delegate_->events.size() == 2; }, 30));
  // The guide installed unheard is kept for the next delegate (whichever came first).
  std::vector<std::string> events = delegate_->events;
  std::sort(events.begin(), events.end());
  EXPECT_EQ(events, (Events{"complete", "patch"}));
}

TEST_F(DownloaderTest, CancelWhenNothingRunsSendsNothing) {
  auto downloader = this->downloader();
  downloader->cancel();
  bool answered = false;
  bool running = true;
  downloader->reportRunningTasks([&](bool value) {
    answered = true;
    running = value;
  });
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return answered; }));
  EXPECT_FALSE(running);
  EXPECT_TRUE(delegate_->events.empty());
}

TEST_F(DownloaderTest, RunningTransfersAreReportedAndCancelled) {
  publishGuide("20170315");
  test::TestHTTPServer::Answer held;
  held.file = files_.file("zarbuto-20170315.db");
  held.holdAfter = 4096;
  server_.route("/ios/zarbuto-20170315.db", held);
  auto downloader = this->downloader();
  downloader->checkForUpdate();
  ASSERT_TRUE(pumpUntil([&] { return server_.isHolding(); }));
  std::optional<bool> running;
  downloader->reportRunningTasks([&](bool value) { running = value; });
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return running.has_value(); }));
  EXPECT_TRUE(*running);
  EXPECT_EQ(downloader->state(), DownloadState::DownloadingDB);
  downloader->checkForUpdate();  // ignored: an update runs
  downloader->cancel();
  EXPECT_EQ(finalReport().back(), "error -999 cancelled");
  EXPECT_EQ(delegate_->finals, 1u);
  EXPECT_EQ(downloader->state(), DownloadState::Idle);
  EXPECT_EQ(server_.requestCount("/ios/last.txt"), 1u);
  EXPECT_EQ(documentsListing(), Events{});
}

// The person cancels while the answer at `held` is stopped half-way, and asks again before the
// cancelled lookup or transfer has reported: the cancelled update's end is not heard, and the
// second one runs to its end.
class CancelThenAgainTest : public DownloaderTest {
 protected:
  void cancelAndAskAgain(const std::string& held) {
    publishGuide("20170315");
    test::TestHTTPServer::Answer answer;
    if (held.ends_with(".db")) {
      answer.file = files_.file("zarbuto-20170315.db");
      answer.holdAfter = 4096;
    } else {
      answer.body = "20170315|" + server_.url("/ios/zarbuto-20170315.db") + std::string(100, ' ');
      answer.holdAfter = 9;
    }
    server_.route(held, answer);
    auto downloader = this->downloader();
    downloader->checkForUpdate();
    ASSERT_TRUE(pumpUntil([&] { return server_.isHolding(); }));
    downloader->cancel();
    downloader->checkForUpdate();
    ASSERT_TRUE(pumpUntil([&] { return server_.requestCount(held) == 2; }));
    server_.release();
    EXPECT_EQ(finalReport().back(), "complete");
    EXPECT_EQ(delegate_->finals, 1u);
    for (const std::string& event : delegate_->events) EXPECT_FALSE(event.starts_with("error"));
    EXPECT_EQ(documentsListing(), (Events{"zarbuto-20170315.db"}));
  }
};

TEST_F(CancelThenAgainTest, DuringTheLookup) {
  cancelAndAskAgain("/ios/last.txt");
}

TEST_F(CancelThenAgainTest, DuringTheTransfer) {
  cancelAndAskAgain("/ios/zarbuto-20170315.db");
}

TEST_F(DownloaderTest, TheCompletionHandlerRunsOnceWhenTheSessionHasDeliveredItsEvents) {
  publishGuide("20170315");
  auto downloader = this->downloader();
  int called = 0;
  bool onMain = false;
  downloader->setBackgroundDownloadCompletionHandler([&] { called += 10; });
  downloader->setBackgroundDownloadCompletionHandler([&] {  // replaces the first
    ++called;
    onMain = platform::isMainThread();
  });
  downloader->checkForUpdate();
  EXPECT_EQ(finalReport().back(), "complete");
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return called > 0; }));
  EXPECT_EQ(called, 1);
  EXPECT_TRUE(onMain);
  EXPECT_FALSE(downloader->backgroundDownloadCompletionHandler());
}

// A task's kind comes with the task; a transfer that is none of the downloader's is ignored.
TEST_F(DownloaderTest, FinishedTransfersAreTakenForWhatTheirTaskSays) {
  platform::NSUserDefaults::standardUserDefaults().setString(
      "full-db-url", server_.url("/ios/zarbuto-20170315.db"));
  publishGuide("20170315");
  auto downloader = this->downloader();
  auto task = [&](const std::string& description) {
    auto t = std::make_shared<platform::NSURLSessionTask>(
        platform::NSURLSessionTask::Private{}, std::weak_ptr<platform::NSURLSession>(), 1,
        platform::NSURLSessionTask::Kind::download,
        platform::NSURLRequest(*platform::NSURL::URLWithString(server_.url("/x"))));
    t->setTaskDescription(description);
    return t;
  };
  // The stored state names a patch (a transfer started later than this one), but the task
  // says whole guide: it is taken for a whole guide (here one without an answer).
  platform::NSUserDefaults::standardUserDefaults().setString("downloader-state",
                                                             "DownloadingPatch");
  downloader->downloadDidFinish(*task("DownloadingDB"), files_.file("zarbuto-20170315.db"));
  EXPECT_EQ(finalReport(), (Events{"error 3 download finished with code 0"}));
  EXPECT_EQ(downloader->state(), DownloadState::Idle);
  // A task that is none of the downloader's: nothing happens.
  downloader->downloadDidFinish(*task("someone else's"), files_.file("zarbuto-20170315.db"));
  // A patch that does not exist on the server: the whole guide, without a report.
  downloader->taskDidComplete(*task("DownloadingPatch"),
                              platform::urlError(platform::kNSURLErrorFileDoesNotExist));
  EXPECT_EQ(finalReport(),
            (Events{"error 3 download finished with code 0", "progress", "complete"}));
  // Any other failure, also of a patch, is reported with its own code.
  downloader->taskDidComplete(*task("DownloadingPatch"),
                              platform::urlError(platform::kNSURLErrorTimedOut));
  EXPECT_EQ(finalReport().back(), "error -1001 The request timed out.");
}

}  // namespace
