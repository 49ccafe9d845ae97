#include "browse/PlacesRefresh.h"

#include "database/Restaurants.h"

PlacesRefresh refreshPlaces(Restaurants& restaurants, const Filters& applied, int64_t province,
                            bool showClosedPlaces, const std::string& activeSearch,
                            const IdSet& searchResults) {
  Filters query = applied;
  if (query.municipalities.empty()) {
    if (auto current = restaurants.province(province)) {
      for (const auto& [id, name] : current->municipalities) query.municipalities.insert(id);
    }
  }
  PlacesRefresh refresh;
  refresh.ids = restaurants.restaurantIds(query, !showClosedPlaces);
  if (!activeSearch.empty()) refresh.ids = refresh.ids.intersection(searchResults);
  refresh.showFewerFilters = refresh.ids.empty() && !applied.isEmpty();
  return refresh;
}
