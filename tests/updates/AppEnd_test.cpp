// The app's end while its background work runs, in the process itself: the work is held at one
// of its steps (a file step of the install or the patch, the copy-in's pause), the end begins,
// and the test sees, without timing anything, that the work left its step and ended before the
// end returned (the order of the events), that no work is under way after it, and that the next
// launch (the platform started afresh on the same container) is whole: the guide that came opens,
// a patch cut short is applied, and nothing is left over.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/DefaultKeys.h"
#include "core/SharedQueue.h"
#include "database/AppEnding.h"
#include "database/DateFormatters.h"
#include "database/Restaurants.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileSteps.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/WorkerActivity.h"
#include "platform/foundation/WorkerEnd.h"
#include "platform/services/BackgroundTransferStore.h"
#include "updates/Downloader.h"
#include "updates/DownloaderFixture.h"
#include "updates/LoadRestaurantsOperation.h"

namespace {

namespace fs = std::filesystem;

// What the held work and the end did, in order.
class EndOrder final {
 public:
  void add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }
  bool has(const std::string& event) const {
    std::lock_guard lock(mutex_);
    return std::find(events_.begin(), events_.end(), event) != events_.end();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

class AppEndTest : public test::DownloaderTest {
 protected:
  // Holds the first step `what` whose path holds `part`, taken off the main thread: the thread
  // sleeps on the process clock there (as long work parks), until the end lets it go.
  void holdAtStep(std::string what, std::string part) {
    platform::setFileStepHook(
        [this, what, part](std::string_view step, const std::string& path, const std::string&) {
          if (platform::isMainThread() || step != what || path.find(part) == std::string::npos)
            return;
          if (held_.exchange(true)) return;
          order_.add("work held");
          platform::sleepForTimeInterval(3600);
          order_.add("work went on");
        });
  }

  // The app ends, as the program's entry ends it.
  void endTheApp() {
    AppEnding::end();
    order_.add("end returned");
  }

  // The next launch: the platform starts afresh on the same container, and the app's database
  // object opens the newest guide as it does at launch.
  std::shared_ptr<Restaurants> nextLaunch() {
    const std::string home = platform::containerHome();
    // A held worker that the end did not let go (a fault the test reports) wakes here.
    if (auto clock = platform::manualClock()) clock->retire();
    platform::resetForTests();
    sharedOperationQueue().waitUntilAllOperationsAreFinished();
    platform::setContainerHome(home);
    configure();
    Downloader::removeLeftovers();
    std::shared_ptr<Restaurants> restaurants = Restaurants::shared();
    restaurants->waitForBackgroundWork();
    sharedOperationQueue().waitUntilAllOperationsAreFinished();
    platform::runUntilIdle();
    return restaurants;
  }

  // The files a finished launch should not find.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> found;
    std::error_code ignored;
    const std::string home = platform::containerHome();
    for (const auto& entry : fs::recursive_directory_iterator(home, ignored)) {
      const std::string name = entry.path().filename().string();
      const std::string folder = entry.path().parent_path().string();
      if (name.find(".tmp-") != std::string::npos || name.ends_with(".part") ||
          name.ends_with(".download") || name.ends_with("-journal") ||
          name.starts_with("fts-next") || (folder == home + "/tmp" && name.starts_with("patch-")) ||
          (folder == home + "/Library/Application Support" && entry.is_regular_file(ignored))) {
        found.push_back(entry.path().string().substr(home.size()));
      }
    }
    return found;
  }

  const std::vector<std::string> kHeldAndLetGo = {"work held", "work went on", "end returned"};
  EndOrder order_;
  std::atomic<bool> held_{false};
};

// The first download's install, held at each of its steps: the end waits for it, and the next
// launch opens the guide whether the install got it into Documents before the end or not.
TEST_F(AppEndTest, TheEndWaitsForTheFirstGuidesInstallAndTheNextLaunchOpensIt) {
  struct Case {
    const char* name;
    const char* step;
    const char* suffix;
  };
  const std::vector<Case> cases = {
      {"its move into Documents", "move", "/Documents/zarbuto-20170315.db"},
      {"its side index prepared ahead", "open", "/fts-next.db"},
  };
  publishGuide("20170315");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::resetForTests();
    test::ScopedContainer container;
    configure();
    held_ = false;
    order_.clear();
    delegate_ = std::make_shared<test::RecordingDownloaderDelegate>();
    holdAtStep(c.step, c.suffix);
    ASSERT_FALSE(Restaurants::shared()->ready());
    downloader()->checkForUpdate();
    ASSERT_TRUE(pumpUntil([&] { return order_.has("work held"); }));
    endTheApp();
    EXPECT_EQ(order_.events(), kHeldAndLetGo);
    EXPECT_TRUE(platform::activitiesUnderWay().empty());

    std::shared_ptr<Restaurants> restaurants = nextLaunch();
    // A transfer delivered again at the launch installs its guide: the walkthrough's download
    // page hears of it and opens it, as Restaurants::open does here.
    if (!restaurants->ready()) {
      Downloader::shared()->setDelegate(delegate_);
      ASSERT_TRUE(pumpUntil([&] { return delegate_->finals > 0; }));
      restaurants->open();
    }
    ASSERT_TRUE(restaurants->ready());
    EXPECT_EQ(dateFormatterA().stringFromDate(*restaurants->databaseVersionDate()), "20170315");
    EXPECT_EQ(documentsListing(), (Events{"zarbuto-20170315.db"}));
    EXPECT_TRUE(platform::BackgroundTransferStore(Downloader::kBackgroundID).records().empty());
    EXPECT_EQ(leftovers(), Events{});
  }
}

// A patch held while it is applied (its working copy being made): the end waits for it, the
// patch stays pending, and the next launch applies it.
TEST_F(AppEndTest, TheEndWaitsForAPatchAndTheNextLaunchAppliesIt) {
  buildGuide("20170301", documentsFile("zarbuto-20170301.db"));
  publishGuide("20170315");
  publishPatch("20170301", "20170315",
               {"UPDATE restaurants SET name='Casa Pepe Dos' WHERE id=100",
                "UPDATE extras SET val='20170315' WHERE key='version_date'"});
  ASSERT_TRUE(Restaurants::shared()->ready());
  holdAtStep("copy", "/Application Support/zarbuto-20170301.db");
  downloader()->checkForUpdate();
  ASSERT_TRUE(pumpUntil([&] { return order_.has("work held"); }));
  endTheApp();
  EXPECT_EQ(order_.events(), kHeldAndLetGo);
  EXPECT_TRUE(platform::activitiesUnderWay().empty());
  EXPECT_TRUE(platform::NSUserDefaults::standardUserDefaults()
                  .stringForKey(DefaultKeys::patchAvailable)
                  .has_value());

  std::shared_ptr<Restaurants> restaurants = nextLaunch();
  ASSERT_TRUE(platform::runMainLoopUntil(
      [&] {
        return restaurants->databaseVersionDate() &&
               dateFormatterA().stringFromDate(*restaurants->databaseVersionDate()) == "20170315";
      },
      60));
  EXPECT_EQ(restaurants->brief(100)->name, "Casa Pepe Dos");
  sharedOperationQueue().waitUntilAllOperationsAreFinished();
  platform::runUntilIdle();
  EXPECT_EQ(documentsListing(), (Events{"zarbuto-20170315.db"}));
  EXPECT_EQ(leftovers(), Events{});
}

// The copy-in's attempts, asleep between two: the end wakes and ends them.
TEST_F(AppEndTest, TheEndEndsTheCopyInsAttempts) {
  auto operation = std::make_shared<LoadRestaurantsOperation>(Restaurants::shared());
  copyInQueue().addOperation(operation);
  ASSERT_TRUE(pumpUntil([] { return platform::manualClock()->waiterCount() > 0; }));
  endTheApp();
  EXPECT_TRUE(operation->isFinished());
  EXPECT_EQ(copyInQueue().operationCount(), 0u);
  EXPECT_TRUE(platform::activitiesUnderWay().empty());
}

}  // namespace
