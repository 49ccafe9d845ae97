// The kinds of row of the place card, in their fixed order.
//
// A plain enumeration (comparable, usable as a hash key). The card lists its rows as values of
// it (LugarCellList.h); its cell builder picks each row's prototype by kind. The card never
// lists `infoHeader`.
// Thread contract: constants; any thread.
#pragma once

#include <string_view>

enum class LugaresCellType {
  picture,               // picture header
  opinions,              // opinions row (developer switch)
  infoHeader,            // information header (never listed)
  outOfService,          // notice that the place is out of service, with its reason
  address,               // address; opens the map
  prices,                // average price
  cuisines,              // cuisines
  horario,               // opening hours
  call,                  // call row
  description,           // the place's description
  comments,              // comments row (developer switch)
  gallery,               // gallery row
  offers,                // offers row
  menu,                  // menu row
  moreInfo,              // more-information row
  separator,             // empty separator row
  notes,                 // personal note
  giftsAndReservations,  // gifts and reservations row
  myPlaces,              // add-to-my-places row
  advertising,           // campaign row
};

// The case's name as written above ("picture", "horario", …).
std::string_view lugaresCellTypeName(LugaresCellType type);
