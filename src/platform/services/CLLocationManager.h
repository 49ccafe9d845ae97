// The platform's location services, as a manager object the app creates.
//
// Models the platform's CLLocationManager as far as the app uses it: the last position the
// platform knows (location, whether or not this manager was started) and starting and stopping
// location updates, each call recorded in the service call log (ServiceCallLog.h). The position
// is a device setting that the device layer installs (setDeviceLocation); there is none until
// then and after a reset. A manager destroyed while updating stops its updates.
// Not modelled: delegates and update delivery (the app takes positions from the map kit's
// positioner, SKPositionerService.h), authorisation, accuracy and distance filters, heading,
// regions, visits, significant-change monitoring, background updates.
// Ownership: the app owns its managers; the device setting is process-wide.
// Thread contract: a manager on the thread that made it (the main thread); the device setting
// and the inspection functions on any thread.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/services/CLLocation.h"

namespace platform {

class CLLocationManager final {
 public:
  CLLocationManager() = default;
  ~CLLocationManager();
  CLLocationManager(const CLLocationManager&) = delete;
  CLLocationManager& operator=(const CLLocationManager&) = delete;

  // The last position the platform knows, or nothing.
  std::optional<CLLocation> location() const { return deviceLocation(); }

  void startUpdatingLocation();
  void stopUpdatingLocation();
  bool isUpdatingLocation() const { return updating_; }

  // The device setting: the device's current position (nothing: unknown).
  static void setDeviceLocation(std::optional<CLLocation> location);
  static std::optional<CLLocation> deviceLocation();

  // Test inspection: how many managers are updating now.
  static size_t updatingManagerCount();

 private:
  bool updating_ = false;
};

}  // namespace platform
