// The records the database object hands to the screens: a place's brief and card data, its
// further information, offers, promotions and campaigns.
//
// Plain values, copied on assignment. What they share with the database object is only a brief's
// cuisine names: the lookup table's own texts, which never change (LookupName.h). Integers are
// 64-bit identifiers of the guide database, texts UTF-8.
// Thread contract: values; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Ad.h"  // the campaign record, which the link actions take
#include "database/LookupName.h"
#include "platform/foundation/Clock.h"

// A place as list rows and map callouts show it.
struct Brief {
  int64_t id = 0;
  std::string name;
  // The cuisine names in the current language, in no set order: the cuisine table's own texts.
  std::vector<LookupName> cuisines;
  std::string address;
  bool hasPhone = false;
  bool outOfService = false;

  bool operator==(const Brief&) const = default;
};

// A place's card data in the current language.
struct RestaurantInfo {
  int64_t id = 0;
  std::string name;
  std::string priceRank;
  std::string address;
  std::string hours;
  std::string cuisines;  // the cuisine names joined with ", "
  std::string description;
  int64_t offers = 0;  // number of offers the guide holds for the place
  bool hasMenu = false;
  bool hasGallery = false;
  bool hasPhone = false;
  bool outOfService = false;
  std::string outOfServiceReason;
  std::optional<std::pair<double, double>> location;  // latitude, longitude

  bool operator==(const RestaurantInfo&) const = default;
};

// One offer of a place.
struct Oferta {
  int64_t rid = 0;
  std::string name;
  std::string rest_name;
  std::string description;
  double price = 0;
  platform::NSDate valid_from;  // start of the first day of validity
  platform::NSDate valid_to;    // start of the last day of validity

  bool operator==(const Oferta&) const = default;
};

// One promoted place.
struct Promo {
  int64_t promo_id = 0;  // also the key of its picture
  int64_t rid = 0;
  platform::NSDate valid_to;  // the moment the promotion was read; nothing reads it

  bool operator==(const Promo&) const = default;
};

// A place's further information; names in the current language.
struct MoreInfo {
  std::string name;
  std::string website;
  std::vector<std::string> emails;
  std::vector<std::string> service_types;
  std::vector<std::string> place_options;
  std::vector<std::string> payment_options;
  std::string rest_group;

  bool operator==(const MoreInfo&) const = default;
};

// One position of the map: latitude, longitude, restaurant identifier.
struct Location {
  double latitude = 0;
  double longitude = 0;
  int64_t rid = 0;

  bool operator==(const Location&) const = default;
};
