// The discover list's order of rows: promotions with a campaign after every second one.
#include "browse/DiscoverRows.h"

#include <gtest/gtest.h>

#include "support/DiscoverRowsText.h"

namespace {

using test::discoverRowsText;

TEST(DiscoverRowsTest, ACampaignFollowsEverySecondPromotionAndTheRestCloseTheList) {
  struct Case {
    size_t promos, ads;
    const char* rows;
  };
  const Case cases[] = {
      {5, 3, "P0 P1 A0 P2 P3 A1 P4 A2"}, {1, 1, "P0 A0"}, {3, 0, "P0 P1 P2"}, {0, 2, "A0 A1"},
      {4, 1, "P0 P1 A0 P2 P3"},          {0, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(discoverRowsText(discoverRows(c.promos, c.ads)), c.rows) << c.promos << " " << c.ads;
  }
}

}  // namespace
