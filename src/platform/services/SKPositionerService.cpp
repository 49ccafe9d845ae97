/*
 * Feeds positions to the positioner's delegate through the main queue. Start, cancel and reset
 * each bump run_, and every queued delivery carries the run_ it was queued in. When it runs, it is
 * dropped unless run_ is unchanged and updates are still on, so reports queued before a cancel and
 * restart are discarded. An accepted report updates current_ before the weakly held delegate is
 * told.
 */
#include "platform/services/SKPositionerService.h"

#include <mutex>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "platform/services/CLLocationManager.h"
#include "platform/services/ServiceCallLog.h"
#include "platform/uikit/UIKitErrors.h"

namespace platform {

SKPositionerService& SKPositionerService::sharedInstance() {
  static SKPositionerService service;
  static std::once_flag once;
  std::call_once(once, [] { addResetHook([] { service.reset(); }); });
  return service;
}

void SKPositionerService::reset() {
  delegate_.reset();
  updating_ = false;
  // Bumping run_ here also discards deliveries already queued before the reset.
  ++run_;
  current_.reset();
}

void SKPositionerService::startLocationUpdate() {
  requireMainThread("SKPositionerService::startLocationUpdate");
  recordServiceCall("SKPositionerService.startLocationUpdate");
  if (updating_) return;
  updating_ = true;
  ++run_;
  // The device's last known position, if any, is queued right after a start, not delivered
  // immediately.
  if (auto known = CLLocationManager::deviceLocation()) deliver(*known);
}

void SKPositionerService::cancelLocationUpdate() {
  requireMainThread("SKPositionerService::cancelLocationUpdate");
  recordServiceCall("SKPositionerService.cancelLocationUpdate");
  if (!updating_) return;
  updating_ = false;
  ++run_;
}

void SKPositionerService::reportLocation(const CLLocation& location) {
  requireMainThread("SKPositionerService::reportLocation");
  // The device position is updated even while updates are off.
  CLLocationManager::reportDeviceLocation(location);
  if (updating_) deliver(location);
}

void SKPositionerService::deliver(const CLLocation& location) {
  mainQueue().async([this, run = run_, location] {
    if (run != run_ || !updating_) return;
    current_ = location;
    if (auto delegate = delegate_.lock())
      delegate->positionerServiceUpdatedCurrentLocation(*this, location);
  });
}

}  // namespace platform
