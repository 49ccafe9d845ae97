// How the program names the pins of its maps, so that a person at the terminal can choose a pin
// by the place it stands for.
//
// The map kit's pins carry only numbers (SKAnnotation.h); what a pin stands for is the app's
// knowledge. The program entry installs it here: the pins whose place's name shows a text (those
// named exactly so first, then those whose name contains it), and the pin of a place's
// identifier. Without them pins are chosen by their own identifiers alone. The reset hook
// forgets them.
// Thread contract: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct MapPinNames {
  std::function<std::vector<int32_t>(const std::string& text)> pinsNamed;
  std::function<std::optional<int32_t>(int64_t place)> pinOfPlace;
};

void setMapPinNames(MapPinNames names);
const MapPinNames& mapPinNames();

}  // namespace platform
