// Applying a downloaded patch to a copy of the guide in use, apart from the database object.
//
// A patch is a plain SQLite file whose table `updates` holds numbered statements. They are outside
// input: they run on a copy of the guide in one transaction under the patch rules and bounds
// (PatchRun.h, PatchGuard.h: an authorizer that lets them change the guide's rows, tables,
// indexes and views and add columns, and nothing else; bounds on work, time, value size and
// memory, all user defaults), and the result must keep every table and column of the guide that
// the app reads; otherwise the patch is refused whole.
// apply() copies the guide in use into Application Support, runs every statement on the copy in
// one transaction, checks the result (version date, probe, "PRAGMA quick_check") on the
// connection that wrote it, and moves it into Documents under the name of its new version date.
// The pending patch ("patch-available") is dropped once tried, whatever the outcome: a patch
// that failed is recovered from by the whole guide, as the delegate is told. A patch must lead
// to a later guide (its TO date after its FROM date), and its result must carry the version date
// that ends its name (the TO date): any other is a refused patch. It stays pending until its
// result is in Documents, so a run killed while applying it applies it again at the next launch,
// and so does a run that ends while its statements run (they stop at once:
// PatchGuard::stopAll); one whose application was cut short twice is given up as a failed one.
// An attempt whose count the settings cannot store is not made (a patch that ended the app
// would be run at every launch): the patch is dropped, not given up, and the delegate hears
// why, with nothing more to do now. The settings the patch machinery writes take the app's
// own room (NSUserDefaults::Room); one that is not stored is said on the console.
// A file found in Documents under the result's name (a copy cut short, a damaged or foreign
// file, an older guide under a later date's name) is replaced by the sound result in one step.
// A patch that fails for any reason once tried (refused, given up, no copy of the guide to patch,
// or a result that cannot be installed, such as one that cannot be moved into Documents) is
// recorded by its dates ("patches-given-up"): the downloader takes the whole guide instead of
// fetching it again. Where the result was sound but could not be installed, the delegate is
// told so and left to do nothing more now; the next update takes the whole guide.
// A pending patch whose name carries no dates is forgotten, and its file removed when it lies
// in Application Support (nothing outside it is ever opened or removed). The delegate hears
// progress (at most every 0.05 s), and the failure or nothing: success is for the caller to
// report once the patched guide is ready to open.
// Thread contract: runs on the caller's thread, which must not be the main thread; the delegate
// is called on that thread. One apply() at a time for the files it works on; wasGivenUp on any
// thread.
// Ownership: holds the delegate strongly for its life.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "database/PatchDelegate.h"
#include "database/PatchRun.h"
#include "platform/foundation/Clock.h"

namespace platform {
class Database;
class DatabaseQueue;
}  // namespace platform

class PatchApplier final {
 public:
  // The user default that counts attempts at the pending patch cut short (its path and count),
  // and the attempts after which it is given up.
  static constexpr const char* kPatchAttemptsKey = "patch-attempts";
  static constexpr int64_t kMaxAttemptsCutShort = 2;
  // The user default that lists the patches given up or refused, as "FROM-TO" ("yyyyMMdd"),
  // the latest last, at most kGivenUpKept of them.
  static constexpr const char* kPatchesGivenUpKey = "patches-given-up";
  static constexpr size_t kGivenUpKept = 16;

  struct Outcome {
    // none: no patch applies to the guide (nothing pending, another starting date, no file, no
    // Application Support); failed: the delegate was told why; installed: `path` holds the
    // patched guide of `date`, checked throughout.
    enum class Kind { none, failed, installed };
    Kind kind = Kind::none;
    std::string path;
    platform::NSDate date;
  };

  // `key`: the guide key; `delegate` may be null (a patch applied at launch reports nothing).
  PatchApplier(std::string key, std::shared_ptr<PatchDelegate> delegate);

  // Applies the pending patch to a copy of the guide at `currentPath`, dated `versionDate`.
  Outcome apply(platform::NSDate versionDate, const std::string& currentPath);

  // The two "yyyyMMdd" dates at the end of a patch name ("…(from)-(to).db"), or ("", "").
  static std::pair<std::string, std::string> dateRange(std::string_view name);

  // Whether the patch from `from` to `to` ("yyyyMMdd") was given up or refused here.
  static bool wasGivenUp(std::string_view from, std::string_view to);
  // Records the patch from `from` to `to` ("yyyyMMdd") as given up, the latest last (also for
  // an archive that holds no patch of those dates); nothing when either is empty.
  static void giveUp(std::string_view from, std::string_view to);

 private:
  // The path of the pending patch when it starts at `versionDate`; a pending patch that is gone
  // is forgotten, one for another date is dropped, one without dates forgotten and removed.
  static std::optional<std::string> pendingPatch(platform::NSDate versionDate);
  // Where the copy of the guide dated `versionDate` is patched ("" without Application Support).
  static std::string workingPath(platform::NSDate versionDate);
  // A copy of the guide at `currentPath` in Application Support, to patch; nothing when there is
  // no Application Support or the copy fails.
  static std::optional<std::string> makeWorkingCopy(const std::string& currentPath,
                                                    platform::NSDate versionDate);
  // Runs every row of `patch` on `copy` in one transaction, under the patch rules, for a result
  // of version date `to` ("yyyyMMdd"); when it is refused, the console says why.
  // The guide in use at `currentPath` is read only if the result's side index could pass the
  // least growth a patch may cause.
  PatchRun::Outcome runPatch(platform::DatabaseQueue& patch, platform::DatabaseQueue& copy,
                             const std::string& to, const std::string& currentPath) const;
  // Checks the patched copy and moves it into Documents under its new date (closes `copy`).
  Outcome install(platform::DatabaseQueue& copy, const std::string& working,
                  const std::string& patchPath) const;
  // Drops the pending patch at `patchPath`, recording it as given up, and the working copy (when
  // named), then tells the delegate the message and what to do.
  Outcome fail(const std::string& working, const std::string& patchPath, const char* message,
               PatchFailedAction action) const;

  const std::string key_;
  const std::shared_ptr<PatchDelegate> delegate_;
};
