// The test runner: GoogleTest, with the platform put back in its initial state after each test.
// Tests run on the main thread under the manual clock; the reset hooks restore a fresh manual
// clock and an empty main queue after each test.
#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"

namespace {

class ResetListener final : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override { platform::resetForTests(); }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  platform::makeCurrentThreadMain();
  platform::useManualClock();
  platform::pendingMainTasks();  // registers the main queue's reset hook before any test
  testing::UnitTest::GetInstance()->listeners().Append(new ResetListener);  // gtest owns it
  return RUN_ALL_TESTS();
}
