// Which rows the place card shows, and in which order.
//
// The rule depends only on the place's card data, its gallery pictures, whether the card shows
// a campaign and two user-default switches, so it is a plain function, tested on its own:
//   picture; opinions (switch "dev-enable-opinions"); outOfService (place out of service);
//   address, prices, cuisines, horario, call; description (a description) or else separator;
//   advertising (a campaign); comments (opinions switch); gallery (gallery pictures); offers
//   (offers > 0); menu (a menu); moreInfo, separator, notes; giftsAndReservations (switch
//   "show-reservations"); separator, myPlaces.
// That gives 12 rows at least and 19 at most; infoHeader never appears.
// Thread contract: a pure function; any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "card/LugaresCellType.h"
#include "database/ValueTypes.h"

struct LugarCellSwitches {
  bool opinions = false;      // "dev-enable-opinions"
  bool reservations = false;  // "show-reservations"
};

// The card's rows for the place. `gallery` holds the place's gallery picture identifiers;
// `hasAd` whether the card shows a campaign.
std::vector<LugaresCellType> lugarCellList(const RestaurantInfo& info,
                                           const std::vector<int64_t>& gallery, bool hasAd,
                                           LugarCellSwitches switches);
