// The test runner: GoogleTest, with the platform put back in its initial state after each test.
#include <gtest/gtest.h>

#include "platform/foundation/TestHooks.h"

namespace {

class ResetListener final : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override { platform::resetForTests(); }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new ResetListener);  // gtest owns it
  return RUN_ALL_TESTS();
}
