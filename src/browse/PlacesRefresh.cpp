/*
 * Works out the ids the places tab shows. refreshPlaces widens an empty municipality filter to the
 * province's municipalities. It then takes the filtered ids from a FilterMemo when one is given,
 * or straight from the database. While a search text is active, it intersects those ids with the
 * search results.
 */
#include "browse/PlacesRefresh.h"

#include "database/PlaceTable.h"
#include "database/Restaurants.h"

std::shared_ptr<const IdSet> FilterMemo::restaurantIds(Restaurants& restaurants,
                                                       const Filters& query, bool hideClosed) {
  const std::shared_ptr<const PlaceTable> table = restaurants.placeTable();
  // Without a place table, the database answers directly and the memo drops its kept answer, so a
  // table loaded later is never paired with an old answer.
  if (!table) {
    table_.reset();
    ids_.reset();
    return std::make_shared<const IdSet>(restaurants.restaurantIds(query, hideClosed));
  }
  // lock() yields null once the kept table has gone, and a reloaded guide yields another table.
  // Either way the query runs again.
  if (!ids_ || table_.lock() != table || query_ != query || hideClosed_ != hideClosed) {
    ids_ = std::make_shared<const IdSet>(table->restaurantIds(query, hideClosed));
    table_ = table;
    query_ = query;
    hideClosed_ = hideClosed;
  }
  return ids_;
}

PlacesRefresh refreshPlaces(Restaurants& restaurants, const Filters& applied, int64_t province,
                            bool showClosedPlaces, const std::string& activeSearch,
                            const IdSet& searchResults, FilterMemo* memo) {
  Filters query = applied;
  if (query.municipalities.empty()) {
    if (auto current = restaurants.province(province)) {
      for (const auto& [id, name] : current->municipalities) query.municipalities.insert(id);
    }
  }
  PlacesRefresh refresh;
  if (memo) {
    const std::shared_ptr<const IdSet> filtered =
        memo->restaurantIds(restaurants, query, !showClosedPlaces);
    // With no search text the whole filtered set is taken; otherwise only its intersection with
    // the search results is kept.
    refresh.ids = activeSearch.empty() ? *filtered : filtered->intersection(searchResults);
  } else {
    refresh.ids = restaurants.restaurantIds(query, !showClosedPlaces);
    if (!activeSearch.empty()) refresh.ids = refresh.ids.intersection(searchResults);
  }
  // The hint looks at `applied`, not `query`, so municipalities filled in from the province never
  // count as a filter that was applied.
  refresh.showFewerFilters = refresh.ids.empty() && !applied.isEmpty();
  return refresh;
}
