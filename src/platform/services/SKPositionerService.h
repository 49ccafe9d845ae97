// The map kit's source of the user's position.
//
// Models the SKMaps kit's SKPositionerService as far as the app uses it: one shared instance
// with a delegate, started and cancelled by the app (each call recorded in the service call log,
// ServiceCallLog.h). While started it reports positions to its delegate on the main queue:
// the device's known position (CLLocationManager::deviceLocation) soon after the start, and
// every position the device reports later (reportLocation, the device layer's and tests' entry
// for the device moving). A report that would arrive after a cancel, or after the delegate went
// away, is dropped. The last reported position is kept (currentLocation). The reset hook stops
// updates, forgets the delegate and the position.
// Not modelled: headings, accuracy filtering, simulated routes, GPS-file playback, the kit's
// own accuracy circle (the map view's stand-in draws positions).
// Ownership: the delegate is held weakly (the kit keeps a non-owning reference).
// Thread contract: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/services/CLLocation.h"

namespace platform {

class SKPositionerService;

class SKPositionerServiceDelegate {
 public:
  virtual ~SKPositionerServiceDelegate() = default;
  virtual void positionerServiceUpdatedCurrentLocation(SKPositionerService& positioner,
                                                       const CLLocation& location) = 0;
};

class SKPositionerService final {
 public:
  static SKPositionerService& sharedInstance();

  std::shared_ptr<SKPositionerServiceDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<SKPositionerServiceDelegate>& delegate) {
    delegate_ = delegate;
  }

  void startLocationUpdate();
  void cancelLocationUpdate();
  bool isUpdatingLocation() const { return updating_; }
  // The last position reported to the delegate, if any.
  const std::optional<CLLocation>& currentLocation() const { return current_; }

  // The device moved: becomes the device's known position (reported to the location managers
  // too, CLLocationManager::reportDeviceLocation) and, while updates run, reaches the delegate on
  // the main queue.
  void reportLocation(const CLLocation& location);

  SKPositionerService(const SKPositionerService&) = delete;
  SKPositionerService& operator=(const SKPositionerService&) = delete;

 private:
  SKPositionerService() = default;
  void reset();
  // Queues one report for the current run of updates.
  void deliver(const CLLocation& location);

  std::weak_ptr<SKPositionerServiceDelegate> delegate_;
  bool updating_ = false;
  // Counts starts and cancels, so that a report queued for an earlier run is dropped.
  uint64_t run_ = 0;
  std::optional<CLLocation> current_;
};

}  // namespace platform
