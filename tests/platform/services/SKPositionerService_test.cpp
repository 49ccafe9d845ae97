/*
 * Tests the shared positioner. startLocationUpdate hands the device's known location to the
 * delegate through the main queue, and reportLocation moves the device but reaches the delegate
 * only while updates run. A cancel drops reports already queued, the delegate is held weakly, and
 * resetForTests clears the updating flag, the delegate and both the positioner's and the device's
 * locations.
 */
#include "platform/services/SKPositionerService.h"

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "platform/services/CLLocationManager.h"
#include "platform/services/ServiceCallLog.h"

namespace platform {
namespace {

// Records each reported location as its "latitude,longitude" text with six decimals.
class Delegate : public SKPositionerServiceDelegate {
 public:
  void positionerServiceUpdatedCurrentLocation(SKPositionerService&,
                                               const CLLocation& location) override {
    heard.push_back(location.toString());
  }
  std::vector<std::string> heard;
};

struct Fixture {
  SKPositionerService& positioner = SKPositionerService::sharedInstance();
  std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
  // The positioner is a singleton, so each fixture installs a fresh delegate over any earlier one.
  // Only the fixture's shared_ptr keeps it alive.
  Fixture() { positioner.setDelegate(delegate); }
};

const CLLocation kMadrid = CLLocation::at(40.4168, -3.7038);
const CLLocation kHavana = CLLocation::at(23.1136, -82.3666);

TEST(SKPositionerService, StartingReportsTheKnownPositionOnTheMainQueue) {
  Fixture f;
  CLLocationManager::setDeviceLocation(kMadrid);
  f.positioner.startLocationUpdate();
  EXPECT_TRUE(f.delegate->heard.empty());  // not inline
  runUntilIdle();
  EXPECT_EQ(f.delegate->heard, (std::vector<std::string>{"40.416800,-3.703800"}));
  EXPECT_EQ(f.positioner.currentLocation(), kMadrid);
}

TEST(SKPositionerService, ReportsMovesOnlyWhileUpdating) {
  Fixture f;
  // With no device location yet, starting queues nothing.
  f.positioner.startLocationUpdate();  // no known position: nothing yet
  runUntilIdle();
  EXPECT_TRUE(f.delegate->heard.empty());
  f.positioner.reportLocation(kHavana);
  runUntilIdle();
  f.positioner.cancelLocationUpdate();
  // Once cancelled, the report still moves the device, as checked below, but the delegate is not
  // told.
  f.positioner.reportLocation(kMadrid);
  runUntilIdle();
  EXPECT_EQ(f.delegate->heard, (std::vector<std::string>{"23.113600,-82.366600"}));
  // The device still moved.
  EXPECT_EQ(CLLocationManager::deviceLocation(), kMadrid);
  // Only the start and the cancel appear in the log; the reportLocation calls add no lines.
  EXPECT_EQ(serviceCalls(), (std::vector<std::string>{"SKPositionerService.startLocationUpdate",
                                                      "SKPositionerService.cancelLocationUpdate"}));
}

TEST(SKPositionerService, AReportQueuedBeforeACancelIsDropped) {
  Fixture f;
  f.positioner.startLocationUpdate();
  f.positioner.reportLocation(kHavana);
  // The Havana report is queued but not yet run, so the cancel discards it.
  f.positioner.cancelLocationUpdate();
  runUntilIdle();
  EXPECT_TRUE(f.delegate->heard.empty());
  // Started again: the known position comes once, from the new start only.
  f.positioner.startLocationUpdate();
  runUntilIdle();
  EXPECT_EQ(f.delegate->heard, (std::vector<std::string>{"23.113600,-82.366600"}));
}

TEST(SKPositionerService, TheDelegateIsHeldWeakly) {
  Fixture f;
  std::weak_ptr<Delegate> weak = f.delegate;
  CLLocationManager::setDeviceLocation(kMadrid);
  f.positioner.startLocationUpdate();
  f.delegate.reset();
  // Expired here shows the positioner holds no strong reference.
  EXPECT_TRUE(weak.expired());
  // The start's queued report runs with no delegate, yet it still sets the current location.
  runUntilIdle();  // nobody to tell
  EXPECT_EQ(f.positioner.currentLocation(), kMadrid);
}

TEST(SKPositionerService, ResetStopsUpdatesAndForgetsTheDelegate) {
  Fixture f;
  f.positioner.startLocationUpdate();
  f.positioner.reportLocation(kMadrid);
  resetForTests();
  EXPECT_FALSE(f.positioner.isUpdatingLocation());
  EXPECT_EQ(f.positioner.delegate(), nullptr);
  EXPECT_EQ(f.positioner.currentLocation(), std::nullopt);
  EXPECT_EQ(CLLocationManager::deviceLocation(), std::nullopt);
}

}  // namespace
}  // namespace platform
