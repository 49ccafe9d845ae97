#include "platform/services/CLLocationManager.h"

#include <cstdio>
#include <mutex>

#include "platform/foundation/TestHooks.h"
#include "platform/services/ServiceCallLog.h"

namespace platform {
namespace {

struct LocationServices {
  std::mutex mutex;
  std::optional<CLLocation> deviceLocation;  // guarded by mutex
  size_t updatingManagers = 0;               // guarded by mutex
};

LocationServices& services() {
  static LocationServices s;
  static std::once_flag once;
  std::call_once(once, [] {
    // Managers still alive keep their own count; the device forgets its position.
    addResetHook([] { CLLocationManager::setDeviceLocation(std::nullopt); });
  });
  return s;
}

}  // namespace

std::string CLLocation::toString() const {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f,%.6f", coordinate.latitude, coordinate.longitude);
  return text;
}

CLLocationManager::~CLLocationManager() {
  if (!updating_) return;
  LocationServices& s = services();
  std::lock_guard lock(s.mutex);
  --s.updatingManagers;
}

void CLLocationManager::startUpdatingLocation() {
  recordServiceCall("CLLocationManager.startUpdatingLocation");
  if (updating_) return;
  updating_ = true;
  LocationServices& s = services();
  std::lock_guard lock(s.mutex);
  ++s.updatingManagers;
}

void CLLocationManager::stopUpdatingLocation() {
  recordServiceCall("CLLocationManager.stopUpdatingLocation");
  if (!updating_) return;
  updating_ = false;
  LocationServices& s = services();
  std::lock_guard lock(s.mutex);
  --s.updatingManagers;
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

size_t CLLocationManager::updatingManagerCount() {
  LocationServices& s = services();
  std::lock_guard lock(s.mutex);
  return s.updatingManagers;
}

}  // namespace platform
