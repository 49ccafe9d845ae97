#include "map/PlacePins.h"

#include <algorithm>

#include "database/Restaurants.h"
#include "map/MapViewWrapper.h"

std::vector<std::pair<int32_t, std::string>> PlacePins::pinNames() {
  if (!MapViewWrapper::hasSharedMapView()) return {};
  std::vector<int64_t> places;
  for (const auto& [place, pin] : MapViewWrapper::annotations()) places.push_back(place);
  std::sort(places.begin(), places.end());
  std::vector<std::pair<int32_t, std::string>> named;
  auto restaurants = MapViewWrapper::restaurants();
  for (int64_t place : places) {
    const auto brief = restaurants->brief(place);
    if (!brief || brief->name.empty()) continue;
    named.emplace_back(MapViewWrapper::annotations().at(place).identifier(), brief->name);
  }
  return named;
}

std::optional<int32_t> PlacePins::pinOfPlace(int64_t place) {
  auto found = MapViewWrapper::annotations().find(place);
  if (found == MapViewWrapper::annotations().end()) return std::nullopt;
  return found->second.identifier();
}
