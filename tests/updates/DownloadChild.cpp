// A program the update tests start and kill in the middle of a background download: the app's
// downloader in a data container, asked for an update once, left running until killed (or for
// a minute at most).
//   updates_download_child HOME RECEIVE_LIMIT
// The deployment settings (guide key, update-server host) come from the environment.
#include <cstdlib>
#include <iostream>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/NetworkConditions.h"
#include "updates/Downloader.h"

namespace {

// Tells standard error what the downloader reports, for a test that wonders.
class Printer final : public DownloaderDelegate {
 public:
  void downloadDidFinishWithError(const platform::NSError& error) override {
    std::cerr << "error " << error.code << " " << error.localizedDescription << "\n";
  }
  void downloadProgress(int64_t, int64_t) override {}
  void downloadDidComplete() override { std::cerr << "complete\n"; }
  void downloadingPatch() override {}
  void patchStarted() override {}
  void patchProgress(int64_t, int64_t) override {}
  void patchSuceeded() override { std::cerr << "patchSuceeded\n"; }
  void patchFailed(const std::string& message) override {
    std::cerr << "patchFailed " << message << "\n";
  }
  void downloadUpToDate() override { std::cerr << "up to date\n"; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  platform::makeCurrentThreadMain();
  platform::useRealClock();
  platform::setContainerHome(argv[1]);
  platform::setNetworkReceiveLimit(std::atoll(argv[2]));
  Downloader::shared()->setDelegate(std::make_shared<Printer>());
  Downloader::shared()->checkForUpdate();
  platform::runMainLoopUntil([] { return false; }, 60);
  return 0;
}
