/*
 * Checks a location manager's position and delegate delivery. All managers read one device
 * position that static setters change and resetForTests clears. Starts and stops are written to
 * the service call log and counted once per manager. Delegates hear positions only later, when the
 * main queue runs, and only while their manager is updating.
 */
#include "platform/services/CLLocationManager.h"

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "platform/services/ServiceCallLog.h"

namespace platform {
namespace {

TEST(CLLocationManager, KnowsTheDevicesPositionWithoutBeingStarted) {
  CLLocationManager manager;
  EXPECT_EQ(manager.location(), std::nullopt);
  // The setter is static, so it reaches a manager made before the call, and a new manager made
  // afterwards reads the same value.
  CLLocationManager::setDeviceLocation(CLLocation::at(40.4168, -3.7038));
  ASSERT_TRUE(manager.location());
  EXPECT_EQ(manager.location()->toString(), "40.416800,-3.703800");
  // Compared with equality, so the stored timestamp must match what NSDate::now() gives at this
  // point.
  EXPECT_EQ(manager.location()->timestamp, NSDate::now());
  EXPECT_EQ(CLLocationManager().location(), manager.location());
  // Reset clears the shared position, so a manager that already exists goes back to having none.
  resetForTests();
  EXPECT_EQ(manager.location(), std::nullopt);
}

TEST(CLLocationManager, StartsAndStopsAreRecordedAndCounted) {
  {
    CLLocationManager stopped;
    stopped.stopUpdatingLocation();  // as at launch: a new manager told to stop
    CLLocationManager a;
    CLLocationManager b;
    a.startUpdatingLocation();
    a.startUpdatingLocation();
    b.startUpdatingLocation();
    // Starting a twice still counts as one manager, since the count is of managers and not of
    // calls.
    EXPECT_EQ(CLLocationManager::updatingManagerCount(), 2u);
    a.stopUpdatingLocation();
    EXPECT_FALSE(a.isUpdatingLocation());
    EXPECT_TRUE(b.isUpdatingLocation());
    EXPECT_EQ(CLLocationManager::updatingManagerCount(), 1u);
  }
  // b went away while updating: its updates stopped with it.
  EXPECT_EQ(CLLocationManager::updatingManagerCount(), 0u);
  // Every call is logged in order: the stop of a never-started manager, both starts of a, b's
  // start and a's stop. b's end stops it without adding a sixth entry.
  EXPECT_EQ(serviceCalls(), (std::vector<std::string>{
                                "CLLocationManager.stopUpdatingLocation",
                                "CLLocationManager.startUpdatingLocation",
                                "CLLocationManager.startUpdatingLocation",
                                "CLLocationManager.startUpdatingLocation",
                                "CLLocationManager.stopUpdatingLocation",
                            }));
}

// Keeps each delivered position as text, in delivery order, so the test can compare exact strings.
class Heard : public CLLocationManagerDelegate {
 public:
  void locationManagerDidUpdateLocations(CLLocationManager&,
                                         const std::vector<CLLocation>& locations) override {
    for (const auto& l : locations) lines.push_back(l.toString());
  }
  std::vector<std::string> lines;
};

TEST(CLLocationManager, DelegatesHearPositionsOnTheMainQueueWhileUpdating) {
  auto heard = std::make_shared<Heard>();
  CLLocationManager manager;
  manager.setDelegate(heard);
  CLLocationManager::setDeviceLocation(CLLocation::at(40.4168, -3.7038));
  // Nothing hears this report, yet it replaces the position set above: the start below delivers
  // 1,2, not 40.4168,-3.7038.
  CLLocationManager::reportDeviceLocation(CLLocation::at(1, 2));  // not updating: unheard
  manager.startUpdatingLocation();                                // the known position
  CLLocationManager::reportDeviceLocation(CLLocation::at(23.1136, -82.3666));
  EXPECT_TRUE(heard->lines.empty());  // never inline
  // Draining the main queue is what delivers both queued positions.
  runUntilIdle();
  EXPECT_EQ(heard->lines, (std::vector<std::string>{"1.000000,2.000000", "23.113600,-82.366600"}));
  // A report queued before a stop, or for a manager gone since, is dropped.
  CLLocationManager::reportDeviceLocation(CLLocation::at(5, 5));
  // Stopping before the queue runs drops the (5,5) report that was queued above.
  manager.stopUpdatingLocation();
  {
    // This manager's start queues the known position, but the manager is gone before the queue
    // runs, so nothing is heard from it.
    CLLocationManager gone;
    gone.setDelegate(heard);
    gone.startUpdatingLocation();
  }
  runUntilIdle();
  EXPECT_EQ(heard->lines.size(), 2u);
  // A dropped report still sets the device position.
  EXPECT_EQ(manager.location()->toString(), "5.000000,5.000000");
}

TEST(CLLocationCoordinate2D, ValidWithinTheGlobesRanges) {
  // The bounds are inclusive: latitude 90 and longitude -180 pass, 90.5 and 180.5 fail, and NaN
  // fails every range test.
  EXPECT_TRUE((CLLocationCoordinate2D{90, -180}).isValid());
  EXPECT_FALSE((CLLocationCoordinate2D{90.5, 0}).isValid());
  EXPECT_FALSE((CLLocationCoordinate2D{0, 180.5}).isValid());
  EXPECT_FALSE((CLLocationCoordinate2D{std::nan(""), 0}).isValid());
}

}  // namespace
}  // namespace platform
