// Holds the app's picture queue (ui/GuidePictures.h) for a test. Header-only.
//
// From construction until release() (or destruction) the picture queue is busy with a load that
// waits: a picture asked for meanwhile is neither read nor shown, whatever the threads' speed,
// so a test can check what a screen shows before its pictures arrive, and then release them.
// The hold waits at most testsupport::kThreadTestTimeout, so a forgotten release fails the test
// instead of hanging it.
// Thread contract: main thread (it loads through a GuidePictures).
#pragma once

#include <memory>

#include "support/Gate.h"
#include "ui/GuidePictures.h"

namespace testsupport {

class PictureQueueHold final {
 public:
  PictureQueueHold() {
    pictures_.load(
        target_,
        [gate = gate_, held = held_] {
          held->open();
          gate->wait();
          return GuidePictures::Picture();
        },
        [](GuidePictures::Picture) {}, {});
  }
  ~PictureQueueHold() { release(); }
  PictureQueueHold(const PictureQueueHold&) = delete;
  PictureQueueHold& operator=(const PictureQueueHold&) = delete;

  // Waits until the hold has the queue: every load queued before it has been made, and has
  // posted its picture to the main queue. False when that takes longer than a test may wait.
  bool waitUntilHeld() { return held_->wait(); }

  // The loads queued behind the hold go on.
  void release() { gate_->open(); }

 private:
  // Shared with the waiting load, which may outlive the hold.
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
  std::shared_ptr<Gate> held_ = std::make_shared<Gate>();
  std::shared_ptr<int> target_ = std::make_shared<int>(0);
  GuidePictures pictures_;
};

}  // namespace testsupport
