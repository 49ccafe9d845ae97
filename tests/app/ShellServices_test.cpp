/*
 * Checks the shell services backed by the platform rather than a test double. It covers which
 * platform services launch calls and in what order, how analytics depends on a reporter being
 * available, how screen views are sent, and where the device model and the ability to subscribe
 * come from. Tests that inspect calls clear the platform's call log just before launching.
 */
#include "app/ShellServices.h"

#include <gtest/gtest.h>

#include "app/AppKeys.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/services/AnalyticsReporter.h"
#include "platform/services/CTTelephonyNetworkInfo.h"
#include "platform/services/SKMapsService.h"
#include "platform/services/ServiceCallLog.h"
#include "platform/services/UIDevice.h"
#include "support/AppShellFixture.h"

namespace {

class PlatformServicesTest : public test::AppShellTest {
 protected:
  PlatformServicesTest() {
    // Passing nullptr makes the shell use the platform-backed services. The map key is overridden
    // so the start call can be checked against a known value.
    setShellServices(nullptr);  // the platform's
    platform::overrideDeploymentSettingForTests("MapKitKey", "map-key-for-tests");
  }
};

TEST_F(PlatformServicesTest, LaunchReachesThePlatformInOrder) {
  platform::NSUserDefaults::standardUserDefaults().setBool(appkeys::kAnalyticsEnabled, false);
  platform::clearServiceCalls();
  auto delegate = launch();
  const std::vector<std::string> calls = platform::serviceCalls();
  // Only the first six calls are pinned; later calls are not checked.
  ASSERT_GE(calls.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 6),
            (std::vector<std::string>{
                "SKMapsService.startWithAPIKey(connectivityMode: 1)",
                "SKPositionerService.cancelLocationUpdate",
                "CLLocationManager.stopUpdatingLocation",
                "AnalyticsReporter.configure",
                "AnalyticsReporter.setTrackUncaughtExceptions(true)",
                "AnalyticsReporter.setOptOut(true)",
            }));
  EXPECT_TRUE(platform::SKMapsService::sharedInstance().startedWithKey("map-key-for-tests"));
  // With analytics disabled in the defaults, launch opts the reporter out.
  EXPECT_TRUE(platform::AnalyticsReporter::sharedInstance()->optOut());
}

TEST_F(PlatformServicesTest, WithoutAReporterNothingMoreIsAsked) {
  platform::AnalyticsReporter::setSharedInstanceAvailable(false);
  platform::NSUserDefaults::standardUserDefaults().setBool(appkeys::kAnalyticsEnabled, false);
  platform::clearServiceCalls();
  launch();
  for (const std::string& call : platform::serviceCalls())
    EXPECT_EQ(call.rfind("Analytics", 0), std::string::npos) << call;
  EXPECT_FALSE(shellServices().hasDefaultTracker());
}

TEST_F(PlatformServicesTest, AScreenViewNamesTheTrackersScreen) {
  auto* reporter = platform::AnalyticsReporter::sharedInstance();
  // Before configure there is no tracker, so this view is dropped, not queued: only the later view
  // produces a hit.
  shellServices().sendScreenView("RestaurantView");  // no tracker yet: nothing
  EXPECT_TRUE(reporter->writtenHits().empty());
  reporter->configure();
  shellServices().sendScreenView("RestaurantView");
  ASSERT_EQ(reporter->writtenHits().size(), 1u);
  EXPECT_EQ(reporter->writtenHits()[0].toString(), "screenview RestaurantView");
}

TEST_F(PlatformServicesTest, ModelAndPhoneComeFromTheDevice) {
  platform::UIDevice::currentDevice().setModel("iPad");
  EXPECT_EQ(shellServices().localizedModel(), "iPad");
  platform::CTTelephonyNetworkInfo::setSubscriberCellularProvider(platform::CTCarrier{"368"});
  platform::MFMessageComposeViewController::setCanSendText(true);
  // Subscribing needs both a carrier and the ability to send texts; losing either one makes it
  // false.
  EXPECT_TRUE(Subscription::canSubscribe());
  platform::MFMessageComposeViewController::setCanSendText(false);
  EXPECT_FALSE(Subscription::canSubscribe());
  platform::CTTelephonyNetworkInfo::setSubscriberCellularProvider(std::nullopt);
  platform::MFMessageComposeViewController::setCanSendText(true);
  EXPECT_FALSE(Subscription::canSubscribe());
}

}  // namespace
