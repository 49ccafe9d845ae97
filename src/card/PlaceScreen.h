// A screen the card opens for its place that lives in a later layer (the map of one place): the
// card hands it the place's identifier through this interface before the screen is shown.
// Thread contract: main thread only.
#pragma once

#include <cstdint>

class PlaceScreen {
 public:
  virtual ~PlaceScreen() = default;
  virtual void setPlaceId(int64_t rid) = 0;
};
