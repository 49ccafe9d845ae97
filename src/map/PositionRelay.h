// Hands the map kit's positions to a map screen that still exists.
//
// The kit's positioner has one delegate, while map screens come and go (a place card opens the
// map of its place and closes it again) and the wait for a position belongs to the process
// (LocationState.h). So the positioner's delegate is this relay: each map screen joins it when
// its view loads, and a position goes to the screen that joined last and still exists; with no
// screen left, the position is dropped.
// Thread contract: main thread only.
// Ownership: MapViewWrapper keeps the one relay; screens are held weakly.
#pragma once

#include <memory>
#include <vector>

#include "platform/services/SKPositionerService.h"

class PositionRelay final : public platform::SKPositionerServiceDelegate {
 public:
  void join(const std::shared_ptr<platform::SKPositionerServiceDelegate>& screen);

  void positionerServiceUpdatedCurrentLocation(platform::SKPositionerService& positioner,
                                               const platform::CLLocation& location) override;

 private:
  std::vector<std::weak_ptr<platform::SKPositionerServiceDelegate>> screens_;  // in join order
};
