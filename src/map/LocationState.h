// The map's location button: its four states and what each event does to them.
//
// One state for the whole process (MapViewWrapper.h keeps it), so every map screen shows the
// same one:
//   off               no position shown, the positioner not asked for updates
//   waiting           updates requested, no usable position received yet
//   onAndCentered     the position shown and the map centred on it
//   onButNotCentered  the position shown, the map moved away since
// LocationTransitions is the decision: for an event and the current state, the next state and
// the effects the screen carries out, in this order: start or cancel the positioner's updates,
// show or hide the position on the map, centre the map on a position at zoom 15 or on the kit's
// current position (zoom kept), and refresh the button (with animation).
//   tap in off            a known last position: centre there (onAndCentered); none: waiting,
//                          start updates
//   tap in waiting or onAndCentered: off, cancel updates, hide the position
//   tap in onButNotCentered: onAndCentered, centre on the current position
//   a position            only in waiting, and never one at exactly (0, 0): centre there
//   a move by the user, a callout opening: onAndCentered becomes onButNotCentered
// Every event that changes something refreshes the button with animation; an event that changes
// nothing has no effect.
// Thread contract: values and pure functions; any thread.
#pragma once

#include <optional>
#include <string>

#include "platform/services/CLLocation.h"

enum class LocationState { off, waiting, onAndCentered, onButNotCentered };

// "off", "waiting", "onAndCentered", "onButNotCentered".
const char* toString(LocationState state);

struct LocationEffects {
  bool startUpdates = false;
  bool cancelUpdates = false;
  std::optional<bool> showCurrentPosition;
  std::optional<platform::CLLocationCoordinate2D> centreAt;  // at kCentreZoom
  bool centreOnCurrentPosition = false;
  bool refreshButton = false;  // with animation

  // "start; show; centre 23.100000,-82.400000; refresh", in the order above; "" for none.
  std::string toString() const;
  bool operator==(const LocationEffects&) const = default;
};

struct LocationTransition {
  LocationState next = LocationState::off;
  LocationEffects effects;
};

struct LocationTransitions {
  LocationTransitions() = delete;

  static constexpr float kCentreZoom = 15;

  static LocationTransition tap(LocationState state,
                                const std::optional<platform::CLLocation>& lastKnown);
  static LocationTransition positionReported(LocationState state,
                                             const platform::CLLocation& location);
  // The user started to move or zoom the map, or a callout opened.
  static LocationTransition mapMovedAway(LocationState state);
};
