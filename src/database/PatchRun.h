// Running a patch on a copy of a guide, under the patch rules.
//
// The rows of the patch file's table `updates` run in the order of their numbers, in one
// transaction on the copy, with both connections under one patch guard (PatchGuard.h: the
// authorizer and the bounds of work, time, value size and memory). The table is read only when
// it is a real table (not a view, not a virtual table) with the columns `number` and `patch`; a
// NULL `patch` runs nothing but counts. The transaction is committed only when every row ran
// and the result keeps every table and column the app reads that the copy had (GuideSchema.h);
// otherwise it is rolled back and the outcome says what was refused and why.
// The app applies downloaded patches with it (PatchApplier.h); the guide builder checks the
// patches it makes and publishes with it.
// Thread contract: runs on the caller's thread, inside blocks of the two queues (which must
// not be held by that thread already); the progress callback runs on that thread after each row.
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
    // statements itself, the result, or the copy (the transaction could not be made).
    enum class Refused { nothing, statement, table, result, copy };
    Refused refused = Refused::nothing;
    int64_t done = 0;   // rows run
    int64_t total = 0;  // rows in all
    // The refused row: its number (its place, "at place N", when it has none).
    std::string row;
    // Why: the engine's message, the bound that stopped it, or the table or column lacking.
    std::string reason;

    bool applied() const { return refused == Refused::nothing; }
    // "statement 2 is refused (not authorized)", "table of statements is refused (…)",
    // "result lacks menu.description, which the app reads", "copy cannot be changed".
    std::string description() const;
  };
  using Progress = std::function<void(int64_t done, int64_t total)>;

  static Outcome run(platform::DatabaseQueue& patch, platform::DatabaseQueue& copy,
                     const PatchLimits& limits, const Progress& progress = {});

  // What a patched copy must be before it may replace a guide, checked on the keyed connection
  // that wrote it (after the commit, on the file's own schema): its version date when it has one,
  // answers the probe and passes "PRAGMA quick_check"; nothing otherwise.
  static std::optional<platform::NSDate> checkedVersionDate(platform::DatabaseQueue& copy);
};
