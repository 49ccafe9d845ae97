/*
 * Keeps the process-wide record of the map kit's start. The first startWithAPIKey stores the
 * settings and key under mutex_; later starts only count and log, and the getters read under the
 * same lock. The reset hook clears the start so tests begin unstarted.
 */
#include "platform/services/SKMapsService.h"

#include <mutex>

#include "platform/foundation/Log.h"
#include "platform/foundation/TestHooks.h"
#include "platform/services/ServiceCallLog.h"
#include "platform/uikit/UIKitErrors.h"

namespace platform {

SKMapsService& SKMapsService::sharedInstance() {
  static SKMapsService service;
  static std::once_flag once;
  // call_once registers the reset hook once, however often or from whichever threads the instance
  // is fetched.
  std::call_once(once, [] { addResetHook([] { service.reset(); }); });
  return service;
}

void SKMapsService::reset() {
  std::lock_guard lock(mutex_);
  settings_.reset();
  key_.clear();
  startCalls_ = 0;
}

void SKMapsService::startWithAPIKey(const std::string& apiKey, const SKMapsInitSettings& settings) {
  requireMainThread("SKMapsService::startWithAPIKey");
  // Logged before the duplicate check, so a repeated start still appears; only the mode is logged,
  // as an integer (offline shows 1).
  recordServiceCall("SKMapsService.startWithAPIKey(connectivityMode: " +
                    std::to_string(static_cast<int>(settings.connectivityMode)) + ")");
  {
    std::lock_guard lock(mutex_);
    ++startCalls_;
    if (settings_) return;  // started once per process
    settings_ = settings;
    key_ = apiKey;
  }
  // A repeated start returned earlier, so only the first start can print this line.
  if (apiKey.empty()) log("SKMaps: started without an API key");
}

bool SKMapsService::isStarted() const {
  std::lock_guard lock(mutex_);
  return settings_.has_value();
}

std::optional<SKMapsInitSettings> SKMapsService::initSettings() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

bool SKMapsService::startedWithKey(std::string_view apiKey) const {
  std::lock_guard lock(mutex_);
  // False before any start, even for an empty apiKey matching the empty key_.
  return settings_ && key_ == apiKey;
}

int SKMapsService::startCallCount() const {
  std::lock_guard lock(mutex_);
  return startCalls_;
}

}  // namespace platform
