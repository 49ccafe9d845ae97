// The shared map's pins by the places they stand for, for the program's device shell, where a
// person chooses a pin by a place's name or identifier (the program entry installs these as the
// device's map pin names, MapPinNames.h).
// Thread contract: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/device/MapPinNames.h"

struct PlacePins {
  PlacePins() = delete;

  // The name of the place of each pin of the shared map, in the order of `pins` ("" for a place
  // without a name, or not in the guide; nothing at all before the map is built). The names are
  // views of the place table of the guide whose pins are on the map, which `owner` keeps: no
  // place's brief is read and no name copied. Only before the guide's pins came (a place's own pin,
  // made from its row) are the places named by their briefs.
  static platform::MapPinNames::Names namesOfPins(std::span<const int32_t> pins);
  // The pin of the place, if it has one.
  static std::optional<int32_t> pinOfPlace(int64_t place);
  // The names namesOfPins gives, of every pin, indexed (MapViewWrapper::pinNames): nullptr until
  // the names of the guide whose pins are on the map have been indexed.
  static std::shared_ptr<const platform::PinNameIndex> index();
};
