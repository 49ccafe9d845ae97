/*
 * Drives the map view as a person's finger would. Each entry first requires the main thread and
 * UserInput's touchability rules. A tap also requires its target inside the visible region. Then
 * the touch is performed on the map and the main queue runs until idle, so callbacks the touch
 * queued have run before the call returns.
 */
#include "platform/services/SKMapViewInput.h"

#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIKitErrors.h"
#include "platform/uikit/UserInput.h"

namespace platform {
namespace {

// An empty reason from whyNotTouchable means the map can be touched; any other reason is thrown
// after the action's name, as "tap on a pin: <reason>".
void requireTouchable(const SKMapView& map, const char* what) {
  requireMainThread(what);
  const std::string why = UserInput::whyNotTouchable(map);
  if (!why.empty()) throw InputRefused(std::string(what) + ": " + why);
}

}  // namespace

void SKMapViewInput::tapAnnotation(SKMapView& map, int32_t identifier) {
  requireTouchable(map, "tap on a pin");
  const SKAnnotation* pin = map.annotationWithID(identifier);
  // An unknown identifier is refused before visibility is checked.
  if (pin == nullptr) {
    throw InputRefused("tap on a pin: the map has no pin " + std::to_string(identifier));
  }
  if (!map.isCoordinateVisible(pin->location())) {
    throw InputRefused("tap on a pin: pin " + std::to_string(identifier) +
                       " lies outside the visible region");
  }
  map.performUserTapOnAnnotation(identifier);
  runUntilIdle();
}

void SKMapViewInput::tapAt(SKMapView& map, CLLocationCoordinate2D coordinate) {
  requireTouchable(map, "tap on the map");
  if (!map.isCoordinateVisible(coordinate)) {
    throw InputRefused("tap on the map: the point lies outside the visible region");
  }
  map.performUserTapAtCoordinate(coordinate);
  runUntilIdle();
}

// Unlike the taps, no visibility check is made here: any region is accepted.
void SKMapViewInput::moveTo(SKMapView& map, SKCoordinateRegion region) {
  requireTouchable(map, "moving the map");
  map.performUserRegionChange(region);
  runUntilIdle();
}

}  // namespace platform
