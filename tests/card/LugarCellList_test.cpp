/*
 * Tests lugarCellList with no UI. It builds the card's row kinds from a place's info, its gallery
 * picture ids, whether a campaign is shown and two switches. Each case spells the expected rows as
 * kind names, so a changed order shows up as a text difference.
 */
#include "card/LugarCellList.h"

#include <gtest/gtest.h>

namespace {

// Joins kind names with single spaces and no leading space, matching the case strings.
std::string names(const std::vector<LugaresCellType>& cells) {
  std::string out;
  for (auto c : cells) out += (out.empty() ? "" : " ") + std::string(lugaresCellTypeName(c));
  return out;
}

TEST(LugarCellList, RowsFollowThePlaceTheCampaignAndTheSwitches) {
  struct Case {
    const char* name;
    RestaurantInfo info;
    std::vector<int64_t> gallery;
    bool ad;
    LugarCellSwitches switches;
    const char* rows;
  };
  // A default RestaurantInfo: no description, offers, menu or out-of-service flag.
  RestaurantInfo plain;
  RestaurantInfo full;
  full.outOfService = true;
  full.description = "Buena";
  full.offers = 1;
  full.hasMenu = true;
  RestaurantInfo described;
  described.description = "x";
  RestaurantInfo twoOffers;
  twoOffers.offers = 2;
  // The first switch adds opinions after picture and comments after the description or campaign.
  // The second switch adds giftsAndReservations after notes. A description takes the place of the
  // separator after call, while offers keep it.
  const std::vector<Case> cases = {
      {"shortest",
       plain,
       {},
       false,
       {},
       "picture address prices cuisines horario call separator moreInfo separator notes "
       "separator myPlaces"},
      // A place with gallery pictures gets no campaign (the card asks for none).
      {"longest",
       full,
       {7},
       false,
       {true, true},
       "picture opinions outOfService address prices cuisines horario call description "
       "comments gallery offers menu moreInfo separator notes giftsAndReservations separator "
       "myPlaces"},
      {"description instead of the separator",
       described,
       {},
       false,
       {},
       "picture address prices cuisines horario call description moreInfo separator notes "
       "separator myPlaces"},
      {"offers",
       twoOffers,
       {},
       false,
       {},
       "picture address prices cuisines horario call separator offers moreInfo separator notes "
       "separator myPlaces"},
      {"campaign and opinions",
       plain,
       {},
       true,
       {true, false},
       "picture opinions address prices cuisines horario call separator advertising comments "
       "moreInfo separator notes separator myPlaces"},
      {"gallery and reservations",
       plain,
       {3, 4},
       false,
       {false, true},
       "picture address prices cuisines horario call separator gallery moreInfo separator notes "
       "giftsAndReservations separator myPlaces"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto cells = lugarCellList(c.info, c.gallery, c.ad, c.switches);
    EXPECT_EQ(names(cells), c.rows);
    // Whatever the input, no infoHeader row is ever produced.
    EXPECT_EQ(std::count(cells.begin(), cells.end(), LugaresCellType::infoHeader), 0);
  }
  // The shortest list has 12 rows and the longest has 19; these match the word counts of the first
  // two cases.
  EXPECT_EQ(lugarCellList(plain, {}, false, {}).size(), 12u);
  EXPECT_EQ(lugarCellList(full, {1}, false, {true, true}).size(), 19u);
}

}  // namespace
