/*
 * Builds the card's rows in one pass: a fixed order in which each optional row has its own slot,
 * so turning an option on or off never reorders the others.
 */
#include "card/LugarCellList.h"

std::vector<LugaresCellType> lugarCellList(const RestaurantInfo& info,
                                           const std::vector<int64_t>& gallery, bool hasAd,
                                           LugarCellSwitches switches) {
  using T = LugaresCellType;
  std::vector<T> cells{T::picture};
  if (switches.opinions) cells.push_back(T::opinions);
  if (info.outOfService) cells.push_back(T::outOfService);
  cells.insert(cells.end(), {T::address, T::prices, T::cuisines, T::horario, T::call});
  // Exactly one of the two fills this slot, so the rows after it keep their positions relative to
  // each other.
  cells.push_back(info.description.empty() ? T::separator : T::description);
  if (hasAd) cells.push_back(T::advertising);
  if (switches.opinions) cells.push_back(T::comments);
  if (!gallery.empty()) cells.push_back(T::gallery);
  if (info.offers > 0) cells.push_back(T::offers);
  if (info.hasMenu) cells.push_back(T::menu);
  cells.insert(cells.end(), {T::moreInfo, T::separator, T::notes});
  if (switches.reservations) cells.push_back(T::giftsAndReservations);
  cells.insert(cells.end(), {T::separator, T::myPlaces});
  return cells;
}
