#include "database/PatchApplier.h"

#include <filesystem>
#include <string_view>
#include <variant>

#include "core/DefaultKeys.h"
#include "core/Helpers.h"
#include "database/AppEnding.h"
#include "database/DateFormatters.h"
#include "database/PatchRun.h"
#include "database/RestaurantsInternal.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/services/Database.h"

using namespace restaurants_detail;

namespace {

constexpr double kProgressInterval = 0.05;

bool isAsciiDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::string rangeOf(std::string_view from, std::string_view to) {
  return std::string(from) + "-" + std::string(to);
}

// A change of the settings that the patch machinery makes; one that is not stored is said on
// the console (what rests on it is checked where it is read: a patch not recorded as given up is
// fetched and checked again, a pending patch whose file is gone is forgotten).
void noteChange(platform::NSUserDefaults::SetResult result, std::string_view what) {
  if (result == platform::NSUserDefaults::SetResult::stored) return;
  platform::log("The settings could not store " + std::string(what) + ": " +
                platform::NSUserDefaults::reason(result));
}

}  // namespace

void PatchApplier::giveUp(std::string_view from, std::string_view to) {
  if (from.empty() || to.empty()) return;
  const std::string range = rangeOf(from, to);
  platform::NSUserDefaults& defaults = platform::NSUserDefaults::standardUserDefaults();
  platform::PlistArray kept;
  for (const platform::PlistValue& value :
       defaults.arrayForKey(PatchApplier::kPatchesGivenUpKey).value_or(platform::PlistArray{})) {
    if (value.tryString() && *value.tryString() != range) kept.push_back(value);
  }
  kept.emplace_back(range);
  if (kept.size() > PatchApplier::kGivenUpKept) {
    kept = platform::PlistArray(std::make_move_iterator(kept.end() - PatchApplier::kGivenUpKept),
                                std::make_move_iterator(kept.end()));
  }
  noteChange(
      defaults.setObject(PatchApplier::kPatchesGivenUpKey, platform::PlistValue(std::move(kept)),
                         platform::NSUserDefaults::Room::app),
      "the patch given up");
}

namespace {

void dropPendingPatch(const std::string& patchPath) {
  platform::NSUserDefaults& defaults = platform::NSUserDefaults::standardUserDefaults();
  noteChange(defaults.removeObjectForKey(DefaultKeys::patchAvailable), "the patch dropped");
  noteChange(defaults.removeObjectForKey(PatchApplier::kPatchAttemptsKey),
             "the attempts at the patch dropped");
  platform::NSFileManager::defaultManager().removeItem(patchPath);
}

// Counts one more attempt at the pending patch `patchPath`; the attempts made before this one,
// or why the count could not be stored (the attempt is then not made: a patch whose run ended
// the app would otherwise be run at every launch). An attempt that ends, whatever its outcome,
// drops the count with the patch: only attempts cut short (the process killed) stay counted.
std::variant<int64_t, platform::NSUserDefaults::SetResult> countAttempt(
    const std::string& patchPath) {
  platform::NSUserDefaults& defaults = platform::NSUserDefaults::standardUserDefaults();
  const std::optional<platform::PlistValue> stored =
      defaults.objectForKey(PatchApplier::kPatchAttemptsKey);
  int64_t before = 0;
  if (stored && stored->isDictionary()) {
    const platform::PlistValue* path = stored->find("path");
    const platform::PlistValue* count = stored->find("count");
    if (path && path->tryString() == patchPath && count) before = count->tryInt().value_or(0);
  }
  platform::PlistDictionary attempts;
  attempts["path"] = patchPath;
  attempts["count"] = before + 1;
  const platform::NSUserDefaults::SetResult counted =
      defaults.setObject(PatchApplier::kPatchAttemptsKey, platform::PlistValue(std::move(attempts)),
                         platform::NSUserDefaults::Room::app);
  if (counted != platform::NSUserDefaults::SetResult::stored) return counted;
  return before;
}

}  // namespace

PatchApplier::PatchApplier(std::string key, std::shared_ptr<PatchDelegate> delegate)
    : key_(std::move(key)), delegate_(std::move(delegate)) {}

std::pair<std::string, std::string> PatchApplier::dateRange(std::string_view name) {
  // "(\d{8})-(\d{8}).db$": two 8-digit dates, "-", any one character, "db" at the very end.
  if (!name.ends_with("db")) return {"", ""};
  size_t end = name.size() - 2;  // one character (possibly several UTF-8 bytes) comes before
  if (end == 0) return {"", ""};
  size_t start = end - 1;
  while (start > 0 && (static_cast<unsigned char>(name[start]) & 0xC0) == 0x80) --start;
  if (name[start] == '\n' || name[start] == '\r' || start < 17) return {"", ""};
  const std::string_view to = name.substr(start - 8, 8);
  const std::string_view from = name.substr(start - 17, 8);
  if (name[start - 9] != '-' || !isAsciiDigits(from) || !isAsciiDigits(to)) return {"", ""};
  return {std::string(from), std::string(to)};
}

bool PatchApplier::wasGivenUp(std::string_view from, std::string_view to) {
  const std::string range = rangeOf(from, to);
  const std::optional<platform::PlistArray> given =
      platform::NSUserDefaults::standardUserDefaults().arrayForKey(kPatchesGivenUpKey);
  if (!given) return false;
  for (const platform::PlistValue& value : *given) {
    if (value.tryString() == range) return true;
  }
  return false;
}

PatchApplier::Outcome PatchApplier::fail(const std::string& working, const std::string& patchPath,
                                         const char* message, PatchFailedAction action) const {
  // Recorded before anyone hears of it: the full download the delegate may start at once must
  // not be overtaken by another fetch of the same patch. Whatever the failure, the same patch
  // would meet it again: the next update takes the whole guide.
  const auto [from, to] = dateRange(patchPath);
  giveUp(from, to);
  dropPendingPatch(patchPath);
  if (!working.empty()) platform::NSFileManager::defaultManager().removeItem(working);
  if (delegate_) delegate_->patchFailed(message, action);
  return {Outcome::Kind::failed, "", {}};
}

PatchApplier::Outcome PatchApplier::apply(platform::NSDate versionDate,
                                          const std::string& currentPath) {
  constexpr PatchFailedAction wholeGuide = PatchFailedAction::downloadFullDB;
  const std::optional<std::string> patchPath = pendingPatch(versionDate);
  if (!patchPath) return {};
  const std::string leftWorking = workingPath(versionDate);
  const auto attempts = countAttempt(*patchPath);
  if (const auto* notCounted = std::get_if<platform::NSUserDefaults::SetResult>(&attempts)) {
    // Not given up: nothing is known against the patch, and the next update fetches it again.
    const std::string message =
        std::string("couldn't store the patch's attempt in the settings: ") +
        platform::NSUserDefaults::reason(*notCounted);
    platform::log("The patch is not applied: " + message);
    dropPendingPatch(*patchPath);
    if (delegate_) delegate_->patchFailed(message, PatchFailedAction::doNothing);
    return {Outcome::Kind::failed, "", {}};
  }
  if (std::get<int64_t>(attempts) >= kMaxAttemptsCutShort) {
    // Its application ended the process each time: the whole guide is the way forward.
    platform::log("The patch was being applied when the app ended, twice: it is given up");
    return fail(leftWorking, *patchPath, "failed to apply patches", wholeGuide);
  }
  const auto [from, to] = dateRange(*patchPath);
  if (to <= from) {
    // Its result could only be the guide in use again, or an older one.
    platform::log("The patch leads from " + from + " to " + to +
                  ", not to a later guide: the patch is not applied");
    return fail(leftWorking, *patchPath, "failed to apply patches", wholeGuide);
  }
  const std::optional<std::string> working = makeWorkingCopy(currentPath, versionDate);
  if (!working) {
    // Without a copy to patch the patch cannot be had; the whole guide needs none.
    platform::log("The guide in use cannot be copied to be patched: the patch is not applied");
    return fail(leftWorking, *patchPath, "failed to apply patches", wholeGuide);
  }

  auto patch = platform::DatabaseQueue::open(*patchPath, platform::kOpenReadOnly);
  auto copy = platform::DatabaseQueue::open(*working, platform::kOpenReadWrite);
  bool keyed = false;
  if (copy) copy->inDatabase([&](platform::Database& db) { keyed = db.setKey(key_); });
  if (!patch || !copy || !keyed)
    return fail(*working, *patchPath, "failed to apply patches", wholeGuide);
  const PatchRun::Outcome outcome = runPatch(*patch, *copy, to);
  patch->close();
  if (outcome.refused == PatchRun::Outcome::Refused::stopped) {
    // The app is ending: the patch stays pending, its attempt counted as one cut short.
    copy->close();
    platform::NSFileManager::defaultManager().removeItem(*working);
    platform::log("The app ended while the patch was applied: it is applied at the next launch");
    return {};
  }
  // The patch is given up either way; after a failure the full download is the way forward.
  if (!outcome.applied()) {
    copy->close();
    return fail(*working, *patchPath, "failed to apply patches", wholeGuide);
  }
  // The patch stays pending until its result is in Documents: a run cut short before then
  // applies it again at its next launch.
  const Outcome installed = install(*copy, *working, *patchPath);
  if (installed.kind == Outcome::Kind::installed) dropPendingPatch(*patchPath);
  return installed;
}

std::optional<std::string> PatchApplier::pendingPatch(platform::NSDate versionDate) {
  platform::NSUserDefaults& defaults = platform::NSUserDefaults::standardUserDefaults();
  const std::optional<std::string> pending = defaults.stringForKey(DefaultKeys::patchAvailable);
  if (!pending) return std::nullopt;
  // The setting names a patch file ("…YYYYMMDD-YYYYMMDD.db") of the app's own folder for
  // patches; any other path is forgotten, never opened or removed outside that folder.
  const auto [from, to] = dateRange(*pending);
  const bool inside = platform::isItemDirectlyInside(*pending, platform::applicationSupportPath());
  if (to.empty() || !inside) {
    noteChange(defaults.removeObjectForKey(DefaultKeys::patchAvailable), "the patch forgotten");
    // A file of the app's folder under a name without dates is no patch the app can apply.
    std::error_code ignored;
    if (inside && std::filesystem::symlink_status(*pending, ignored).type() ==
                      std::filesystem::file_type::regular) {
      platform::NSFileManager::defaultManager().removeItem(*pending);
    }
    return std::nullopt;
  }
  if (!platform::NSFileManager::defaultManager().fileExists(*pending)) {
    // Nothing left to apply: forget it.
    noteChange(defaults.removeObjectForKey(DefaultKeys::patchAvailable), "the patch forgotten");
    return std::nullopt;
  }
  if (from != dateFormatterA().stringFromDate(versionDate)) {
    dropPendingPatch(*pending);
    return std::nullopt;
  }
  return pending;
}

std::string PatchApplier::workingPath(platform::NSDate versionDate) {
  const std::string support = platform::applicationSupportPath();
  if (support.empty()) return "";
  return support + "/zarbuto-" + dateFormatterA().stringFromDate(versionDate) + ".db";
}

std::optional<std::string> PatchApplier::makeWorkingCopy(const std::string& currentPath,
                                                         platform::NSDate versionDate) {
  const std::string working = workingPath(versionDate);
  if (working.empty()) return std::nullopt;
  platform::NSFileManager& files = platform::NSFileManager::defaultManager();
  files.removeItem(working);
  if (!files.copyItem(currentPath, working)) return std::nullopt;
  if (!files.setPosixPermissions(working, 0644)) return std::nullopt;
  excludeFromBackup(working);
  return working;
}

PatchRun::Outcome PatchApplier::runPatch(platform::DatabaseQueue& patch,
                                         platform::DatabaseQueue& copy,
                                         const std::string& to) const {
  double lastReport = 0;  // 1970: the first statement always reports
  const PatchRun::Outcome outcome = PatchRun::run(patch, copy, PatchLimits::fromUserDefaults(), to,
                                                  [&](int64_t done, int64_t total) {
                                                    const double now = platform::now();
                                                    if (now - lastReport > kProgressInterval) {
                                                      if (delegate_)
                                                        delegate_->patchProgress(done, total);
                                                      lastReport = now;
                                                    }
                                                  });
  if (outcome.applied()) {
    if (delegate_) delegate_->patchProgress(outcome.done, outcome.total);
  } else if (outcome.refused != PatchRun::Outcome::Refused::stopped) {
    platform::log("The patch's " + outcome.description() + ": the patch is not applied");
  }
  return outcome;
}

PatchApplier::Outcome PatchApplier::install(platform::DatabaseQueue& copy,
                                            const std::string& working,
                                            const std::string& patchPath) const {
  const std::string documents = platform::documentsPath();
  if (documents.empty()) {
    copy.close();
    return fail(working, patchPath, "Couldn't find Documents to move new db into",
                PatchFailedAction::doNothing);
  }
  // The patched copy must be a sound guide before it may replace the one in use. The check
  // runs on the connection that wrote it, already keyed, once the transaction has committed.
  const std::optional<platform::NSDate> newDate = PatchRun::checkedVersionDate(copy);
  copy.close();
  if (!newDate && AppEnding::hasBegun()) {
    // The check was cut short by the app's end, as the statements would have been: the patch
    // stays pending for the next launch, the copy goes.
    platform::NSFileManager::defaultManager().removeItem(working);
    platform::log("The app ended while the patch was applied: it is applied at the next launch");
    return {};
  }
  if (!newDate) {
    return fail(working, patchPath, "Couldn't read version from new db",
                PatchFailedAction::downloadFullDB);
  }
  const std::string target =
      documents + "/zarbuto-" + dateFormatterA().stringFromDate(*newDate) + ".db";
  if (!platform::NSFileManager::defaultManager().moveItem(working, target)) {
    return fail(working, patchPath, "Couldn't move new db to Documents",
                PatchFailedAction::doNothing);
  }
  excludeFromBackup(target);
  return {Outcome::Kind::installed, target, *newDate};
}
