// The platform's location services, as a manager object the app creates.
//
// Models the platform's CLLocationManager as far as apps use it: the last position the platform
// knows (location, whether or not this manager was started), starting and stopping location
// updates (each call recorded in the service call log, ServiceCallLog.h), and the delegate that
// hears of positions while the manager updates: on the main queue, the device's known position
// soon after the start and every position the device reports later (reportDeviceLocation). A
// report queued for a manager that has stopped, restarted or gone since is dropped. The position
// is a device setting that the device layer installs (setDeviceLocation, no report); there is
// none until then and after a reset. A manager destroyed while updating stops its updates.
// Not modelled: errors, authorisation, accuracy and distance filters, heading, regions, visits,
// significant-change monitoring, background updates, deferred updates.
// Ownership: the app owns its managers; the delegate is held weakly; the device setting is
// process-wide.
// Thread contract: a manager on the main thread; the device setting and the inspection functions
// on any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/services/CLLocation.h"

namespace platform {

class CLLocationManager;

class CLLocationManagerDelegate {
 public:
  virtual ~CLLocationManagerDelegate() = default;
  // locationManager:didUpdateLocations: the newest position last.
  virtual void locationManagerDidUpdateLocations(CLLocationManager& manager,
                                                 const std::vector<CLLocation>& locations) = 0;
};

class CLLocationManager final {
 public:
  CLLocationManager() = default;
  ~CLLocationManager();
  CLLocationManager(const CLLocationManager&) = delete;
  CLLocationManager& operator=(const CLLocationManager&) = delete;

  // The last position the platform knows, or nothing.
  std::optional<CLLocation> location() const { return deviceLocation(); }

  std::shared_ptr<CLLocationManagerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<CLLocationManagerDelegate>& delegate) {
    delegate_ = delegate;
  }

  void startUpdatingLocation();
  void stopUpdatingLocation();
  bool isUpdatingLocation() const { return updating_; }

  // The device setting: the device's current position (nothing: unknown). Reports nothing.
  static void setDeviceLocation(std::optional<CLLocation> location);
  static std::optional<CLLocation> deviceLocation();
  // The device moved: the position becomes the device's and reaches the delegates of the
  // updating managers on the main queue. REQUIRES: main thread.
  static void reportDeviceLocation(const CLLocation& location);

  // Test inspection: how many managers are updating now.
  static size_t updatingManagerCount();

 private:
  // Queues one report for the current run of updates.
  void deliver(const CLLocation& location);

  std::weak_ptr<CLLocationManagerDelegate> delegate_;
  bool updating_ = false;
};

}  // namespace platform
