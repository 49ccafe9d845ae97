#include "app/ShellServices.h"

#include "platform/foundation/TestHooks.h"

namespace {

std::shared_ptr<ShellServices>& installed() {
  static std::shared_ptr<ShellServices> services = [] {
    platform::addResetHook([] { installed() = std::make_shared<RecordingShellServices>(); });
    return std::make_shared<RecordingShellServices>();
  }();
  return services;
}

}  // namespace

void RecordingShellServices::startMapKit(int connectivityMode) {
  calls.push_back("startMapKit(" + std::to_string(connectivityMode) + ")");
}

void RecordingShellServices::cancelLocationUpdates() {
  calls.push_back("cancelLocationUpdates");
}

bool RecordingShellServices::configureAnalytics() {
  calls.push_back("configureAnalytics");
  return configurationSucceeds;
}

void RecordingShellServices::reportUncaughtExceptions() {
  calls.push_back("reportUncaughtExceptions");
}

void RecordingShellServices::setAnalyticsOptOut(bool optOut) {
  optedOut = optOut;
  calls.push_back(std::string("setAnalyticsOptOut(") + (optOut ? "true" : "false") + ")");
}

void RecordingShellServices::sendAnalyticsEvent(const AnalyticsEvent& event) {
  calls.push_back("sendAnalyticsEvent(" + event.category + "," + event.action + "," + event.label +
                  "," + std::to_string(event.value) + ")");
}

void RecordingShellServices::removeAllCachedURLResponses() {
  calls.push_back("removeAllCachedURLResponses");
}

ShellServices& shellServices() {
  return *installed();
}

void setShellServices(std::shared_ptr<ShellServices> services) {
  installed() = services ? std::move(services) : std::make_shared<RecordingShellServices>();
}

RecordingShellServices* recordingShellServices() {
  return dynamic_cast<RecordingShellServices*>(installed().get());
}
