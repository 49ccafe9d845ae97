/*
 * Filters the database's offers down to the current ones and groups them by place, and turns a
 * price into a whole part and two decimal digits. groupCurrentOffers sorts before it filters, so
 * each place's offers sit together, and a place with no current offer gets no group.
 */
#include "browse/OfferGroups.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/CivilDate.h"

// valid_from is compared as a moment, but valid_to only by its civil day, so an offer that is
// valid until 15:00 still counts at 23:00 that day.
bool isCurrentOffer(const Oferta& offer, platform::NSDate now) {
  if (offer.valid_from > now) return false;
  return platform::civilDayOf(now) <= platform::civilDayOf(offer.valid_to);
}

std::vector<OfferGroup> groupCurrentOffers(std::vector<Oferta> offers, platform::NSDate now) {
  std::stable_sort(offers.begin(), offers.end(),
                   [](const Oferta& a, const Oferta& b) { return a.rid < b.rid; });
  std::vector<OfferGroup> groups;
  for (Oferta& offer : offers) {
    if (!isCurrentOffer(offer, now)) continue;
    // The sort keeps places contiguous, so each place gets at most one group. back().second is
    // never empty here, because a group is made only just before a push.
    if (groups.empty() || groups.back().second.back().rid != offer.rid) {
      groups.emplace_back(offer.rest_name, std::vector<Oferta>{});
    }
    groups.back().first = offer.rest_name;  // the name of the group's last offer
    groups.back().second.push_back(std::move(offer));
  }
  return groups;
}

std::optional<PriceText> priceText(double price, const platform::NSNumberFormatter& fmt) {
  // Rounding to cents comes first, so 0.004 gives 0 cents and shows no price.
  const double cents = std::round(price * 100);
  // Below 2^62 cents every step is exact and llround cannot overflow.
  if (!std::isfinite(cents) || cents <= 0 || cents >= 4.6e18) return std::nullopt;
  const long long whole = std::llround(cents);
  // For 1250 cents, whole / 100 gives "12." and whole % 100 gives 50 for fmt. A formatter that
  // fails leaves the decimals empty.
  return PriceText{std::to_string(whole / 100) + ".",
                   fmt.stringFromNumber(static_cast<double>(whole % 100)).value_or("")};
}
