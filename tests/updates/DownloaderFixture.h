// The fixture of the downloader's tests: a fresh container with the test guide key, a scripted
// update server on 127.0.0.1 that the update-server host setting names, the test archive
// password, and a delegate that records what the screens would hear.
//
// History lines: "error <code> <message>", "progress" (one line for a run of progress
// reports; progress() keeps the last numbers), "patchStarted", "downloadingPatch", "patch"
// (likewise for patch progress), "patchSuceeded", "patchFailed <message>", "complete",
// "up to date", "source failed <date> (<reason>) next <date or none>"; downloadInstalling is
// counted apart (installings). finalReport() waits on the
// main loop (bounded, real time: transfers and verification run on other threads) for the
// update's final report.
// Thread contract: the test's main thread.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/SharedQueue.h"
#include "database/Restaurants.h"
#include "guide/GuideBuilder.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Deployment.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "platform/services/BackgroundTransferStore.h"
#include "platform/services/ZipArchive.h"
#include "support/GuideFixture.h"
#include "support/TestHTTPServer.h"
#include "updates/Downloader.h"

namespace test {

// Whether the downloader's background session holds a transfer that has finished: what a run
// killed after its download ended, before it heard of it, leaves.
inline bool storedTransferCompleted() {
  const auto records = platform::BackgroundTransferStore(Downloader::kBackgroundID).records();
  return !records.empty() &&
         records.front().state == platform::BackgroundTransferStore::State::completed;
}

inline constexpr const char* kTestArchivePassword = "t3st-Arch1ve-pw";

class RecordingDownloaderDelegate final : public DownloaderDelegate {
 public:
  void downloadDidFinishWithError(const platform::NSError& error) override {
    EXPECT_EQ(error.domain, "Zarbuto");
    add("error " + std::to_string(error.code) + " " + error.localizedDescription, true);
  }
  void downloadProgress(int64_t written, int64_t total) override {
    progress = std::to_string(written) + "/" + std::to_string(total);
    addOnce("progress");
  }
  void downloadInstalling() override { ++installings; }
  void downloadDidComplete() override { add("complete", true); }
  void downloadingPatch() override { add("downloadingPatch"); }
  void patchStarted() override { add("patchStarted"); }
  void patchProgress(int64_t done, int64_t total) override {
    patch = std::to_string(done) + "/" + std::to_string(total);
    addOnce("patch");
  }
  void patchSuceeded() override { add("patchSuceeded", true); }
  void patchFailed(const std::string& message) override { add("patchFailed " + message, true); }
  void downloadUpToDate() override { add("up to date", true); }
  void downloadSourceFailed(const UpdateSourceFailure& failure) override {
    add("source failed " + failure.failed.date + " (" + failure.reason + ") next " +
        (failure.next ? failure.next->date : std::string("none")));
  }

  std::vector<std::string> events;
  // Called with each event as it is recorded (nothing by default).
  std::function<void(const std::string& event)> onEvent;
  size_t finals = 0;
  // How often the update said it installs a whole guide (not among the events).
  int installings = 0;
  bool allOnMain = true;
  std::string progress;
  std::string patch;

 private:
  void add(std::string event, bool final = false) {
    allOnMain = allOnMain && platform::isMainThread();
    events.push_back(std::move(event));
    if (final) ++finals;
    if (onEvent) onEvent(events.back());
  }
  void addOnce(const char* event) {
    if (events.empty() || events.back() != event) add(event);
  }
};

class DownloaderTest : public GuideTest {
 protected:
  using Events = std::vector<std::string>;

  DownloaderTest() { configure(); }
  void TearDown() override {
    GuideTest::TearDown();
    // Transfers and patch reloads end while the container is still there.
    sharedOperationQueue().waitUntilAllOperationsAreFinished();
    platform::resetForTests();
  }

  void configure() {
    platform::overrideDeploymentSettingForTests("GuideKey", kTestGuideKey);
    platform::overrideDeploymentSettingForTests("UpdateServerHost", server_.hostSetting());
    platform::overrideDeploymentSettingForTests("PatchArchivePassword", kTestArchivePassword);
  }

  // The shared downloader with the recording delegate and no local update servers.
  std::shared_ptr<Downloader> downloader() {
    auto downloader = Downloader::shared();
    downloader->setDelegate(delegate_);
    return downloader;
  }

  // Runs the main loop until the update's next final report has arrived; the events so far.
  Events finalReport() {
    const size_t wanted = delegate_->finals + 1;
    EXPECT_TRUE(platform::runMainLoopUntil([&] { return delegate_->finals >= wanted; }, 90))
        << testing::PrintToString(delegate_->events);
    sharedOperationQueue().waitUntilAllOperationsAreFinished();
    platform::runUntilIdle();
    return delegate_->events;
  }

  // Runs the main loop until `done` holds (bounded, real time), for conditions that other
  // threads change without posting to the main queue.
  bool pumpUntil(const std::function<bool()>& done, double seconds = 60) {
    const double deadline =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count() +
        seconds;
    while (!done()) {
      platform::runMainLoopUntil(done, 0.02);
      if (std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
              .count() > deadline) {
        return done();
      }
    }
    return true;
  }

  // A guide built from the small description, dated `date`, at `path`.
  void buildGuide(const std::string& date, const std::string& path,
                  const std::string& key = kTestGuideKey) {
    guide::GuideDescription description = smallGuide();
    description.setVersionDate(date);
    std::string error;
    ASSERT_TRUE(guide::buildGuide(description, path, key, &error)) << error;
  }
  // Serves a guide dated `date` at /ios/zarbuto-<date>.db, and last.txt naming it.
  void publishGuide(const std::string& date) {
    const std::string path = files_.file("zarbuto-" + date + ".db");
    buildGuide(date, path);
    TestHTTPServer::Answer answer;
    answer.file = path;
    server_.route("/ios/zarbuto-" + date + ".db", answer);
    server_.route("/ios/last.txt", 200,
                  date + "|" + server_.url("/ios/zarbuto-" + date + ".db") + "\n");
  }
  // Serves a patch archive at <folder>/u2/update-<from>-<to>.zip holding `statements` under
  // `entryName` (default: update-<from>-<to>.db), with the test password unless told otherwise.
  void publishPatch(const std::string& from, const std::string& to,
                    const std::vector<std::string>& statements, std::string entryName = "",
                    const std::string& password = kTestArchivePassword,
                    const std::string& folder = "/ios") {
    if (entryName.empty()) entryName = guide::patchFileName(from, to);
    const std::string patch = files_.file("patch-" + std::to_string(++served_) + ".db");
    ASSERT_TRUE(guide::buildPatch(statements, patch));
    const std::string archive = files_.file("archive-" + std::to_string(served_) + ".zip");
    platform::NSError error;
    ASSERT_TRUE(platform::ZipArchive::createArchive(archive, {{entryName, patch, std::nullopt}},
                                                    password, &error))
        << error.toString();
    TestHTTPServer::Answer answer;
    answer.file = archive;
    server_.route(folder + "/u2/" + guide::patchArchiveName(from, to), answer);
  }

  std::vector<std::string> documentsListing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(documents())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir files_;
  TestHTTPServer server_;
  std::shared_ptr<RecordingDownloaderDelegate> delegate_ =
      std::make_shared<RecordingDownloaderDelegate>();
  int served_ = 0;
};

}  // namespace test
