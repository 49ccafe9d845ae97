/*
 * Holds joined map screens weakly, drops expired ones on every join and position, and forwards
 * each position only to the screen that joined last and still exists.
 */
#include "map/PositionRelay.h"

#include <algorithm>

void PositionRelay::join(const std::shared_ptr<platform::SKPositionerServiceDelegate>& screen) {
  std::erase_if(screens_, [](const auto& weak) { return weak.expired(); });
  screens_.push_back(screen);
}

void PositionRelay::positionerServiceUpdatedCurrentLocation(
    platform::SKPositionerService& positioner, const platform::CLLocation& location) {
  std::erase_if(screens_, [](const auto& weak) { return weak.expired(); });
  if (screens_.empty()) return;
  if (auto screen = screens_.back().lock())
    screen->positionerServiceUpdatedCurrentLocation(positioner, location);
}
