// How the program names the pins of its maps, so that a person at the terminal can choose a pin
// by the place it stands for.
//
// The map kit's pins carry only numbers (SKAnnotation.h); what a pin stands for is the app's
// knowledge. The program entry installs it here: each pin the app knows with the name of its
// place (in ascending order of place), and the pin of a place's identifier. The device matches a
// person's text against the names (TextMatch.h) and answers with the name of the pin it tapped.
// Without them pins are chosen by their own identifiers alone. The reset hook forgets them.
// Thread contract: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct MapPinNames {
  struct Named {
    int32_t pin = 0;
    std::string name;
  };
  std::function<std::vector<Named>()> pinNames;
  std::function<std::optional<int32_t>(int64_t place)> pinOfPlace;
};

void setMapPinNames(MapPinNames names);
const MapPinNames& mapPinNames();

}  // namespace platform
