#include "database/PatchApplier.h"

#include <sqlite3.h>

#include <cstring>
#include <map>
#include <set>
#include <string_view>

#include "core/DefaultKeys.h"
#include "core/Helpers.h"
#include "database/DateFormatters.h"
#include "database/RestaurantsInternal.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/services/Database.h"

using namespace restaurants_detail;

namespace {

constexpr double kProgressInterval = 0.05;

std::string lowercased(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool isAsciiDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The plain built-in functions a patch may call. Others (loading code, the full-text tokenizer's
// pointer, blobs of any size, formatting of any width, the engine's own settings) are refused.
constexpr std::string_view kPatchFunctions[] = {
    "abs",     "avg",      "changes",  "char",      "coalesce",
    "count",   "date",     "datetime", "glob",      "group_concat",
    "hex",     "ifnull",   "instr",    "julianday", "last_insert_rowid",
    "length",  "like",     "likely",   "lower",     "ltrim",
    "max",     "min",      "nullif",   "quote",     "replace",
    "round",   "rtrim",    "strftime", "substr",    "substring",
    "sum",     "time",     "total",    "trim",      "typeof",
    "unicode", "unlikely", "upper",
};

// Patch statements come from outside: they may change the guide's rows, make and drop its
// tables, indexes and views, and read its tables while doing so; nothing else. They never reach
// other files (ATTACH), change the connection (PRAGMA), end or split the transaction they run in,
// make virtual tables or triggers, recurse, or call a function beyond the plain built-in ones.
int patchAuthorizer(int action, const char*, const char* arg2, const char*, const char*) {
  switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_READ:
    case SQLITE_SELECT:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_REINDEX:  // making an index fills it
      return SQLITE_OK;
    case SQLITE_FUNCTION:
      if (arg2 == nullptr) return SQLITE_DENY;
      for (std::string_view allowed : kPatchFunctions) {
        if (allowed.size() == std::strlen(arg2) &&
            sqlite3_strnicmp(allowed.data(), arg2, static_cast<int>(allowed.size())) == 0)
          return SQLITE_OK;
      }
      return SQLITE_DENY;
    default:
      return SQLITE_DENY;
  }
}

// Installs the patch authorizer and the bound on the engine's work for the length of a scope:
// once the patch has run `budget` steps of the engine's program, its statement stops with an
// error and the patch fails.
class PatchGuard final {
 public:
  PatchGuard(platform::Database& db, int64_t budget) : db_(db), left_(budget) {
    db_.setAuthorizer(patchAuthorizer);
    sqlite3_progress_handler(db_.handle(), kStepsPerCall, &PatchGuard::progress, this);
  }
  ~PatchGuard() {
    sqlite3_progress_handler(db_.handle(), 0, nullptr, nullptr);
    db_.setAuthorizer({});
  }
  PatchGuard(const PatchGuard&) = delete;
  PatchGuard& operator=(const PatchGuard&) = delete;

  bool exhausted() const { return left_ < 0; }

 private:
  static constexpr int kStepsPerCall = 10000;
  static int progress(void* context) {
    auto* guard = static_cast<PatchGuard*>(context);
    guard->left_ -= kStepsPerCall;
    return guard->left_ < 0 ? 1 : 0;
  }

  platform::Database& db_;
  int64_t left_;
};

// Runs the statements of one patch row. A statement that only reads is refused with the rest:
// a patch changes the guide. Nothing when all ran; otherwise why the first that failed did.
std::optional<std::string> runPatchStatements(platform::Database& db, const std::string& text) {
  sqlite3* handle = db.handle();
  const char* next = text.c_str();
  const char* end = next + text.size();
  while (next < end) {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(handle, next, static_cast<int>(end - next), &statement, &tail) !=
        SQLITE_OK) {
      return std::string(sqlite3_errmsg(handle));
    }
    next = tail;
    if (statement == nullptr) continue;  // white space or a comment
    std::optional<std::string> failure;
    if (sqlite3_stmt_readonly(statement)) failure = "it only reads";
    while (!failure) {
      const int rc = sqlite3_step(statement);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) failure = sqlite3_errmsg(handle);
    }
    sqlite3_finalize(statement);
    if (failure) return failure;
  }
  return std::nullopt;
}

// What of the guide the app reads (the tables with their columns), as found in the copy's own
// schema: a patch may not take away any of it.
using Schema = std::map<std::string, std::set<std::string>>;

const Schema& readSchema() {
  static const Schema schema = {
      {"extras", {"key", "val"}},
      {"states", {"id", "name"}},
      {"counties", {"id", "state_id", "name"}},
      {"restaurants", {"id",          "county_id",      "name",          "search_name",
                       "address",     "phone",          "price_rank_id", "oof",
                       "oof_reason",  "oof_reason_en",  "has_menu",      "has_gallery",
                       "latitud",     "longitud",       "horario",       "horario_en",
                       "description", "description_en", "email",         "rest_group_id",
                       "profile_url"}},
      {"restaurants_cuisines", {"restaurant_id", "cuisine_id"}},
      {"restaurants_profiles", {"restaurant_id", "data"}},
      {"gallery", {"id", "restaurant_id", "data", "description", "description_en"}},
      {"offers",
       {"restaurant_id", "name", "name_en", "description", "description_en", "price", "valid_from",
        "valid_to"}},
      {"restaurants_promoted", {"id", "restaurant_id", "valid_to", "data"}},
      {"app_campaigns",
       {"id", "action", "action_value", "action_value_en", "position", "valid_to"}},
      {"app_campaign_images", {"id", "campaign_id", "lang", "data"}},
      {"menu", {"id", "restaurant_id", "description", "description_en"}},
      {"menu_entries",
       {"menu_id", "name", "name_en", "price", "custom_category", "custom_category_en"}},
      {"price_ranks", {"id", "name", "name_en"}},
      {"cuisines", {"id", "name", "name_en"}},
      {"restaurant_groups", {"id", "name", "name_en"}},
      {"service_types", {"id", "name", "name_en"}},
      {"place_options", {"id", "name", "name_en"}},
      {"payment_options", {"id", "name", "name_en"}},
      {"restaurants_service_types", {"restaurant_id", "service_type_id"}},
      {"restaurants_payment_types", {"restaurant_id", "payment_type_id"}},
      {"restaurants_place_options", {"restaurant_id", "place_option_id"}},
  };
  return schema;
}

// The tables and columns of the app's reading that the copy's main schema holds (lower case).
Schema schemaOf(platform::Database& db) {
  Schema found;
  std::set<std::string> tables;
  if (auto rows = db.executeQuery("SELECT name FROM main.sqlite_master WHERE type = 'table'")) {
    while (rows->next()) tables.insert(lowercased(rows->stringForColumn(0).value_or("")));
  }
  for (const auto& [table, columns] : readSchema()) {
    if (!tables.contains(table)) continue;
    std::set<std::string>& present = found[table];
    auto rows = db.executeQuery("PRAGMA main.table_info(" + table + ")");
    if (!rows) continue;
    const int nameColumn = rows->columnIndex("name");
    while (rows->next()) {
      const std::string name = lowercased(rows->stringForColumn(nameColumn).value_or(""));
      if (columns.contains(name)) present.insert(name);
    }
  }
  return found;
}

// Whether `after` still holds everything of `before`.
bool keepsSchema(const Schema& before, const Schema& after) {
  for (const auto& [table, columns] : before) {
    auto kept = after.find(table);
    if (kept == after.end()) return false;
    for (const std::string& column : columns) {
      if (!kept->second.contains(column)) return false;
    }
  }
  return true;
}

int64_t patchWorkBudget() {
  const int64_t budget = platform::NSUserDefaults::standardUserDefaults().integerForKey(
      PatchApplier::kMaxPatchWorkKey);
  return budget > 0 ? budget : PatchApplier::kDefaultMaxPatchWork;
}

void dropPendingPatch(const std::string& patchPath) {
  platform::NSUserDefaults& defaults = platform::NSUserDefaults::standardUserDefaults();
  defaults.removeObjectForKey(DefaultKeys::patchAvailable);
  defaults.removeObjectForKey(PatchApplier::kPatchAttemptsKey);
  platform::NSFileManager::defaultManager().removeItem(patchPath);
}

// Counts one more attempt at the pending patch `patchPath`; the attempts made before this one.
// An attempt that ends, whatever its outcome, drops the count with the patch: only attempts cut
// short (the process killed) stay counted.
int64_t countAttempt(const std::string& patchPath) {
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
  defaults.setObject(PatchApplier::kPatchAttemptsKey, platform::PlistValue(std::move(attempts)));
  return before;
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
  const std::optional<std::string> patchPath = pendingPatch(versionDate);
  if (!patchPath) return {};
  if (countAttempt(*patchPath) >= kMaxAttemptsCutShort) {
    // Its application ended the process each time: the whole guide is the way forward.
    platform::log("The patch was being applied when the app ended, twice: it is given up");
    dropPendingPatch(*patchPath);
    const std::string support = platform::applicationSupportPath();
    const std::string working =
        support + "/zarbuto-" + dateFormatterA().stringFromDate(versionDate) + ".db";
    return fail(working, "failed to apply patches", true);
  }
  const std::optional<std::string> working = makeWorkingCopy(currentPath, versionDate);
  if (!working) return {};

  auto patch = platform::DatabaseQueue::open(*patchPath, platform::kOpenReadOnly);
  auto copy = platform::DatabaseQueue::open(*working, platform::kOpenReadWrite);
  bool keyed = false;
  if (copy) copy->inDatabase([&](platform::Database& db) { keyed = db.setKey(key_); });
  if (!patch || !copy || !keyed) {
    dropPendingPatch(*patchPath);
    return fail(*working, "failed to apply patches", true);
  }
  const Progress progress = runPatch(*patch, *copy);
  patch->close();
  // The patch is given up either way; after a failure the full download is the way forward.
  if (!progress.success) {
    copy->close();
    dropPendingPatch(*patchPath);
    return fail(*working, "failed to apply patches", true);
  }
  if (delegate_) delegate_->patchProgress(progress.done, progress.total);
  // The patch stays pending until its result is in Documents: a run cut short before then
  // applies it again at its next launch.
  const Outcome outcome = install(*copy, *working);
  dropPendingPatch(*patchPath);
  return outcome;
}

std::optional<std::string> PatchApplier::pendingPatch(platform::NSDate versionDate) {
  platform::NSUserDefaults& defaults = platform::NSUserDefaults::standardUserDefaults();
  const std::optional<std::string> pending = defaults.stringForKey(DefaultKeys::patchAvailable);
  if (!pending) return std::nullopt;
  // The setting names a patch file ("…YYYYMMDD-YYYYMMDD.db") of the app's own folder for
  // patches; any other path is forgotten, never opened or removed.
  const auto [from, to] = dateRange(*pending);
  if (to.empty() || !platform::isItemDirectlyInside(*pending, platform::applicationSupportPath())) {
    defaults.removeObjectForKey(DefaultKeys::patchAvailable);
    return std::nullopt;
  }
  if (!platform::NSFileManager::defaultManager().fileExists(*pending)) {
    // Nothing left to apply: forget it.
    defaults.removeObjectForKey(DefaultKeys::patchAvailable);
    return std::nullopt;
  }
  if (from != dateFormatterA().stringFromDate(versionDate)) {
    dropPendingPatch(*pending);
    return std::nullopt;
  }
  return pending;
}

std::optional<std::string> PatchApplier::makeWorkingCopy(const std::string& currentPath,
                                                         platform::NSDate versionDate) {
  const std::string support = platform::applicationSupportPath();
  if (support.empty()) return std::nullopt;
  platform::NSFileManager& files = platform::NSFileManager::defaultManager();
  const std::string working =
      support + "/zarbuto-" + dateFormatterA().stringFromDate(versionDate) + ".db";
  files.removeItem(working);
  if (!files.copyItem(currentPath, working)) return std::nullopt;
  if (!files.setPosixPermissions(working, 0644)) return std::nullopt;
  excludeFromBackup(working);
  return working;
}

PatchApplier::Progress PatchApplier::runPatch(platform::DatabaseQueue& patch,
                                              platform::DatabaseQueue& copy) const {
  Progress progress;
  bool ran = false;
  bool schemaKept = true;
  const bool committed = copy.inTransaction([&](platform::Database& target, bool& rollback) {
    ran = true;
    const Schema before = schemaOf(target);
    {
      PatchGuard guard(target, patchWorkBudget());
      patch.inDatabase([&](platform::Database& source) {
        progress.success = runRows(source, target, progress);
      });
      if (guard.exhausted()) progress.reason = "it does more work than a patch may";
    }
    // Deleting rows is data; taking away a table or a column the app reads is damage.
    if (progress.success && !keepsSchema(before, schemaOf(target))) {
      schemaKept = false;
      progress.success = false;
    }
    if (!progress.success) rollback = true;
  });
  if (!progress.refused.empty()) {
    platform::log("The patch's statement " + progress.refused + " is refused (" + progress.reason +
                  "): the patch is not applied");
  }
  if (!schemaKept)
    platform::log("The patch takes away a table or a column of the guide: it is refused");
  if (!ran || !committed) progress.success = false;
  return progress;
}

bool PatchApplier::runRows(platform::Database& source, platform::Database& target,
                           Progress& progress) const {
  auto count = source.executeQuery("SELECT count(*) FROM updates");
  if (!count) return false;
  while (count->next()) progress.total = count->longLongIntForColumn(0);
  count->close();
  auto rows = source.executeQuery("SELECT number, patch FROM updates ORDER BY number");
  if (!rows) return false;
  const int numberColumn = rows->columnIndex("number");
  const int patchColumn = rows->columnIndex("patch");
  double lastReport = 0;  // 1970: the first statement always reports
  while (rows->next()) {
    if (std::optional<std::string> statements = rows->stringForColumn(patchColumn)) {
      if (std::optional<std::string> failure = runPatchStatements(target, *statements)) {
        // The row's own number names it; a row without one, its place.
        progress.refused = rows->stringForColumn(numberColumn)
                               .value_or("at place " + std::to_string(progress.done + 1));
        progress.reason = std::move(*failure);
        return false;
      }
    }
    ++progress.done;
    const double now = platform::now();
    if (now - lastReport > kProgressInterval) {
      if (delegate_) delegate_->patchProgress(progress.done, progress.total);
      lastReport = now;
    }
  }
  return !rows->failed();
}

PatchApplier::Outcome PatchApplier::install(platform::DatabaseQueue& copy,
                                            const std::string& working) const {
  const std::string documents = platform::documentsPath();
  if (documents.empty()) {
    copy.close();
    return fail(working, "Couldn't find Documents to move new db into", false);
  }
  // The patched copy must be a sound guide before it may replace the one in use. The check
  // runs on the connection that wrote it, already keyed, once the transaction has committed.
  const std::optional<platform::NSDate> newDate = checkPatchedCopy(copy);
  copy.close();
  if (!newDate) return fail(working, "Couldn't read version from new db", true);
  const std::string target =
      documents + "/zarbuto-" + dateFormatterA().stringFromDate(*newDate) + ".db";
  if (!platform::NSFileManager::defaultManager().moveItem(working, target)) {
    return fail(working, "Couldn't move new db to Documents", false);
  }
  excludeFromBackup(target);
  return {Outcome::Kind::installed, target, *newDate};
}
