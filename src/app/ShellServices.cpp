/*
 * Implements the platform-backed shell services and the process-wide slot holding whichever
 * services are installed. installed() creates platform services on first use and registers a reset
 * hook that puts new platform services back; shellServices, setShellServices and sendTrackedEvent
 * all go through that slot. Each analytics method first fetches the reporter's shared instance
 * and, when there is none, does nothing or returns false.
 */
#include "app/ShellServices.h"

#include "platform/foundation/Deployment.h"
#include "platform/foundation/TestHooks.h"
#include "platform/services/AnalyticsReporter.h"
#include "platform/services/CLLocationManager.h"
#include "platform/services/SKMapsService.h"
#include "platform/services/SKPositionerService.h"
#include "platform/services/ServiceCallLog.h"
#include "platform/services/UIDevice.h"

namespace {

std::shared_ptr<ShellServices>& installed() {
  // A function-local static, so the hook is registered only once, when the slot is first used.
  static std::shared_ptr<ShellServices> services = [] {
    // The hook goes through installed() and captures no pointer, so it replaces whatever is
    // installed at reset time.
    platform::addResetHook([] { installed() = std::make_shared<PlatformShellServices>(); });
    return std::make_shared<PlatformShellServices>();
  }();
  return services;
}

}  // namespace

void PlatformShellServices::startMapKit(int connectivityMode) {
  platform::SKMapsInitSettings settings;
  // The integer is cast to the map kit enum without any check.
  settings.connectivityMode = static_cast<platform::SKConnectivityMode>(connectivityMode);
  platform::SKMapsService::sharedInstance().startWithAPIKey(
      platform::deploymentSetting("MapKitKey"), settings);
}

void PlatformShellServices::cancelLocationUpdates() {
  platform::SKPositionerService::sharedInstance().cancelLocationUpdate();
  // A temporary location manager is stopped and then discarded at the end of the statement.
  platform::CLLocationManager().stopUpdatingLocation();
}

bool PlatformShellServices::configureAnalytics() {
  platform::AnalyticsReporter* reporter = platform::AnalyticsReporter::sharedInstance();
  // A true result from configure() counts as an error, hence the negation; with no reporter the
  // result is false.
  return reporter && !reporter->configure();
}

bool PlatformShellServices::hasAnalyticsReporter() const {
  return platform::AnalyticsReporter::sharedInstance() != nullptr;
}

void PlatformShellServices::reportUncaughtExceptions() {
  if (auto* reporter = platform::AnalyticsReporter::sharedInstance())
    reporter->setTrackUncaughtExceptions(true);
}

void PlatformShellServices::setAnalyticsOptOut(bool optOut) {
  if (auto* reporter = platform::AnalyticsReporter::sharedInstance()) reporter->setOptOut(optOut);
}

bool PlatformShellServices::hasDefaultTracker() const {
  auto* reporter = platform::AnalyticsReporter::sharedInstance();
  return reporter && reporter->defaultTracker();
}

void PlatformShellServices::sendAnalyticsEvent(const AnalyticsEvent& event) {
  auto* reporter = platform::AnalyticsReporter::sharedInstance();
  auto tracker = reporter ? reporter->defaultTracker() : nullptr;
  if (tracker)
    tracker->send(
        platform::AnalyticsHit::event(event.category, event.action, event.label, event.value));
}

void PlatformShellServices::sendScreenView(const std::string& screenName) {
  auto* reporter = platform::AnalyticsReporter::sharedInstance();
  auto tracker = reporter ? reporter->defaultTracker() : nullptr;
  if (!tracker) return;
  tracker->setScreenName(screenName);
  tracker->send(platform::AnalyticsHit::screenView());
}

std::string PlatformShellServices::localizedModel() const {
  return platform::UIDevice::currentDevice().localizedModel();
}

void PlatformShellServices::removeAllCachedURLResponses() {
  platform::recordServiceCall("NSURLCache.removeAllCachedResponses");
}

ShellServices& shellServices() {
  return *installed();
}

void setShellServices(std::shared_ptr<ShellServices> services) {
  // A null argument reinstalls platform services, so the slot is never left empty.
  installed() = services ? std::move(services) : std::make_shared<PlatformShellServices>();
}

void sendTrackedEvent(const char* category, const char* action, const char* label, int64_t value) {
  ShellServices& services = shellServices();
  // The check goes through the installed services, so services installed by a test decide whether
  // sendAnalyticsEvent is called at all.
  if (services.hasDefaultTracker()) services.sendAnalyticsEvent({category, action, label, value});
}
