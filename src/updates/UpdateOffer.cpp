/*
 * Decides the update row from the screen's facts: any reason to offer outranks the check status,
 * only a succeeded check gives the up-to-date mark, and a failed check or no check reads as not
 * checked.
 */
#include "updates/UpdateOffer.h"

UpdateOffer UpdateOffer::decide(const Facts& facts) {
  using Check = UpdateChecker::CheckStatus;
  UpdateOffer offer;
  offer.offered = facts.guideExpired || facts.newerGuideKnown || facts.alwaysOffered;
  offer.upToDateMark = !offer.offered && facts.lastCheck == Check::succeeded;
  offer.statusKey = offer.offered                         ? "info_db_outdated"
                    : facts.lastCheck == Check::succeeded ? "info_db_up_to_date"
                    : facts.lastCheck == Check::checking  ? "info_db_checking"
                                                          : "info_db_not_checked";
  return offer;
}
