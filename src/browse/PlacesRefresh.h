// The refresh of the places tab: which places the current province, a set of filters, the
// closed-places setting and the text search leave, and whether to hint at fewer filters.
//
// An empty municipality filter stands for every municipality of the current province (none
// when the province is not in the guide). The filter query's answer is restricted to the last
// text search's results while a search text is active. The hint shows when nothing is left and
// the filters that were applied hold any choice.
// This is the share of a keystroke's work that runs on the main thread; the ranking and the
// sections follow on the places list's queue. A keystroke changes only the text: with a
// FilterMemo the filter query's answer is kept from one refresh to the next while the query,
// the setting and the guide's place table stay the same, so a keystroke only restricts it.
// Thread contract: refreshPlaces on any thread (the database object is thread-safe); the search
// screen calls it on the main thread. A FilterMemo is used on one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "database/Filters.h"
#include "database/IdSet.h"

class PlaceTable;
class Restaurants;

struct PlacesRefresh {
  IdSet ids;
  bool showFewerFilters = false;
};

// The filter query's last answer from a place table. Answers come from the table alone (it does
// not change while its guide is in use); before the table is loaded nothing is kept.
class FilterMemo final {
 public:
  // restaurants.restaurantIds(query, hideClosed), the kept answer when it is still that.
  std::shared_ptr<const IdSet> restaurantIds(Restaurants& restaurants, const Filters& query,
                                             bool hideClosed);

 private:
  std::weak_ptr<const PlaceTable> table_;
  Filters query_;
  bool hideClosed_ = false;
  std::shared_ptr<const IdSet> ids_;
};

// `memo`, when given, keeps the filter query's answer between calls.
PlacesRefresh refreshPlaces(Restaurants& restaurants, const Filters& applied, int64_t province,
                            bool showClosedPlaces, const std::string& activeSearch,
                            const IdSet& searchResults, FilterMemo* memo = nullptr);
