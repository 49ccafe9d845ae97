// The info screen's decision to offer an update, and what its update row says, over what the
// screen knows.
#include "updates/UpdateOffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Check = UpdateChecker::CheckStatus;

// "offered info_db_outdated", "mark info_db_up_to_date", "- info_db_checking".
std::string text(const UpdateOffer& offer) {
  // An offer wins over the up-to-date mark, so an offer that also sets the mark still prints
  // "offered"; the mark shows only when nothing is offered.
  const char* shown = offer.offered ? "offered" : offer.upToDateMark ? "mark" : "-";
  return std::string(shown) + " " + offer.statusKey;
}

TEST(UpdateOffer, OfferedWhenTheGuideExpiredANewerOneIsKnownOrTheSwitchIsOn) {
  // reasons runs from 1 to 7, every non-empty mix of the three flags, with bit 0 to bit 2 in the
  // order of Facts' first three fields; 0, no reason at all, is left to the next test.
  for (int reasons = 1; reasons < 8; ++reasons) {
    for (Check check : {Check::none, Check::checking, Check::succeeded, Check::failed}) {
      // For example, reasons 5 (binary 101) sets the first and third facts and clears the second;
      // the check status never changes the outcome.
      const UpdateOffer::Facts facts{(reasons & 1) != 0, (reasons & 2) != 0, (reasons & 4) != 0,
                                     check};
      EXPECT_EQ(text(UpdateOffer::decide(facts)), "offered info_db_outdated") << reasons;
    }
  }
}

TEST(UpdateOffer, WithoutAnOfferTheRowTellsTheLastCheck) {
  struct Case {
    Check check;
    const char* expected;
  } cases[] = {
      {Check::none, "- info_db_not_checked"},
      {Check::checking, "- info_db_checking"},
      {Check::succeeded, "mark info_db_up_to_date"},
      {Check::failed, "- info_db_not_checked"},
  };
  for (const Case& c : cases) {
    // With all three facts false, the row depends only on the check: a failed check reads the same
    // as none, and only a succeeded one earns the mark.
    EXPECT_EQ(text(UpdateOffer::decide({false, false, false, c.check})), c.expected);
  }
}

}  // namespace
