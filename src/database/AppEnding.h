// Whether the app is ending.
//
// The program's entry says so once a person's session is over, just before the process ends.
// From then on the database layer's work in the background stops at its next check instead of
// holding the end back: a patch being applied (PatchGuard: it stays pending for the next
// launch), a side index being built (SearchIndex: the next build for the same guide goes on
// from its last commit) and the place table being read (Restaurants::loadPlaceTable). What else
// they leave is removed at the next launch (Restaurants::removeLeftovers). Work that starts
// after it stops at once.
// Thread contract: any thread. The state is the process's; only the test reset clears it.
#pragma once

class AppEnding final {
 public:
  AppEnding() = delete;

  // The app is ending: background work stops, now and from then on.
  static void begin();
  static bool hasBegun();
};
