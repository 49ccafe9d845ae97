// The user-defaults keys and notification names the browsing screens share.
// Thread contract: compile-time constants; any thread.
#pragma once

#include "core/NotificationNames.h"

namespace browsekeys {

// Integer: the current province (a province identifier of the guide); written only by the
// province chooser.
inline constexpr const char* kProvince = "Province";
// Dictionary: the search screen's filters (Filters::asDictionary).
inline constexpr const char* kFilters = "filters";
// Posted by the database object after it reopened its guide, possibly off the main thread.
inline constexpr const char* kRestaurantsDidReload = NotificationNames::restaurantsDidReload;

}  // namespace browsekeys
