// What the offers list makes of the database's offers: the current ones grouped by place, and
// each price split into its whole part and two decimal digits.
//
// An offer is current from its first valid day through its last: valid_from is not after now,
// and now falls on or before the day of valid_to (in the device time zone). Groups come in
// ascending order of place identifier, one per place, titled with the place's name; within a
// place the offers keep the database's order (the sort is stable).
// Prices are written from whole cents (llround(price × 100)), so 12.999 shows "13." "00" and
// 12.5 "12." "50". A price of 0 or less, or one that is not a finite number of cents within the
// integer range, shows no price.
// Thread contract: pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/ValueTypes.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSNumberFormatter.h"

using OfferGroup = std::pair<std::string, std::vector<Oferta>>;

bool isCurrentOffer(const Oferta& offer, platform::NSDate now);

std::vector<OfferGroup> groupCurrentOffers(std::vector<Oferta> offers, platform::NSDate now);

struct PriceText {
  std::string whole;  // "12."
  std::string cents;  // "50"
};
// `fmt` writes the two decimal digits (the offers list's formatter, positive format "01").
std::optional<PriceText> priceText(double price, const platform::NSNumberFormatter& fmt);
