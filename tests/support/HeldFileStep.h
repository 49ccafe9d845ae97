// A file step that a worker of the app takes (platform/foundation/FileSteps.h), held on the
// worker's thread until the test releases it: the test acts while the work stands at that step,
// without timing. The first step that `matches` accepts is held; every other goes on. Reaching it
// posts an empty task to the main queue, so a test that runs the main loop until reached() wakes
// to see it. Header-only.
// Thread contract: construction, release and destruction on the test's main thread; the hook runs
// on the worker's thread.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "core/SharedQueue.h"
#include "platform/foundation/FileSteps.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkerActivity.h"
#include "support/Gate.h"

namespace test {

class HeldFileStep final {
 public:
  // Whether a step is the one to hold: what it does, the path it changes and, for a move or a
  // copy, the path it takes the file from.
  using Matches =
      std::function<bool(std::string_view what, const std::string& path, const std::string& from)>;

  explicit HeldFileStep(Matches matches) : matches_(std::move(matches)) {
    platform::setFileStepHook(
        [this](std::string_view what, const std::string& path, const std::string& from) {
          if (taken_.load() || !matches_(what, path, from) || taken_.exchange(true)) return;
          reached_.open();
          // A test running the main loop until reached() wakes to see it.
          platform::mainQueue().async([] {});
          released_.wait();
        });
  }
  ~HeldFileStep() {
    release();
    // The worker that took the step has passed it before the hook goes.
    sharedOperationQueue().waitUntilAllOperationsAreFinished();
    platform::waitUntilActivitiesSettle(20);
    platform::setFileStepHook(nullptr);
  }
  HeldFileStep(const HeldFileStep&) = delete;
  HeldFileStep& operator=(const HeldFileStep&) = delete;

  bool reached() const { return reached_.isOpen(); }
  void release() { released_.open(); }

 private:
  Matches matches_;
  std::atomic<bool> taken_{false};
  testsupport::Gate reached_;
  testsupport::Gate released_;
};

}  // namespace test
