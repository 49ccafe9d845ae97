// The shared map's pins by the places they stand for, for the program's device shell, where a
// person chooses a pin by a place's name or identifier (the program entry installs these as the
// device's map pin names).
// Thread contract: main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct PlacePins {
  PlacePins() = delete;

  // The pins of the places whose name is the text, then of those whose name contains it (each
  // group by ascending place identifier). Nothing before the shared map view is built.
  static std::vector<int32_t> pinsNamed(const std::string& text);
  // The pin of the place, if it has one.
  static std::optional<int32_t> pinOfPlace(int64_t place);
};
