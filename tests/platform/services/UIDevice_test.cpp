/*
 * Checks that the device model is one shared setting: a change through one reference shows through
 * currentDevice, and resetForTests restores the default.
 */
#include "platform/services/UIDevice.h"

#include <gtest/gtest.h>

#include "platform/foundation/TestHooks.h"

namespace platform {
namespace {

TEST(UIDevice, TheModelIsADeviceSetting) {
  UIDevice& device = UIDevice::currentDevice();
  EXPECT_EQ(device.localizedModel(), "iPhone");
  device.setModel("iPad");
  EXPECT_EQ(device.model(), "iPad");
  EXPECT_EQ(UIDevice::currentDevice().localizedModel(), "iPad");
  resetForTests();
  EXPECT_EQ(device.localizedModel(), "iPhone");
}

}  // namespace
}  // namespace platform
