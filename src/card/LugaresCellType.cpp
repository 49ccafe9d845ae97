/*
 * Gives each row kind its case name as text.
 */
#include "card/LugaresCellType.h"

std::string_view lugaresCellTypeName(LugaresCellType type) {
  using T = LugaresCellType;
  switch (type) {
    case T::picture:
      return "picture";
    case T::opinions:
      return "opinions";
    case T::infoHeader:
      return "infoHeader";
    case T::outOfService:
      return "outOfService";
    case T::address:
      return "address";
    case T::prices:
      return "prices";
    case T::cuisines:
      return "cuisines";
    case T::horario:
      return "horario";
    case T::call:
      return "call";
    case T::description:
      return "description";
    case T::comments:
      return "comments";
    case T::gallery:
      return "gallery";
    case T::offers:
      return "offers";
    case T::menu:
      return "menu";
    case T::moreInfo:
      return "moreInfo";
    case T::separator:
      return "separator";
    case T::notes:
      return "notes";
    case T::giftsAndReservations:
      return "giftsAndReservations";
    case T::myPlaces:
      return "myPlaces";
    case T::advertising:
      return "advertising";
  }
  // "?" is returned for a value outside the enumeration, such as one cast from an out-of-range
  // integer.
  return "?";
}
