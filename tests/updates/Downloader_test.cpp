#include "updates/Downloader.h"

#include <gtest/gtest.h>

#include "database/Restaurants.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "support/GuideFixture.h"
#include "ui/Globals.h"

namespace {

using test::GuideTest;
using Events = std::vector<std::string>;

// Records what the downloader tells its screen, and whether each call came on the main thread.
class RecordingDownloaderDelegate final : public DownloaderDelegate {
 public:
  void downloadDidFinishWithError(const platform::NSError& error) override {
    add("error " + error.toString());
  }
  void downloadProgress(int64_t written, int64_t total) override {
    add("download " + std::to_string(written) + "/" + std::to_string(total));
  }
  void downloadDidComplete() override { add("complete"); }
  void downloadingPatch() override { add("downloadingPatch"); }
  void patchStarted() override { add("patchStarted"); }
  void patchProgress(int64_t done, int64_t total) override {
    add("patch " + std::to_string(done) + "/" + std::to_string(total));
  }
  void patchSuceeded() override { add("patchSuceeded"); }
  void patchFailed(const std::string& message) override { add("patchFailed " + message); }

  Events events;
  bool allOnMain = true;

 private:
  void add(std::string event) {
    allOnMain = allOnMain && platform::isMainThread();
    events.push_back(std::move(event));
  }
};

class DownloaderTest : public GuideTest {
 protected:
  std::shared_ptr<RecordingDownloaderDelegate> delegate_ =
      std::make_shared<RecordingDownloaderDelegate>();
};

TEST_F(DownloaderTest, OneDownloaderPerProcess) {
  EXPECT_EQ(Downloader::shared(), Downloader::shared());
  EXPECT_EQ(Downloader::shared()->delegate(), nullptr);
}

TEST_F(DownloaderTest, AppliedPatchIsReportedOnTheMainQueue) {
  writeGuide(test::smallGuide());
  const std::string patch = platform::temporaryPath() + "/update-20170301-20170315.db";
  ASSERT_TRUE(guide::buildPatch(
      std::vector<std::string>{"UPDATE extras SET val='20170315' WHERE key='version_date'"},
      patch));
  auto downloader = Downloader::shared();
  downloader->setDelegate(delegate_);
  downloader->applyPatch(patch);
  auto restaurants = Restaurants::shared();
  EXPECT_EQ(restaurants->patchDelegate(), downloader);
  Globals::operationQueue().waitUntilAllOperationsAreFinished();
  EXPECT_TRUE(delegate_->events.empty());  // nothing arrives before the main queue runs
  platform::runUntilIdle();
  EXPECT_EQ(delegate_->events, (Events{"patch 1/1", "patch 1/1", "patchSuceeded"}));
  EXPECT_TRUE(delegate_->allOnMain);
  EXPECT_TRUE(restaurants->ready());
  EXPECT_EQ(restaurants->databasePath(), documentsFile("zarbuto-20170315.db"));
  EXPECT_FALSE(platform::NSUserDefaults::standardUserDefaults().stringForKey("patch-available"));
}

TEST_F(DownloaderTest, FailuresReachTheScreenOnlyWhenNothingElseIsToBeDone) {
  auto downloader = Downloader::shared();
  downloader->setDelegate(delegate_);
  downloader->patchFailed("Couldn't move new db to Documents", PatchFailedAction::doNothing);
  downloader->patchFailed("failed to apply patches", PatchFailedAction::downloadFullDB);
  EXPECT_TRUE(delegate_->events.empty());
  platform::runUntilIdle();
  EXPECT_EQ(delegate_->events, (Events{"patchFailed Couldn't move new db to Documents"}));
}

TEST_F(DownloaderTest, WithoutADelegateReportsAreDropped) {
  auto downloader = Downloader::shared();
  downloader->patchProgress(1, 2);
  downloader->setDelegate(delegate_);  // set after the report was queued: it is heard
  platform::runUntilIdle();
  EXPECT_EQ(delegate_->events, (Events{"patch 1/2"}));
  downloader->setDelegate(nullptr);
  downloader->patchSucceeded();
  platform::runUntilIdle();
  EXPECT_EQ(delegate_->events.size(), 1u);
}

TEST_F(DownloaderTest, TheLatestCompletionHandlerIsKept) {
  auto downloader = Downloader::shared();
  EXPECT_FALSE(downloader->backgroundDownloadCompletionHandler());
  int called = 0;
  downloader->setBackgroundDownloadCompletionHandler([&] { called += 1; });
  downloader->setBackgroundDownloadCompletionHandler([&] { called += 10; });
  downloader->backgroundDownloadCompletionHandler()();
  EXPECT_EQ(called, 10);
}

}  // namespace
