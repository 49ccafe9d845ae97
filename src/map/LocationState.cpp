/*
 * Computes the location button's transitions as plain values. Each event function takes the
 * current state and returns the next state with effect flags. The screen carries those flags out
 * without consulting anything else. Both state and effects can be written out as text.
 */
#include "map/LocationState.h"

using platform::CLLocation;

namespace {

// Show the position and centre the map on it: the state becomes onAndCentered.
LocationTransition centreAndZoom(const CLLocation& location) {
  LocationTransition t{LocationState::onAndCentered, {}};
  t.effects.showCurrentPosition = true;
  t.effects.centreAt = location.coordinate;
  t.effects.refreshButton = true;
  return t;
}

LocationTransition unchanged(LocationState state) {
  return {state, {}};
}

}  // namespace

const char* toString(LocationState state) {
  switch (state) {
    case LocationState::off:
      return "off";
    case LocationState::waiting:
      return "waiting";
    case LocationState::onAndCentered:
      return "onAndCentered";
    case LocationState::onButNotCentered:
      return "onButNotCentered";
  }
  return "?";
}

std::string LocationEffects::toString() const {
  std::string out;
  // Joins the effect names with "; " in the fixed field order, so equal effect sets always give
  // the same text.
  auto add = [&](const std::string& part) { out += (out.empty() ? "" : "; ") + part; };
  if (startUpdates) add("start");
  if (cancelUpdates) add("cancel");
  if (showCurrentPosition) add(*showCurrentPosition ? "show" : "hide");
  // Formats the coordinate through a CLLocation built around it.
  if (centreAt) add("centre " + CLLocation(*centreAt, 0, {}).toString());
  if (centreOnCurrentPosition) add("centre on position");
  if (refreshButton) add("refresh");
  return out;
}

LocationTransition LocationTransitions::tap(LocationState state,
                                            const std::optional<CLLocation>& lastKnown) {
  switch (state) {
    case LocationState::off: {
      // A remembered position centres at once without asking for updates; only without one does
      // the button wait for the positioner.
      if (lastKnown) return centreAndZoom(*lastKnown);
      LocationTransition t{LocationState::waiting, {}};
      t.effects.startUpdates = true;
      t.effects.refreshButton = true;
      return t;
    }
    case LocationState::waiting:
    case LocationState::onAndCentered: {
      LocationTransition t{LocationState::off, {}};
      t.effects.cancelUpdates = true;
      t.effects.showCurrentPosition = false;
      t.effects.refreshButton = true;
      return t;
    }
    case LocationState::onButNotCentered: {
      LocationTransition t{LocationState::onAndCentered, {}};
      t.effects.centreOnCurrentPosition = true;
      t.effects.refreshButton = true;
      return t;
    }
  }
  // Reached only for a value outside the four enumerators; the state is kept and no effect is
  // asked for.
  return unchanged(state);
}

LocationTransition LocationTransitions::positionReported(LocationState state,
                                                         const CLLocation& location) {
  // A report at exactly (0, 0) counts as no position, so a waiting button keeps waiting for a real
  // one.
  const bool nowhere = location.coordinate.latitude == 0 && location.coordinate.longitude == 0;
  if (nowhere || state != LocationState::waiting) return unchanged(state);
  return centreAndZoom(location);
}

LocationTransition LocationTransitions::mapMovedAway(LocationState state) {
  if (state != LocationState::onAndCentered) return unchanged(state);
  LocationTransition t{LocationState::onButNotCentered, {}};
  t.effects.refreshButton = true;
  return t;
}
