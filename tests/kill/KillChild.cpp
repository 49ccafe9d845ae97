// A program the kill tests start to run one update of the guide, and that ends itself with
// SIGKILL at a chosen step of its file work (platform/foundation/FileSteps.h).
//   kill_child HOME UPDATE STEP [FILE]
// HOME is the data container. UPDATE is what the run does after launching as the app does (the
// database object opens the newest guide, leftovers of earlier runs go, work in the background
// ends):
//   download  the whole guide from the update server, then opens it (the walkthrough's download)
//   patch     the patch from the guide in use to the newest (the info screen's update button)
//   copy-in   FILE copied into Documents as a person does, then taken by the copy-in attempts
// STEP 0 runs to the end and prints "steps N" (N the steps taken) and each step on standard
// error; STEP N > 0 ends the process with SIGKILL at the Nth step, before it is taken, after
// writing the evidence of the cut to standard error (CutEvidence.h). A step of another thread
// that comes after the Nth waits for the end, so no file changes after the evidence is written.
// The deployment settings (guide key, update-server host, archive password) come from the
// environment.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "CutEvidence.h"

#include "core/SharedQueue.h"
#include "database/Restaurants.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileSteps.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkerActivity.h"
#include "updates/CopyInWatch.h"
#include "updates/Downloader.h"

namespace {

// The outcome of the update, as the screens would hear it.
class Listener final : public DownloaderDelegate {
 public:
  void downloadDidFinishWithError(const platform::NSError& error) override {
    std::cerr << "error " << error.code << " " << error.localizedDescription << "\n";
    ended = true;
  }
  void downloadProgress(int64_t, int64_t) override {}
  void downloadDidComplete() override {
    // As the walkthrough's download screen does.
    Restaurants::shared()->open();
    ended = true;
  }
  void downloadingPatch() override {}
  void patchStarted() override {}
  void patchProgress(int64_t, int64_t) override {}
  void patchSuceeded() override { ended = true; }
  void patchFailed(const std::string& message) override {
    std::cerr << "patchFailed " << message << "\n";
    ended = true;
  }
  void downloadUpToDate() override { ended = true; }

  bool ended = false;
};

// Lets the work of other threads (transfers, the shared queue, the side index) end.
void settle() {
  for (int round = 0; round < 3; ++round) {
    sharedOperationQueue().waitUntilAllOperationsAreFinished();
    Restaurants::shared()->waitForBackgroundWork();
    platform::waitUntilActivitiesSettle(30);
    platform::runMainLoopUntil([] { return false; }, 0.05);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string update = argv[2];
  const long killAt = std::atol(argv[3]);
  platform::makeCurrentThreadMain();
  platform::useRealClock();
  platform::setContainerHome(argv[1]);
  static std::atomic<long> steps{0};
  platform::setFileStepHook(
      [killAt](std::string_view what, const std::string& path, const std::string& from) {
        const long step = ++steps;
        if (killAt > 0 && step > killAt) {
          for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
        }
        if (step == killAt) {
          const std::string line = kill_evidence::cutLine(step, what, path, from);
          if (::write(STDERR_FILENO, line.data(), line.size()) < 0) std::_Exit(4);
          std::raise(SIGKILL);
        }
        if (killAt == 0) std::cerr << "step " << step << " " << what << " " << path << "\n";
      });

  // The launch.
  Downloader::removeLeftovers();
  Restaurants::shared();
  settle();

  auto listener = std::make_shared<Listener>();
  if (update == "copy-in") {
    if (argc < 5) return 2;
    std::filesystem::copy_file(argv[4], platform::documentsPath() + "/zarbuto-20170315.db");
    CopyInWatch watch;
    for (int attempt = 0; attempt < 3 && !Restaurants::shared()->ready(); ++attempt)
      watch.attempt(*Restaurants::shared());
  } else if (update == "download" || update == "patch") {
    Downloader::shared()->setDelegate(listener);
    Downloader::shared()->checkForUpdate();
    if (!platform::runMainLoopUntil([&] { return listener->ended; }, 60)) return 3;
  } else {
    return 2;
  }
  settle();
  if (killAt == 0) std::cout << "steps " << steps.load() << "\n";
  return Restaurants::shared()->ready() ? 0 : 1;
}
