/*
 * Tests that a started monitor reports the current network state and then each change through its
 * reachable and unreachable blocks, always via the main run loop and never inline. The network
 * state is one process-wide switch, flipped by setNetworkOnline from any thread, and runUntilIdle
 * drains the main queue so the queued reports run. Stopping or dropping the monitor also discards
 * reports already queued.
 */
#include "platform/services/Reachability.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/services/NetworkConditions.h"

namespace {

using platform::Reachability;

// A started monitor whose reports are written into `heard` ("reachable"/"unreachable").
std::shared_ptr<Reachability> recordingMonitor(std::vector<std::string>& heard) {
  auto monitor = Reachability::reachabilityWithHostname("updates.example.test");
  // The blocks hold `heard` by reference, so the vector has to outlive the monitor and any report
  // still queued for it.
  monitor->setReachableBlock([&heard](Reachability& m) {
    EXPECT_TRUE(platform::isMainThread());
    heard.push_back("reachable " + m.hostName());
  });
  monitor->setUnreachableBlock([&heard](Reachability&) { heard.push_back("unreachable"); });
  return monitor;
}

TEST(ReachabilityTest, AStartedMonitorReportsTheStateThenEveryChangeOnTheMainQueue) {
  std::vector<std::string> heard;
  auto monitor = recordingMonitor(heard);
  platform::setNetworkOnline(false);  // before the start: not reported
  platform::runUntilIdle();
  // Starting queues the current state, offline here, which becomes the first "unreachable".
  EXPECT_TRUE(monitor->startNotifier());
  EXPECT_TRUE(monitor->startNotifier());  // a second start changes nothing
  EXPECT_TRUE(heard.empty());             // never inline
  platform::runUntilIdle();
  // Changes made on another thread still reach the blocks on the main thread. Of the three, the
  // repeated true is not a change, so only two reports are queued.
  std::thread([] {
    platform::setNetworkOnline(true);
    platform::setNetworkOnline(true);  // no change, no report
    platform::setNetworkOnline(false);
  }).join();
  platform::setNetworkOnline(true);
  // The state is readable at once, before the queued reports run.
  EXPECT_TRUE(monitor->isReachable());
  platform::runUntilIdle();
  EXPECT_EQ(heard, (std::vector<std::string>{"unreachable", "reachable updates.example.test",
                                             "unreachable", "reachable updates.example.test"}));
}

TEST(ReachabilityTest, AStoppedOrGoneMonitorReportsNothingMore) {
  std::vector<std::string> heard;
  auto monitor = recordingMonitor(heard);
  monitor->startNotifier();
  platform::setNetworkOnline(false);
  monitor->stopNotifier();  // the reports already queued are dropped too
  platform::setNetworkOnline(true);
  platform::runUntilIdle();
  EXPECT_TRUE(heard.empty());
  monitor->startNotifier();
  platform::setNetworkOnline(false);
  // Dropping the last reference before the queue runs means nothing queued by the restart or the
  // change reaches `heard`.
  monitor.reset();
  platform::runUntilIdle();
  EXPECT_TRUE(heard.empty());
  // An empty host name yields no monitor.
  EXPECT_FALSE(Reachability::reachabilityWithHostname(""));
}

}  // namespace
