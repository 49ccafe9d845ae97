// How the program names the pins of its maps, so that a person at the terminal can choose a pin
// by the place it stands for.
//
// The map kit's pins carry only numbers (SKAnnotation.h); what a pin stands for is the app's
// knowledge. The program entry installs it here: the names of the places of the pins it is asked
// about, the pin of a place's identifier, and the names of every pin indexed (PinNameIndex.h),
// once it has made that index. With the index the device looks through it for the pins a
// person's text names (TextMatch.h), first to last, and asks the map only where those lie;
// without it, it asks only about the pins it needs (the pins in the visible region first, a
// chosen pin alone) and matches their names. It answers with the name of the pin it tapped.
// Without any of them pins are chosen by their own identifiers alone. The reset hook forgets them.
// Thread contract: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class PinNameIndex;

struct MapPinNames {
  // Names of places: each a view of a text that `owner` keeps (the app's own, not copied).
  struct Names {
    std::vector<std::string_view> names;
    std::shared_ptr<const void> owner;
  };
  // The name of the place of each pin, in the order of `pins` ("" for a pin the app names none).
  std::function<Names(std::span<const int32_t> pins)> namesOfPins;
  std::function<std::optional<int32_t>(int64_t place)> pinOfPlace;
  // The names of the pins on the map indexed, as the names namesOfPins gives them; nullptr while
  // the program has none for them (the pins' names not read yet, or still being indexed).
  std::function<std::shared_ptr<const PinNameIndex>()> index;
};

void setMapPinNames(MapPinNames names);
const MapPinNames& mapPinNames();

}  // namespace platform
