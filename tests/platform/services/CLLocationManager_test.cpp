#include "platform/services/CLLocationManager.h"

#include <gtest/gtest.h>

#include "platform/foundation/TestHooks.h"
#include "platform/services/ServiceCallLog.h"

namespace platform {
namespace {

TEST(CLLocationManager, KnowsTheDevicesPositionWithoutBeingStarted) {
  CLLocationManager manager;
  EXPECT_EQ(manager.location(), std::nullopt);
  CLLocationManager::setDeviceLocation(CLLocation::at(40.4168, -3.7038));
  ASSERT_TRUE(manager.location());
  EXPECT_EQ(manager.location()->toString(), "40.416800,-3.703800");
  EXPECT_EQ(manager.location()->timestamp, NSDate::now());
  EXPECT_EQ(CLLocationManager().location(), manager.location());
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
    EXPECT_EQ(CLLocationManager::updatingManagerCount(), 2u);
    a.stopUpdatingLocation();
    EXPECT_FALSE(a.isUpdatingLocation());
    EXPECT_TRUE(b.isUpdatingLocation());
    EXPECT_EQ(CLLocationManager::updatingManagerCount(), 1u);
  }
  // b went away while updating: its updates stopped with it.
  EXPECT_EQ(CLLocationManager::updatingManagerCount(), 0u);
  EXPECT_EQ(serviceCalls(), (std::vector<std::string>{
                                "CLLocationManager.stopUpdatingLocation",
                                "CLLocationManager.startUpdatingLocation",
                                "CLLocationManager.startUpdatingLocation",
                                "CLLocationManager.startUpdatingLocation",
                                "CLLocationManager.stopUpdatingLocation",
                            }));
}

TEST(CLLocationCoordinate2D, ValidWithinTheGlobesRanges) {
  EXPECT_TRUE((CLLocationCoordinate2D{90, -180}).isValid());
  EXPECT_FALSE((CLLocationCoordinate2D{90.5, 0}).isValid());
  EXPECT_FALSE((CLLocationCoordinate2D{0, 180.5}).isValid());
  EXPECT_FALSE((CLLocationCoordinate2D{std::nan(""), 0}).isValid());
}

}  // namespace
}  // namespace platform
