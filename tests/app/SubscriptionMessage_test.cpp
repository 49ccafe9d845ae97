/*
 * Checks the two message helpers: the body is the intro, then "&&0&", then the identifiers sorted
 * as numbers and joined with dashes ({100, 20, 3} gives "3-20-100"); the recipient passes the
 * number through unchanged, padding included, and is nullopt when empty or only whitespace.
 */
#include "app/SubscriptionMessage.h"

#include <gtest/gtest.h>

namespace {

TEST(SubscriptionMessage, BodyIsIntroMarkerAndSortedIdentifiers) {
  struct Case {
    std::set<int64_t> provinces;
    std::string body;
  } cases[] = {
      {{12, 3, 7}, "ALTA &&0&3-7-12"},
      {{}, "ALTA &&0&"},
      {{5}, "ALTA &&0&5"},
      {{100, 20, 3}, "ALTA &&0&3-20-100"},
  };
  for (const Case& c : cases) EXPECT_EQ(subscriptionMessageBody("ALTA", c.provinces), c.body);
}

TEST(SubscriptionMessage, RecipientIsTheGuideNumberUnlessThereIsNone) {
  EXPECT_EQ(subscriptionRecipient("+5350000000"), "+5350000000");
  EXPECT_EQ(subscriptionRecipient(" 8888 "), " 8888 ");
  EXPECT_EQ(subscriptionRecipient(""), std::nullopt);
  EXPECT_EQ(subscriptionRecipient("  \t"), std::nullopt);
}

}  // namespace
