// The offers list's decisions: which offers are current, how they group, how prices read.
#include "browse/OfferGroups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/foundation/CivilDate.h"

namespace {

using platform::NSDate;

// Gives the start of a civil day, used for the validity bounds of an offer.
NSDate day(int y, int m, int d) {
  return platform::startOfDay({y, m, d});
}

// Sets only the fields the tests vary; the place name comes from rid, so rid 3 gives "Place 3",
// the title the expected group text shows.
Oferta offer(int64_t rid, std::string name, NSDate from, NSDate to) {
  Oferta o;
  o.rid = rid;
  o.name = std::move(name);
  o.rest_name = "Place " + std::to_string(rid);
  o.valid_from = from;
  o.valid_to = to;
  return o;
}

// Flattens groups as "Place 3: a0 d3 | Place 5: b1 c2", with a place's offers in the order they
// came back.
std::string groupsText(const std::vector<OfferGroup>& groups) {
  std::string out;
  for (const auto& [place, offers] : groups) {
    out += (out.empty() ? "" : " | ") + place + ":";
    for (const Oferta& o : offers) out += " " + o.name;
  }
  return out;
}

TEST(OfferGroupsTest, PricesAreWrittenFromWholeCents) {
  platform::NSNumberFormatter fmt;
  fmt.setPositiveFormat("01");
  struct Case {
    double price;
    const char* text;  // "whole cents" or "none"
  };
  // Each price becomes whole cents before it is split, so 12.999 and 12.995 both read "13." and
  // "00"; zero, negatives, NaN, infinity and 1e17 give no text.
  const Case cases[] = {
      {12.999, "13. 00"},
      {19.999, "20. 00"},
      {12.995, "13. 00"},
      {12.5, "12. 50"},
      {7, "7. 00"},
      {0.05, "0. 05"},
      {0.29, "0. 29"},
      {1e12, "1000000000000. 00"},
      {0, "none"},
      {-3, "none"},
      {std::nan(""), "none"},
      {std::numeric_limits<double>::infinity(), "none"},
      {1e17, "none"},
  };
  for (const Case& c : cases) {
    // The whole part keeps its trailing point, and the cents are two digits, as in "0." and "05".
    const auto price = priceText(c.price, fmt);
    EXPECT_EQ(price ? price->whole + " " + price->cents : "none", c.text) << c.price;
  }
}

TEST(OfferGroupsTest, OffersAreCurrentFromTheirFirstDayThroughTheirLast) {
  // Now is 2027-01-15 08:00.
  const NSDate now = NSDate::now();
  struct Case {
    NSDate from, to;
    bool current;
  };
  // Each case puts now on or just past one end of the range, so a range is current through the
  // whole of its last day.
  const Case cases[] = {
      {day(2027, 1, 1), day(2027, 1, 15), true},    // its last day
      {day(2027, 1, 15), day(2027, 1, 20), true},   // its first day
      {day(2027, 1, 1), day(2027, 1, 14), false},   // ended yesterday
      {day(2027, 1, 16), day(2027, 1, 20), false},  // starts tomorrow
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isCurrentOffer(offer(1, "o", c.from, c.to), now), c.current)
        << c.from.timeIntervalSince1970 << ".." << c.to.timeIntervalSince1970;
  }
  // In a time zone behind UTC the same moment is still the 15th at its start.
  ASSERT_TRUE(platform::setDeviceTimeZone("America/Havana"));
  // The same instant read in this zone is earlier in the local day but still falls on the 15th, so
  // the results are as in UTC.
  EXPECT_TRUE(isCurrentOffer(offer(1, "o", day(2027, 1, 1), day(2027, 1, 15)), now));
  EXPECT_FALSE(isCurrentOffer(offer(1, "o", day(2027, 1, 1), day(2027, 1, 14)), now));
  // Puts UTC back so the tests that follow see the zone they assume.
  platform::setDeviceTimeZone("UTC");
}

TEST(OfferGroupsTest, GroupsByPlaceKeepingTheDatabasesOrderWithinAPlace) {
  const NSDate from = day(2027, 1, 1), to = day(2027, 2, 1);
  std::vector<Oferta> offers;
  std::string expected3, expected5;
  // Enough offers that an unstable sort would reorder equal places.
  for (int i = 0; i < 40; ++i) {
    // i % 3 == 0 holds for 14 of the 40 indexes (0, 3, …, 39), so place 3 gets 14 offers and place
    // 5 gets 26, interleaved.
    const int64_t rid = i % 3 == 0 ? 3 : 5;
    // Letter plus index keeps each name unique, so i = 27 gives "b27".
    const std::string name = std::string(1, char('a' + i % 26)) + std::to_string(i);
    offers.push_back(offer(rid, name, from, to));
    (rid == 3 ? expected3 : expected5) += " " + name;
  }
  // This offer ends before now, so place 4 gets no group at all.
  offers.push_back(offer(4, "gone", from, day(2027, 1, 2)));
  EXPECT_EQ(groupsText(groupCurrentOffers(offers, NSDate::now())),
            "Place 3:" + expected3 + " | Place 5:" + expected5);
  // No offers give no groups.
  EXPECT_TRUE(groupCurrentOffers({}, NSDate::now()).empty());
}

}  // namespace
