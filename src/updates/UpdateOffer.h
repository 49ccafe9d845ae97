// Whether the info screen offers an update of the guide, and what its update row says.
//
// An update is offered when the guide in use has expired, when the update checker knows a newer
// guide, or when the developer switch "dev-update-always-enabled" is on: the row then says the
// guide is outdated and shows the update button. Without an offer the row tells the last check:
// up to date (with the up-to-date mark) only after a check that succeeded, checking while one
// runs, not checked otherwise.
// Thread contract: a value; any thread.
#pragma once

#include "updates/UpdateChecker.h"

struct UpdateOffer {
  // What the screen knows when it fills the row.
  struct Facts {
    bool guideExpired = false;
    bool newerGuideKnown = false;
    bool alwaysOffered = false;  // the developer switch
    UpdateChecker::CheckStatus lastCheck = UpdateChecker::CheckStatus::none;
  };

  static UpdateOffer decide(const Facts& facts);

  bool offered = false;       // the update button shows
  bool upToDateMark = false;  // the up-to-date mark shows
  // The localisation key of the row's status line: "info_db_outdated", "info_db_up_to_date",
  // "info_db_checking" or "info_db_not_checked".
  const char* statusKey = "info_db_not_checked";
};
