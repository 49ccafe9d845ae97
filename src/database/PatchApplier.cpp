#include "database/PatchApplier.h"

#include <sqlite3.h>

#include "database/DateFormatters.h"
#include "database/RestaurantsInternal.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/services/Database.h"
#include "ui/DefaultKeys.h"
#include "ui/Helpers.h"

using namespace restaurants_detail;

namespace {

constexpr double kProgressInterval = 0.05;

bool isAsciiDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Patch statements come from outside: they may change the guide's tables and rows, but never
// reach other files (ATTACH), change the connection (PRAGMA), end or split the transaction
// they run in, or load code.
int patchAuthorizer(int action, const char* arg1, const char* arg2, const char*, const char*) {
  switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    case SQLITE_PRAGMA:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
      return SQLITE_DENY;
    case SQLITE_FUNCTION:
      if (arg2 != nullptr && sqlite3_stricmp(arg2, "load_extension") == 0) return SQLITE_DENY;
      return SQLITE_OK;
    default:
      (void)arg1;
      return SQLITE_OK;
  }
}

// Installs the patch authorizer for the length of a scope.
class PatchGuard final {
 public:
  explicit PatchGuard(platform::Database& db) : db_(db) { db_.setAuthorizer(patchAuthorizer); }
  ~PatchGuard() { db_.setAuthorizer({}); }
  PatchGuard(const PatchGuard&) = delete;
  PatchGuard& operator=(const PatchGuard&) = delete;

 private:
  platform::Database& db_;
};

void dropPendingPatch(const std::string& patchPath) {
  platform::NSUserDefaults::standardUserDefaults().removeObjectForKey(DefaultKeys::patchAvailable);
  platform::NSFileManager::defaultManager().removeItem(patchPath);
}

// Version date, probe and "PRAGMA quick_check" of a patched copy, on the keyed connection that
// wrote it (after the commit); the version date when all three pass.
std::optional<platform::NSDate> checkPatchedCopy(platform::DatabaseQueue& copy) {
  std::optional<platform::NSDate> date;
  bool sound = false;
  copy.inDatabase([&](platform::Database& db) {
    if (auto rows = db.executeQuery(kMainVersionDateQuery); rows && rows->next()) {
      std::optional<std::string> text = rows->stringForColumn("val");
      date = text ? dateFormatterA().dateFromString(*text) : std::nullopt;
    }
    if (!date) return;
    auto probe = db.executeQuery(kMainProbe);
    if (!probe || !probe->next()) return;
    probe->close();
    auto check = db.executeQuery("PRAGMA main.quick_check");
    sound = check && check->next() && check->stringForColumn(0).value_or("") == "ok";
  });
  return sound ? date : std::nullopt;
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

PatchApplier::Outcome PatchApplier::fail(const std::string& working, const char* message,
                                         bool fullGuide) const {
  platform::NSFileManager::defaultManager().removeItem(working);
  if (delegate_) {
    delegate_->patchFailed(
        message, fullGuide ? PatchFailedAction::downloadFullDB : PatchFailedAction::doNothing);
  }
  return {Outcome::Kind::failed, "", {}};
}

PatchApplier::Outcome PatchApplier::apply(platform::NSDate versionDate,
                                          const std::string& currentPath) {
  platform::NSUserDefaults& defaults = platform::NSUserDefaults::standardUserDefaults();
  platform::NSFileManager& files = platform::NSFileManager::defaultManager();
  const std::optional<std::string> pending = defaults.stringForKey(DefaultKeys::patchAvailable);
  if (!pending) return {};
  const std::string patchPath = *pending;
  if (!files.fileExists(patchPath)) {
    // Nothing left to apply: forget it.
    defaults.removeObjectForKey(DefaultKeys::patchAvailable);
    return {};
  }
  const std::string current = dateFormatterA().stringFromDate(versionDate);
  const auto [from, to] = dateRange(patchPath);
  if (to.empty() || from != current) {
    dropPendingPatch(patchPath);
    return {};
  }
  const std::string support = platform::applicationSupportPath();
  if (support.empty()) return {};
  const std::string working = support + "/zarbuto-" + current + ".db";
  files.removeItem(working);
  if (!files.copyItem(currentPath, working)) return {};
  if (!files.setPosixPermissions(working, 0644)) return {};
  excludeFromBackup(working);

  auto patch = platform::DatabaseQueue::open(patchPath, platform::kOpenReadOnly);
  auto copy = platform::DatabaseQueue::open(working, platform::kOpenReadWrite);
  bool keyed = false;
  if (copy) copy->inDatabase([&](platform::Database& db) { keyed = db.setKey(key_); });
  if (!patch || !copy || !keyed) {
    dropPendingPatch(patchPath);
    return fail(working, "failed to apply patches", true);
  }

  int64_t total = 0;
  int64_t done = 0;
  double lastReport = 0;  // 1970: the first statement always reports
  bool success = true;
  bool ran = false;
  const bool committed = copy->inTransaction([&](platform::Database& target, bool& rollback) {
    ran = true;
    PatchGuard guard(target);
    patch->inDatabase([&](platform::Database& source) {
      auto count = source.executeQuery("SELECT count(*) FROM updates");
      if (!count) {
        success = false;
        return;
      }
      while (count->next()) total = count->longLongIntForColumn(0);
      count->close();
      auto rows = source.executeQuery("SELECT patch FROM updates ORDER BY number");
      if (!rows) {
        success = false;
        return;
      }
      const int patchColumn = rows->columnIndex("patch");
      while (rows->next()) {
        if (std::optional<std::string> statements = rows->stringForColumn(patchColumn)) {
          if (!target.executeStatements(*statements)) {
            success = false;
            return;
          }
        }
        ++done;
        const double now = platform::now();
        if (now - lastReport > kProgressInterval) {
          if (delegate_) delegate_->patchProgress(done, total);
          lastReport = now;
        }
      }
      if (rows->failed()) success = false;
    });
    if (!success) rollback = true;
  });
  if (!ran || !committed) success = false;
  patch->close();
  if (!success) {
    copy->close();
    // The patch is given up; the full download is the way forward.
    dropPendingPatch(patchPath);
    return fail(working, "failed to apply patches", true);
  }
  if (delegate_) delegate_->patchProgress(done, total);
  dropPendingPatch(patchPath);

  const std::string documents = platform::documentsPath();
  if (documents.empty()) {
    copy->close();
    return fail(working, "Couldn't find Documents to move new db into", false);
  }
  // The patched copy must be a sound guide before it may replace the one in use. The check
  // runs on the connection that wrote it, already keyed, once the transaction has committed.
  const std::optional<platform::NSDate> newDate = checkPatchedCopy(*copy);
  copy->close();
  if (!newDate) return fail(working, "Couldn't read version from new db", true);
  const std::string target =
      documents + "/zarbuto-" + dateFormatterA().stringFromDate(*newDate) + ".db";
  if (!files.moveItem(working, target)) {
    return fail(working, "Couldn't move new db to Documents", false);
  }
  excludeFromBackup(target);
  return {Outcome::Kind::installed, target, *newDate};
}
