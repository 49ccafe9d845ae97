/*
 * Answers the device shell's questions about the shared map's pins from MapViewWrapper's state: a
 * pin identifier turns into its place by subtracting the offset, names come from the pins' place
 * table when there is one, else from each place's brief, and lookups use annotations() and
 * pinNames().
 */
#include "map/PlacePins.h"

#include "database/PlaceTable.h"
#include "database/Restaurants.h"
#include "map/MapViewWrapper.h"

platform::MapPinNames::Names PlacePins::namesOfPins(std::span<const int32_t> pins) {
  platform::MapPinNames::Names out;
  if (!MapViewWrapper::hasSharedMapView()) {
    out.names.resize(pins.size());
    return out;
  }
  std::vector<int64_t> places;
  places.reserve(pins.size());
  // Pin 1042 stands for place 42 (identifier minus kPinIdentifierOffset, 1000).
  for (int32_t pin : pins) places.push_back(MapViewWrapper::placeOfPin(pin));
  if (const auto& table = MapViewWrapper::pinsPlaceTable()) {
    out.owner = table;
    out.names = table->names(places);
    return out;
  }
  // Without that table each place is named from its brief, copied into strings that out.owner
  // keeps alive.
  out.names.resize(pins.size());
  auto owned = std::make_shared<std::vector<std::string>>();
  owned->reserve(pins.size());  // the views below stay valid
  for (size_t i = 0; i < places.size(); ++i) {
    const auto brief = MapViewWrapper::restaurants()->brief(places[i]);
    owned->push_back(brief ? brief->name : "");
    out.names[i] = owned->back();
  }
  out.owner = std::move(owned);
  return out;
}

std::optional<int32_t> PlacePins::pinOfPlace(int64_t place) {
  auto found = MapViewWrapper::annotations().find(place);
  if (found == MapViewWrapper::annotations().end()) return std::nullopt;
  return found->second.identifier();
}

std::shared_ptr<const platform::PinNameIndex> PlacePins::index() {
  return MapViewWrapper::pinNames();
}
