// Work done a step a main-queue task (a list filled in steps, pins placed in batches), for tests
// of what an answer waits for: each step moves the manual clock 0.1 s and posts the next, and
// the work's token (`work`, set by the test) is let go after the last.
// Thread contract: main thread; the test keeps it alive until the steps have ended.
#pragma once

#include <memory>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

namespace test {

struct WorkInSteps {
  int done = 0;
  int count = 10;
  std::shared_ptr<void> work;

  void step() {
    platform::manualClock()->setNow(platform::now() + 0.1);
    if (++done < count) {
      platform::mainQueue().async([this] { step(); });
    } else {
      work.reset();
    }
  }
};

}  // namespace test
