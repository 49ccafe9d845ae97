// Simulated touches on the map kit's map view: what a person's finger can do to a map.
//
// Test and device driver beside UserInput.h (UserInput.h's rules hold: the map must be in the
// key window, visible, take touches and not be covered by a presented screen; otherwise
// InputRefused says why). A pin can be tapped only while it lies within the visible region, a
// point of the map likewise. After the touch the main queue runs until idle (the clock does
// not move).
// Thread contract: main thread only.
#pragma once

#include <cstdint>

#include "platform/services/SKMapView.h"

namespace platform {

class SKMapViewInput final {
 public:
  SKMapViewInput() = delete;

  // A tap on the pin with the identifier.
  static void tapAnnotation(SKMapView& map, int32_t identifier);
  // A tap on the map at the coordinate, away from pins and the callout.
  static void tapAt(SKMapView& map, CLLocationCoordinate2D coordinate);
  // A pan or pinch that leaves the map showing the region.
  static void moveTo(SKMapView& map, SKCoordinateRegion region);
};

}  // namespace platform
