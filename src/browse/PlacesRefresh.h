// The refresh of the places tab: which places the current province, a set of filters, the
// closed-places setting and the text search leave, and whether to hint at fewer filters.
//
// An empty municipality filter stands for every municipality of the current province (none
// when the province is not in the guide). The filter query's answer is restricted to the last
// text search's results while a search text is active. The hint shows when nothing is left and
// the filters that were applied hold any choice.
// This is the part of a keystroke's work that runs on the main thread; the ranking and the
// sections follow on the places list's queue.
// Thread contract: any thread (the database object is thread-safe); the search screen calls it
// on the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "database/Filters.h"
#include "database/IdSet.h"

class Restaurants;

struct PlacesRefresh {
  IdSet ids;
  bool showFewerFilters = false;
};

PlacesRefresh refreshPlaces(Restaurants& restaurants, const Filters& applied, int64_t province,
                            bool showClosedPlaces, const std::string& activeSearch,
                            const IdSet& searchResults);
