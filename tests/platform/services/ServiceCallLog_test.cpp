/*
 * The service call log is one process-wide list of text lines that any thread can append to. Once
 * it is full, it drops its oldest tenth.
 */
#include "platform/services/ServiceCallLog.h"

#include <gtest/gtest.h>

#include <thread>

namespace platform {
namespace {

TEST(ServiceCallLog, KeepsTheNewestLinesOfALongRun) {
  for (size_t i = 0; i <= kMaxRecorded; ++i) recordServiceCall("call " + std::to_string(i));
  std::vector<std::string> calls = serviceCalls();
  // Full at kMaxRecorded: the oldest tenth went before the last line came.
  ASSERT_EQ(calls.size(), kMaxRecorded - kMaxRecorded / 10 + 1);
  EXPECT_EQ(calls.front(), "call " + std::to_string(kMaxRecorded / 10));
  EXPECT_EQ(calls.back(), "call " + std::to_string(kMaxRecorded));
}

TEST(ServiceCallLog, TakesLinesFromAnyThread) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 100; ++i) recordServiceCall("x");
    });
  for (auto& thread : threads) thread.join();
  // Four threads of 100 lines each: all 400 are kept despite the concurrent appends.
  EXPECT_EQ(serviceCalls().size(), 400u);
  clearServiceCalls();
  EXPECT_TRUE(serviceCalls().empty());
}

}  // namespace
}  // namespace platform
