#include "platform/services/CLLocationManager.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "platform/services/ServiceCallLog.h"
#include "platform/uikit/UIKitErrors.h"

namespace platform {
namespace {

struct LocationServices {
  std::mutex mutex;
  std::optional<CLLocation> deviceLocation;  // guarded by mutex
  // The updating managers, each with the number of its current run of updates, so that a
  // report queued for an earlier run (or a manager gone since) is dropped. Guarded by mutex.
  std::map<const CLLocationManager*, uint64_t> updating;
  uint64_t runs = 0;  // guarded by mutex
};

LocationServices& services() {
  static LocationServices s;
  static std::once_flag once;
  std::call_once(once, [] {
    // Managers still alive keep their own state; the device forgets its position.
    addResetHook([] { CLLocationManager::setDeviceLocation(std::nullopt); });
  });
  return s;
}

// The run a manager is in, or 0 when it is not updating.
uint64_t currentRun(const CLLocationManager* manager) {
  LocationServices& s = services();
  std::lock_guard lock(s.mutex);
  auto it = s.updating.find(manager);
  return it == s.updating.end() ? 0 : it->second;
}

}  // namespace

std::string CLLocation::toString() const {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f,%.6f", coordinate.latitude, coordinate.longitude);
  return text;
}

CLLocationManager::~CLLocationManager() {
  LocationServices& s = services();
  std::lock_guard lock(s.mutex);
  s.updating.erase(this);
}

void CLLocationManager::startUpdatingLocation() {
  recordServiceCall("CLLocationManager.startUpdatingLocation");
  if (updating_) return;
  updating_ = true;
  {
    LocationServices& s = services();
    std::lock_guard lock(s.mutex);
    s.updating[this] = ++s.runs;
  }
  if (auto known = deviceLocation()) deliver(*known);
}

void CLLocationManager::stopUpdatingLocation() {
  recordServiceCall("CLLocationManager.stopUpdatingLocation");
  if (!updating_) return;
  updating_ = false;
  LocationServices& s = services();
  std::lock_guard lock(s.mutex);
  s.updating.erase(this);
}

void CLLocationManager::deliver(const CLLocation& location) {
  const uint64_t run = currentRun(this);
  mainQueue().async([this, run, location] {
    // The manager may be gone: it is only touched when still in the same run.
    if (run == 0 || currentRun(this) != run) return;
    if (auto delegate = delegate_.lock()) {
      delegate->locationManagerDidUpdateLocations(*this, {location});
    }
  });
}

void CLLocationManager::setDeviceLocation(std::optional<CLLocation> location) {
  LocationServices& s = services();
  std::lock_guard lock(s.mutex);
  s.deviceLocation = std::move(location);
}

std::optional<CLLocation> CLLocationManager::deviceLocation() {
  LocationServices& s = services();
  std::lock_guard lock(s.mutex);
  return s.deviceLocation;
}

void CLLocationManager::reportDeviceLocation(const CLLocation& location) {
  requireMainThread("CLLocationManager::reportDeviceLocation");
  std::vector<CLLocationManager*> listeners;
  {
    LocationServices& s = services();
    std::lock_guard lock(s.mutex);
    s.deviceLocation = location;
    for (const auto& [manager, run] : s.updating) {
      listeners.push_back(const_cast<CLLocationManager*>(manager));
    }
  }
  for (CLLocationManager* manager : listeners) manager->deliver(location);
}

size_t CLLocationManager::updatingManagerCount() {
  LocationServices& s = services();
  std::lock_guard lock(s.mutex);
  return s.updating.size();
}

}  // namespace platform
