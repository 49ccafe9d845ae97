// The shared map's pins by the places they stand for, for the program's device shell, where a
// person chooses a pin by a place's name or identifier (the program entry installs these as the
// device's map pin names).
// Thread contract: main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct PlacePins {
  PlacePins() = delete;

  // Each pin with the name of its place, by ascending place identifier (places without a name
  // left out). Nothing before the shared map view is built.
  static std::vector<std::pair<int32_t, std::string>> pinNames();
  // The pin of the place, if it has one.
  static std::optional<int32_t> pinOfPlace(int64_t place);
};
