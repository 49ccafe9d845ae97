#include "map/PlacePins.h"

#include <algorithm>

#include "database/Restaurants.h"
#include "map/MapViewWrapper.h"

std::vector<int32_t> PlacePins::pinsNamed(const std::string& text) {
  if (!MapViewWrapper::hasSharedMapView()) return {};
  std::vector<int64_t> places;
  for (const auto& [place, pin] : MapViewWrapper::annotations()) places.push_back(place);
  std::sort(places.begin(), places.end());
  std::vector<int32_t> exact, containing;
  auto restaurants = MapViewWrapper::restaurants();
  for (int64_t place : places) {
    const auto brief = restaurants->brief(place);
    if (!brief || brief->name.empty()) continue;
    const int32_t pin = MapViewWrapper::annotations().at(place).identifier();
    if (brief->name == text) {
      exact.push_back(pin);
    } else if (brief->name.find(text) != std::string::npos) {
      containing.push_back(pin);
    }
  }
  exact.insert(exact.end(), containing.begin(), containing.end());
  return exact;
}

std::optional<int32_t> PlacePins::pinOfPlace(int64_t place) {
  auto found = MapViewWrapper::annotations().find(place);
  if (found == MapViewWrapper::annotations().end()) return std::nullopt;
  return found->second.identifier();
}
