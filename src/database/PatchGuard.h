// The rules and bounds a patch runs under, on every connection that reads it.
//
// A patch is outside input: the statements of its table `updates` and the patch file that holds
// them. While a `PatchGuard` lives, each connection put under it (`Scope`) has:
// - the patch authorizer (PatchAuthorizer.h), also for what a statement stores where the
//   authorizer does not look when it is prepared: a column's default and a check constraint
//   added by ALTER TABLE are checked under it once the statement has run (PatchScratch.h), and
//   so is the query of a view (PatchSchemaWatch.h);
// - bounds shared by all of them: the engine's steps (`PatchLimits::work`), the wall time since
//   the guard was made (`seconds`, on the app's clock), the size of any value (`valueBytes`, the
//   engine's length limit; on the connection that reads the statements from the patch file,
//   `statementBytes()`), and the engine's heap on the guard's thread (`memoryBytes`,
//   DatabaseHeapBound.h);
// - instr, replace, like, glob, and trim, ltrim and rtrim with a set of characters, whose work
//   grows faster than their input, run only when the worst case of the call (PatchCosts.h) is at
//   most `kMaxCallWork` and the time is not up. The engine has no way back to its own functions
//   once their names are taken over on a connection: after the scope they stay taken, and run
//   the engine's own through a scratch connection (PatchScratch.h), unbounded, until the
//   connection closes. A connection a patch ran on is best closed after it.
// A statement or a read stopped by a bound fails; `overrun()` then says which bound. Steps and
// time are checked every `kStepsPerCheck` steps of the engine and at each call of those
// functions, so one check may come late by what that many steps do with values of the largest
// size. While a statement is prepared no step is made: the time is then checked by the engine's
// allocator (every few dozen requests), and a statement of more terms than `terms` is refused
// before it is prepared (what preparing costs grows faster than its terms for some).
// `runStatements` runs the statements of one text in place (each is parsed where it stands, so
// the text costs time linear in its length); a statement that only reads is refused, and so is
// one that makes the schema more than `schemaBytes` larger than it was (PatchSchemaWatch.h).
// `stopAll()` stops every patch of the process as a bound would, now and from then on: the app
// is ending (AppEnding.h), and its patch stays pending for the next launch (PatchApplier.h).
// Thread contract: a guard and its scopes are made, used and destroyed on one thread, which runs
// every guarded statement; `stopAll` and `isStoppingAll` on any thread.
// Ownership: the guard owns its scratch connection; a scope borrows its guard and connection,
// which must outlive it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/PatchSchemaWatch.h"
#include "database/PatchScratch.h"
#include "platform/foundation/Clock.h"
#include "platform/services/DatabaseHeapBound.h"

namespace platform {
class Database;
}
struct TakenFunctions;
struct sqlite3;

// The bounds of one patch: user defaults, each with a generous default when absent or not
// positive (a 10,000-statement patch of a 200,000-place guide fits well within them). The memory
// and value bounds keep a patch's run within what a phone gives an app besides its own needs.
struct PatchLimits {
  static constexpr const char* kWorkKey = "max-patch-work";
  static constexpr const char* kSecondsKey = "max-patch-seconds";
  static constexpr const char* kValueBytesKey = "max-patch-value-bytes";
  static constexpr const char* kMemoryKey = "max-patch-memory";
  static constexpr const char* kTermsKey = "max-patch-statement-terms";
  static constexpr const char* kSchemaBytesKey = "max-patch-schema-growth";
  static constexpr const char* kGrowthKey = "max-patch-growth";

  int64_t work = 5'000'000'000;  // steps of the engine's programs
  double seconds = 300;
  // Large enough for a picture within the 16-megapixel cap (a JPEG or PNG of 16 million pixels
  // of three 8-bit channels is at most about 48 MB); its text in a statement (twice its bytes)
  // is read whole from the patch file, which the bound lets through too.
  int64_t valueBytes = int64_t{64} << 20;
  // The engine's memory for the whole run: a value at the bound above, made by an aggregate and
  // handed through replace(), takes about four times its size at once. A phone of 1 GB ends an
  // app in the foreground past about 650 MB; this leaves the app its own.
  int64_t memoryBytes = int64_t{256} << 20;
  // Terms of one statement (PatchCosts.h): no real statement has more than a few thousand.
  int64_t terms = 20'000;
  // What the schema may grow by (PatchSchemaWatch.h): a real patch adds a few kilobytes.
  int64_t schemaBytes = int64_t{4} << 20;
  // What the guide a patch runs on may grow by, in times its size before the patch (and by
  // `leastGrowthBytes` whatever its size); 0: unbounded. Applied by PatchRun to the copy.
  double growth = 2;
  int64_t leastGrowthBytes = int64_t{64} << 20;

  // The longest statement text a patch file may hold: a value at `valueBytes` written as a hex
  // literal, and room around it.
  int64_t statementBytes() const { return 2 * valueBytes + (int64_t{64} << 10); }

  static PatchLimits fromUserDefaults();
};

class PatchGuard final {
 public:
  // The most work one call of a function of PatchCosts.h may cost.
  static constexpr uint64_t kMaxCallWork = 1'000'000'000;
  static constexpr int kStepsPerCheck = 100;

  // Starts the clock (the app's) and the heap bound on the calling thread.
  explicit PatchGuard(const PatchLimits& limits);
  ~PatchGuard();
  PatchGuard(const PatchGuard&) = delete;
  PatchGuard& operator=(const PatchGuard&) = delete;

  // What a connection under the guard does: run the statements on the guide, or read them from
  // the patch file (a statement's text may hold a value at the bound as a literal, twice its
  // size: its length limit is statementBytes()).
  enum class Role { runs, reads };

  // Puts one connection under the guard for its lifetime.
  class Scope final {
   public:
    Scope(PatchGuard& guard, platform::Database& db, Role role = Role::runs);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    PatchGuard& guard_;
    platform::Database& db_;
    int lengthBefore_;
    TakenFunctions* taken_ = nullptr;  // owned by the engine (the functions' user data)
  };

  // Runs the statements of `text` (up to its end or a NUL character) in order on a connection
  // under this guard. Nothing when all ran; otherwise why the first that failed did.
  std::optional<std::string> runStatements(platform::Database& db, const std::string& text);

  // Why a bound stopped the patch, when one did.
  std::optional<std::string> overrun() const;
  // Why something failed, given the engine's message: the bound that stopped it, if any.
  std::string reason(const std::string& engineMessage) const;
  // Whether stopAll() stopped this guard's patch.
  bool stoppedByApp() const { return stopped_ == Bound::app; }
  // Whether the last runStatements failed for want of room: the engine's page limit on the
  // file, or the disk.
  bool failedForRoom() const { return failedForRoom_; }
  // The engine's result code of the statement that made the last runStatements fail (0 when it
  // failed for a rule of the guard's own, not for the engine).
  int failureCode() const { return failureCode_; }

  // The tables of the main schema dropped by the statements run since the last call.
  std::vector<std::string> takeDroppedTables();

  // Stops every patch of the process, and every one that starts later: AppEnding::begin().
  static void stopAll();
  static bool isStoppingAll();

 private:
  enum class Bound { none, work, time, app };
  friend struct PatchGuardCallbacks;

  // Whether a bound of work or time, or the app, stopped the patch (checks the clock and the app).
  bool mustStop();
  bool timeIsUp();
  void stop(Bound bound);
  // Prepares and runs one statement from `next` (at most to `end`); `tail` the rest of the text.
  std::optional<std::string> runStatement(sqlite3* handle, platform::Database& db, const char* next,
                                          const char* end, const char*& tail);
  // Checks the definitions of the tables the last statement made or altered.
  std::optional<std::string> checkStoredTables(platform::Database& db);

  const PatchLimits limits_;
  const std::shared_ptr<platform::Clock> clock_;
  const double deadline_;
  platform::DatabaseHeapBound heap_;
  PatchScratch scratch_;
  PatchSchemaWatch schema_;
  int64_t stepsLeft_;
  Bound stopped_ = Bound::none;
  bool failedForRoom_ = false;
  int failureCode_ = 0;
  std::vector<std::string> droppedTables_;
};
