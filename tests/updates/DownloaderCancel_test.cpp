// Cancelling an update at each of its steps, with the step held while the person cancels: the
// lookup's answer, the transfer, the finished transfer waiting for its delivery, the archive's
// unpacking, the patch run, and the whole guide's move into Documents. Before the update begins
// to install its guide, a cancel stops it for sure: the guide in use stays and nothing goes on
// behind the screen. From then on the cancel is refused and the install ends as it would have.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/SharedQueue.h"
#include "database/DateFormatters.h"
#include "platform/foundation/WorkerActivity.h"
#include "support/Gate.h"
#include "support/HeldFileStep.h"
#include "updates/DownloaderFixture.h"

namespace {

using test::DownloaderTest;
using Events = std::vector<std::string>;

constexpr const char* kPatchToNewer = "UPDATE extras SET val='20170315' WHERE key='version_date'";

// Where the update is held while the person cancels.
enum class HeldAt {
  lookupAnswer,   // the update info half answered
  transfer,       // the patch or guide half transferred
  delivery,       // the transfer ended; its delivery waits behind the session's queue
  unpacking,      // the archive's patch being written into a private folder
  unpackedPatch,  // the unpacked patch moving into Application Support
  patchRun,       // the database object copying the guide to apply the patch to
  guideMove,      // the verified whole guide moving into Documents
};

// A case: what the server serves, where the update is held when the person cancels, and what
// follows.
struct CancelCase {
  const char* name;
  bool patch;  // a patch is served; otherwise the whole guide comes
  HeldAt heldAt;
  bool cancels;
  const char* finalReport;
};

class DownloaderCancelTest : public DownloaderTest, public testing::WithParamInterface<CancelCase> {
 protected:
  void SetUp() override {
    writeGuide(test::smallGuide());
    ASSERT_TRUE(Restaurants::shared()->ready());
    publishGuide("20170315");
  }

  // The session's delegate queue held by a block of the test's: what the session delivers
  // meanwhile (a finished transfer) waits behind it.
  void holdDeliveries() {
    Downloader::shared()->backgroundManager()->session()->getTasksWithCompletionHandler(
        [this](const auto&, const auto&, const auto&) {
          deliveriesHeld_.open();
          deliveriesReleased_.wait();
        });
    ASSERT_TRUE(deliveriesHeld_.wait());
  }

  static std::string versionInUse() {
    return dateFormatterA().stringFromDate(*Restaurants::shared()->databaseVersionDate());
  }
  static std::vector<std::string> applicationSupportListing() {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(platform::applicationSupportPath())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  testsupport::Gate deliveriesHeld_;
  testsupport::Gate deliveriesReleased_;
};

TEST_P(DownloaderCancelTest, ACancelBeforeTheInstallStopsTheUpdateAndOneAfterIsRefused) {
  const CancelCase& c = GetParam();
  if (c.patch) {
    publishPatch("20170301", "20170315",
                 {"UPDATE restaurants SET name='Casa Pepa' WHERE id=100", kPatchToNewer});
  } else {
    server_.route("/ios/u2/update-20170301-20170315.zip", 404, "<html>Not found</html>");
  }
  if (c.heldAt == HeldAt::lookupAnswer || c.heldAt == HeldAt::transfer ||
      c.heldAt == HeldAt::delivery) {
    test::TestHTTPServer::Answer answer;
    std::string held;
    if (c.heldAt == HeldAt::lookupAnswer) {
      held = "/ios/last.txt";
      answer.body = "20170315|" + server_.url("/ios/zarbuto-20170315.db") + std::string(100, ' ');
    } else if (c.patch) {
      held = "/ios/u2/update-20170301-20170315.zip";
      answer.file = files_.file("archive-1.zip");
    } else {
      held = "/ios/zarbuto-20170315.db";
      answer.file = files_.file("zarbuto-20170315.db");
    }
    answer.holdAfter = 9;
    server_.route(held, answer);
  }
  test::HeldFileStep step(
      [heldAt = c.heldAt](std::string_view what, const std::string& path, const std::string& from) {
        const std::string support = platform::applicationSupportPath();
        switch (heldAt) {
          case HeldAt::unpacking:
            return what == "write" && path.ends_with("/update-20170301-20170315.db") &&
                   !path.starts_with(support);
          case HeldAt::unpackedPatch:
            return what == "move" && path == support + "/update-20170301-20170315.db";
          case HeldAt::patchRun:
            return what == "copy" && path.starts_with(support) && from.ends_with("20170301.db");
          case HeldAt::guideMove:
            return what == "move" && path.ends_with("/Documents/zarbuto-20170315.db");
          default:
            return false;
        }
      });

  auto downloader = this->downloader();
  downloader->checkForUpdate();
  switch (c.heldAt) {
    case HeldAt::lookupAnswer:
    case HeldAt::transfer:
      ASSERT_TRUE(pumpUntil([&] { return server_.isHolding(); }));
      break;
    case HeldAt::delivery:
      ASSERT_TRUE(pumpUntil([&] { return server_.isHolding(); }));
      holdDeliveries();
      server_.release();
      ASSERT_TRUE(pumpUntil(test::storedTransferCompleted));
      break;
    default:
      ASSERT_TRUE(pumpUntil([&] { return step.reached(); }));
      break;
  }
  EXPECT_EQ(downloader->installing(), !c.cancels);
  if (c.heldAt == HeldAt::guideMove) {
    // The screen hears that the guide is being installed: it no longer offers a cancel.
    ASSERT_TRUE(pumpUntil([&] { return delegate_->installings == 1; }));
  }
  const size_t heardBefore = delegate_->events.size();
  EXPECT_EQ(downloader->cancel(), c.cancels);
  server_.release();
  deliveriesReleased_.open();
  step.release();

  EXPECT_EQ(finalReport().back(), c.finalReport);
  // Nothing goes on behind the screen: once every worker has ended, what it left stands.
  sharedOperationQueue().waitUntilAllOperationsAreFinished();
  Restaurants::shared()->waitForBackgroundWork();
  platform::waitUntilActivitiesSettle(20);
  platform::runUntilIdle();
  EXPECT_EQ(delegate_->finals, 1u) << testing::PrintToString(delegate_->events);
  EXPECT_FALSE(downloader->installing());
  EXPECT_EQ(downloader->state(), DownloadState::Idle);
  EXPECT_FALSE(platform::NSUserDefaults::standardUserDefaults().stringForKey("patch-available"));
  EXPECT_EQ(applicationSupportListing(), Events{});
  if (c.cancels) {
    EXPECT_EQ(versionInUse(), "20170301");
    EXPECT_EQ(documentsListing(), Events{"zarbuto-20170301.db"});
    EXPECT_EQ(Restaurants::shared()->brief(100)->name, "Casa Pepe");
    // After the cancel, the cancelled update reports its end and nothing else.
    EXPECT_EQ(delegate_->events.size(), heardBefore + 1)
        << testing::PrintToString(delegate_->events);
  } else {
    if (!c.patch) Restaurants::shared()->reload();  // as the screen that hears it does
    EXPECT_EQ(versionInUse(), "20170315");
    EXPECT_EQ(documentsListing().back(), "zarbuto-20170315.db");
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachStep, DownloaderCancelTest,
    testing::Values(
        CancelCase{"LookupAnswer", true, HeldAt::lookupAnswer, true, "error 1 cancelled"},
        CancelCase{"PatchTransfer", true, HeldAt::transfer, true, "error -999 cancelled"},
        CancelCase{"PatchDelivery", true, HeldAt::delivery, true, "error -999 cancelled"},
        CancelCase{"PatchUnpacking", true, HeldAt::unpacking, true, "error -999 cancelled"},
        CancelCase{"UnpackedPatchPutInPlace", true, HeldAt::unpackedPatch, true,
                   "error -999 cancelled"},
        CancelCase{"PatchRun", true, HeldAt::patchRun, false, "patchSuceeded"},
        CancelCase{"GuideTransfer", false, HeldAt::transfer, true, "error -999 cancelled"},
        CancelCase{"GuideDelivery", false, HeldAt::delivery, true, "error -999 cancelled"},
        CancelCase{"GuideMovedIntoDocuments", false, HeldAt::guideMove, false, "complete"}),
    [](const testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

}  // namespace
