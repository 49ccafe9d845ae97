// Running a patch on a copy of a guide, under the patch rules.
//
// The rows of the patch file's table `updates` run in the order of their numbers, in one
// transaction on the copy, with both connections under one patch guard (PatchGuard.h: the
// authorizer and the bounds of work, time, value size, memory, terms and schema). The table is
// read only when it is a real table (not a view, not a virtual table) with the columns `number`
// and `patch`; a NULL `patch` runs nothing but counts. The copy may grow by `PatchLimits::growth`
// times its size (the engine's page limit on it; temporary tables, indexes and sorts are kept in
// the engine's memory, under the memory bound, never in files). The transaction is committed
// only when every row ran, the result keeps every table and column the app reads that the copy
// had (GuideSchema.h; a refusal names the row that dropped it), holds nothing but tables of the
// shape the app's statements read under the names of those tables (optional ones included), holds
// what the app keeps for all its places within a guide's bounds (GuideBounds.h), lets the side
// index the app builds for it grow no more than the guide may (reckoned at the index's bound,
// SearchIndex.h), costs the app's statements no more than any guide may (GuideCost.h; what the
// statements left in the connection's temporary schema is dropped first) and carries the
// version date given (every "version_date" of its `extras` is exactly that text); otherwise it
// is rolled back and the outcome says what was refused and why. A run that PatchGuard::stopAll()
// stopped is rolled back and says so: nothing of the patch is at fault. The app applies downloaded
// patches with it (PatchApplier.h); the guide builder checks the patches it makes and publishes
// with it. Thread contract: runs on the caller's thread, inside blocks of the two queues (which
// must not be held by that thread already); the progress callback runs on that thread after each
// row.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "database/PatchGuard.h"
#include "platform/foundation/Clock.h"

namespace platform {
class DatabaseQueue;
}

class PatchRun final {
 public:
  struct Outcome {
    // What was refused: nothing (the patch is applied), a row's statement, the table of
    // statements itself, the result (a table or column lacking, another object or a table of
    // another shape under the name of a table the app reads, more than a guide may hold or the
    // patch may make the app build, more work for the app than a guide may cost, or its version
    // date), or the copy (the transaction could not be made); or nothing, the run being stopped
    // as the app ends.
    enum class Refused {
      nothing,
      statement,
      table,
      result,
      shape,
      bounds,
      cost,
      version,
      copy,
      stopped
    };
    Refused refused = Refused::nothing;
    int64_t done = 0;   // rows run
    int64_t total = 0;  // rows in all
    // The refused row: its number (its place, "at place N", when it has none); for a result
    // that lacks a table or column, the row that dropped it, when one did.
    std::string row;
    // Why: the engine's message, the bound that stopped it, the table or column lacking, or
    // what the version date is instead.
    std::string reason;
    // The engine's result code when the engine failed for its files, memory or locks (a full
    // disk that is not the copy's bound, a read error, no memory) or found a file damaged,
    // rather than for the patch's rules and bounds; 0 otherwise. A refusal all the same: the
    // app gives the patch up whatever the cause; the guide builder tells this machine's
    // failures and damage from the app's refusals by it (GuideCheck.h's causeOf).
    int fault = 0;

    bool applied() const { return refused == Refused::nothing; }
    // "statement 2 is refused (not authorized)", "table of statements is refused (…)",
    // "statement 2 removed menu.description, which the app reads", "result lacks menu, which
    // the app reads", "result is refused (offers is a view, not a table)", "result is refused
    // (restaurants.name holds a text of 117440512 bytes, more than 262144)", "result costs more
    // than any guide may (app_campaigns.id is no unique key (…))", "result has version date
    // 20170301, not 20170315 as its name says", "copy cannot be changed".
    std::string description() const;
  };
  using Progress = std::function<void(int64_t done, int64_t total)>;

  // `versionDate`: what the result's version date must be ("yyyyMMdd", the last date of the
  // patch's name); empty: not checked.
  static Outcome run(platform::DatabaseQueue& patch, platform::DatabaseQueue& copy,
                     const PatchLimits& limits, const std::string& versionDate,
                     const Progress& progress = {});

  // What a patched copy must be before it may replace a guide, checked on the keyed connection
  // that wrote it (after the commit, on the file's own schema): its version date when it has one,
  // answers the probe and passes "PRAGMA quick_check" (GuideCheck.h's checkPages; what it holds
  // and costs was judged in the transaction that made it); nothing otherwise.
  static std::optional<platform::NSDate> checkedVersionDate(platform::DatabaseQueue& copy);
};
