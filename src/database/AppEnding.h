// Whether the app is ending, and the app's end itself.
//
// The program's entry ends the app once a person's session is over, just before the process
// ends (end()). From the start of the end the database layer's work in the background stops at
// its next check instead of holding the end back: a patch being applied (PatchGuard: it stays
// pending for the next launch), a side index being built (SearchIndex: the next build for the
// same guide goes on from its last commit), the place table being read
// (Restaurants::loadPlaceTable), and a guide being found, checked or loaded (Restaurants: the
// next open or launch does it again). What else they leave is removed at the next launch
// (Restaurants::removeLeftovers). Work that starts after it stops at once. Then every worker the
// platform runs for the app stops and is waited for (platform::endWorkers: transfer sessions and
// their delivery queues, operation queues, serial queues), so that no thread runs app code while
// the process's clean-up destroys what it uses.
// Thread contract: end() on the main thread; the rest on any thread. The state is the
// process's; only the test reset clears it.
#pragma once

namespace platform {
class Database;
}

class AppEnding final {
 public:
  AppEnding() = delete;

  // The app ends: background work stops, then every worker, and this returns once none runs.
  // REQUIRES: main thread, once the main loop runs no more.
  static void end();

  // The app is ending: background work stops, now and from then on.
  static void begin();
  static bool hasBegun();

  // While alive, a statement of the connection that runs once the app is ending stops at its
  // next few thousand steps of the engine (it fails as interrupted): for long reads that nothing
  // else bounds, such as a "quick_check" of a whole guide. Whoever reads the failure asks
  // hasBegun() before taking it for a fault of the file.
  // REQUIRES: made and destroyed inside one block of the connection's queue; no other progress
  // handler on the connection meanwhile.
  class StopsStatements final {
   public:
    explicit StopsStatements(platform::Database& db);
    ~StopsStatements();
    StopsStatements(const StopsStatements&) = delete;
    StopsStatements& operator=(const StopsStatements&) = delete;

   private:
    platform::Database& db_;
  };
};
