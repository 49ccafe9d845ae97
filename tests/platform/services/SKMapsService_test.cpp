/*
 * Tests the shared map kit's start. The first startWithAPIKey fixes the key and the settings;
 * later calls are still counted and written to the service call log, but they replace neither. The
 * key never appears on the console, a start with an empty key logs a warning yet still counts as
 * started, and resetForTests clears all of this.
 */
#include "platform/services/SKMapsService.h"

#include <gtest/gtest.h>

#include "platform/foundation/Log.h"
#include "platform/foundation/TestHooks.h"
#include "platform/services/ServiceCallLog.h"

namespace platform {
namespace {

const std::string kMapKey = "test-map-key-4f1c";

TEST(SKMapsService, StartsOnceWithTheKeyAndSettingsAndNeverShowsTheKey) {
  LogCapture console;
  SKMapsService& kit = SKMapsService::sharedInstance();
  EXPECT_FALSE(kit.isStarted());
  kit.startWithAPIKey(kMapKey, SKMapsInitSettings{SKConnectivityMode::offline});
  kit.startWithAPIKey("another-key", SKMapsInitSettings{SKConnectivityMode::online});
  EXPECT_TRUE(kit.isStarted());
  // The online settings of the second call did not replace the first call's.
  EXPECT_EQ(kit.initSettings(), SKMapsInitSettings{SKConnectivityMode::offline});
  EXPECT_TRUE(kit.startedWithKey(kMapKey));
  EXPECT_FALSE(kit.startedWithKey("another-key"));
  EXPECT_FALSE(kit.startedWithKey(""));
  EXPECT_EQ(kit.startCallCount(), 2);
  // The log shows the connectivity mode as a number: the offline start appears as 1 and the online
  // one as 0.
  EXPECT_EQ(serviceCalls(), (std::vector<std::string>{
                                "SKMapsService.startWithAPIKey(connectivityMode: 1)",
                                "SKMapsService.startWithAPIKey(connectivityMode: 0)",
                            }));
  // No console line at all, so the key was never printed.
  EXPECT_TRUE(console.lines().empty());
}

TEST(SKMapsService, AStartWithoutAKeySaysSo) {
  LogCapture console;
  SKMapsService::sharedInstance().startWithAPIKey("", SKMapsInitSettings{});
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"SKMaps: started without an API key"}));
  EXPECT_TRUE(SKMapsService::sharedInstance().isStarted());
}

TEST(SKMapsService, ResetForgetsTheStart) {
  SKMapsService& kit = SKMapsService::sharedInstance();
  kit.startWithAPIKey(kMapKey, SKMapsInitSettings{SKConnectivityMode::offline});
  resetForTests();
  EXPECT_FALSE(kit.isStarted());
  EXPECT_FALSE(kit.startedWithKey(kMapKey));
  EXPECT_EQ(kit.startCallCount(), 0);
  EXPECT_EQ(kit.initSettings(), std::nullopt);
}

}  // namespace
}  // namespace platform
