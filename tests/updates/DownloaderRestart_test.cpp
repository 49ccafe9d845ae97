// Background transfers across restarts of the program. The program ends here as a killed
// process does (every session stops where it is, memory is forgotten: the platform reset) and
// only the data container stays; the next run makes its downloader, as the app delegate does
// when the platform hands it background events.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/WorkerActivity.h"
#include "platform/services/BackgroundTransferStore.h"
#include "platform/services/NSURLSession.h"
#include "support/TempDir.h"
#include "updates/DownloaderFixture.h"

namespace {

using test::DownloaderTest;
using test::TestHTTPServer;
using Events = std::vector<std::string>;

class DownloaderRestartTest : public DownloaderTest {
 protected:
  void endProgram() {
    platform::resetForTests();
    platform::setContainerHome(container_.home());
    configure();
    delegate_ = std::make_shared<test::RecordingDownloaderDelegate>();
  }
  // The next run: the downloader, with the platform's completion handler for its events.
  std::shared_ptr<Downloader> startProgram() {
    auto downloader = this->downloader();
    downloader->setBackgroundDownloadCompletionHandler([this] { ++completionHandlerCalls_; });
    return downloader;
  }
  int completionHandlerCalls_ = 0;
};

TEST_F(DownloaderRestartTest, AGuideDownloadKilledHalfWayIsResumedAndInstalledOnce) {
  publishGuide("20170315");
  const std::string served = files_.file("zarbuto-20170315.db");
  TestHTTPServer::Answer held;
  held.file = served;
  held.headers = {{"ETag", "\"20170315\""}};
  const size_t half = std::filesystem::file_size(served) / 2;
  held.holdAfter = half;
  server_.route("/ios/zarbuto-20170315.db", held);
  downloader()->checkForUpdate();
  ASSERT_TRUE(pumpUntil([&] {
    return delegate_->progress.starts_with(std::to_string(half) + "/");
  })) << delegate_->progress;
  endProgram();
  server_.release();

  startProgram();
  EXPECT_EQ(finalReport(), (Events{"progress", "complete"}));
  EXPECT_TRUE(pumpUntil([&] { return completionHandlerCalls_ == 1; }));
  EXPECT_EQ(server_.requests(),
            (Events{"GET /ios/last.txt", "GET /ios/zarbuto-20170315.db",
                    "GET /ios/zarbuto-20170315.db Range: bytes=" + std::to_string(half) + "-"}));
  EXPECT_EQ(documentsListing(), (Events{"zarbuto-20170315.db"}));
  EXPECT_TRUE(test::fileContents(documentsFile("zarbuto-20170315.db")) ==
              test::fileContents(served));
  EXPECT_TRUE(platform::BackgroundTransferStore(Downloader::kBackgroundID).records().empty());
  Restaurants::shared()->open();
  EXPECT_TRUE(Restaurants::shared()->ready());
}

TEST_F(DownloaderRestartTest, AFinishedDownloadTheProgramNeverHeardOfIsInstalledOnce) {
  publishGuide("20170315");
  platform::NSURLSession::setDeliveriesHeldForTests(true);
  downloader()->checkForUpdate();
  ASSERT_TRUE(pumpUntil(test::storedTransferCompleted));
  EXPECT_EQ(documentsListing(), Events{}) << testing::PrintToString(delegate_->events);
  endProgram();

  startProgram();
  EXPECT_EQ(finalReport(), (Events{"complete"}));
  EXPECT_TRUE(pumpUntil([&] { return completionHandlerCalls_ == 1; }));
  EXPECT_EQ(documentsListing(), (Events{"zarbuto-20170315.db"}));
  EXPECT_EQ(server_.requestCount("/ios/zarbuto-20170315.db"), 1u);
  // A third run finds nothing left to do.
  endProgram();
  startProgram();
  bool running = true;
  bool answered = false;
  Downloader::shared()->reportRunningTasks([&](bool value) {
    running = value;
    answered = true;
  });
  ASSERT_TRUE(pumpUntil([&] { return answered; }));
  EXPECT_FALSE(running);
  EXPECT_TRUE(delegate_->events.empty());
}

// A run killed after its whole download finished but before it heard of it: the next run's
// downloader installs the guide before any screen listens. The running-task check then counts
// it, the screen that listens next hears it, and asking for the guide again ends as a guide
// installed, not as "already exists".
TEST_F(DownloaderRestartTest, AGuideInstalledBeforeAnyScreenListensIsHeardByTheNextOne) {
  publishGuide("20170315");
  platform::NSURLSession::setDeliveriesHeldForTests(true);
  downloader()->checkForUpdate();
  ASSERT_TRUE(pumpUntil(test::storedTransferCompleted));
  endProgram();

  EXPECT_FALSE(Restaurants::shared()->ready());  // the walkthrough's launch: no guide
  auto downloader = Downloader::shared();        // no screen listens yet
  std::optional<bool> running;
  downloader->reportRunningTasks([&](bool value) { running = value; });
  ASSERT_TRUE(pumpUntil([&] { return running.has_value(); }));
  EXPECT_EQ(documentsListing(), (Events{"zarbuto-20170315.db"}));
  EXPECT_TRUE(*running);
  downloader->setDelegate(delegate_);
  EXPECT_EQ(finalReport(), (Events{"complete"}));

  // Heard once only.
  downloader->setDelegate(delegate_);
  platform::runUntilIdle();
  EXPECT_EQ(delegate_->events, (Events{"complete"}));

  // The guide asked for again, while the walkthrough has not opened it yet.
  downloader->checkForUpdate();
  EXPECT_EQ(finalReport().back(), "complete");
  EXPECT_EQ(documentsListing(), (Events{"zarbuto-20170315.db"}));
  Restaurants::shared()->open();
  EXPECT_TRUE(Restaurants::shared()->ready());
}

TEST_F(DownloaderRestartTest, AnUpdateResumedFromAnEarlierRunIsOneUpdate) {
  publishGuide("20170315");
  TestHTTPServer::Answer held;
  held.file = files_.file("zarbuto-20170315.db");
  held.holdAfter = 4096;
  server_.route("/ios/zarbuto-20170315.db", held);
  downloader()->checkForUpdate();
  ASSERT_TRUE(pumpUntil([&] { return server_.isHolding(); }));
  endProgram();

  auto downloader = startProgram();
  std::optional<bool> running;
  downloader->reportRunningTasks([&](bool value) { running = value; });
  ASSERT_TRUE(pumpUntil([&] { return running.has_value(); }));
  EXPECT_TRUE(*running);         // going on again
  downloader->checkForUpdate();  // ignored: the transfer of the earlier run is this update
  server_.release();
  EXPECT_EQ(finalReport().back(), "complete");
  EXPECT_EQ(server_.requestCount("/ios/last.txt"), 1u);
}

// A run killed after its patch transfer finished, before it heard of it. The next run's
// downloader applies that patch as its session starts; a check asked for at that moment (a
// person's tap) is that update: the patch is fetched and applied once, and the update ends in
// one report, not in a second download of the patch that no longer applies.
TEST_F(DownloaderRestartTest, ACheckAskedForWhileAnEarlierRunsPatchArrivesIsThatUpdate) {
  writeGuide(test::smallGuide());
  ASSERT_TRUE(Restaurants::shared()->ready());
  publishGuide("20170315");
  publishPatch("20170301", "20170315",
               {"UPDATE restaurants SET name='Casa Pepa' WHERE id=100",
                "UPDATE extras SET val='20170315' WHERE key='version_date'"});
  platform::NSURLSession::setDeliveriesHeldForTests(true);
  downloader()->checkForUpdate();
  ASSERT_TRUE(pumpUntil(test::storedTransferCompleted));
  endProgram();

  ASSERT_TRUE(Restaurants::shared()->ready());  // the guide of 20170301, as the launch opens it
  startProgram()->checkForUpdate();  // at once, as the session delivers the earlier transfer
  EXPECT_EQ(finalReport().back(), "patchSuceeded");
  Restaurants::shared()->waitForBackgroundWork();
  platform::waitUntilActivitiesSettle(20);
  platform::runUntilIdle();
  EXPECT_EQ(delegate_->finals, 1u) << testing::PrintToString(delegate_->events);
  EXPECT_EQ(server_.requestCount("/ios/u2/update-20170301-20170315.zip"), 1u);
  EXPECT_EQ(server_.requestCount("/ios/last.txt"), 1u);
  EXPECT_EQ(Restaurants::shared()->brief(100)->name, "Casa Pepa");
  EXPECT_EQ(documentsListing(), (Events{"zarbuto-20170315.db"}));
}

}  // namespace
