/*
 * Keeps per-statement lists that `note` fills from the authorizer's actions and `startStatement`
 * clears, and turns the names among them into one parameterized query on main.sqlite_master whose
 * answer gives the statement's change in schema size. The caller's order is `startStatement`, then
 * the preparation that drives `note`, then `beforeRun`, the statement's run, and `afterRun`.
 * `growth_` accumulates over every statement while the lists hold one statement only.
 */
#include "database/PatchSchemaWatch.h"

#include <sqlite3.h>

#include <algorithm>

#include "platform/foundation/AsciiCase.h"
#include "platform/services/Database.h"

namespace {

// A null schema name counts as main, so an action reported without one is watched as if on main.
bool isMain(const char* database) {
  return database == nullptr || platform::equalsIgnoringCase(database, "main");
}

}  // namespace

void PatchSchemaWatch::startStatement() {
  named_.clear();
  views_.clear();
  storedTables_.clear();
  droppedTables_.clear();
  sizeBefore_ = 0;
}

void PatchSchemaWatch::note(int action, const char* arg1, const char* arg2, const char* database) {
  // Adds each object once, compared without case; a later mention with indexes upgrades an earlier
  // one without.
  auto name = [&](const char* object, bool withIndexes) {
    const auto same = [&](const auto& n) { return platform::equalsIgnoringCase(n.first, object); };
    auto found = std::find_if(named_.begin(), named_.end(), same);
    if (found == named_.end()) {
      named_.emplace_back(object, withIndexes);
    } else {
      found->second = found->second || withIndexes;
    }
  };
  switch (action) {
    case SQLITE_CREATE_TABLE:
      if (arg1 == nullptr) return;
      // Tables made in any schema are kept for the caller's definition check, but only main ones
      // enter the size count.
      storedTables_.emplace_back(database != nullptr ? database : "main", arg1);
      if (isMain(database)) name(arg1, true);
      return;
    case SQLITE_CREATE_TEMP_TABLE:
      if (arg1 != nullptr) storedTables_.emplace_back("temp", arg1);
      return;
    case SQLITE_ALTER_TABLE:  // the schema is the first argument, the table the second
      if (arg1 == nullptr || arg2 == nullptr) return;
      storedTables_.emplace_back(arg1, arg2);
      if (isMain(arg1)) name(arg2, false);
      return;
    case SQLITE_CREATE_VIEW:
      if (arg1 == nullptr) return;
      views_.emplace_back(database != nullptr ? database : "main", arg1);
      if (isMain(database)) name(arg1, false);
      return;
    case SQLITE_CREATE_TEMP_VIEW:
      if (arg1 != nullptr) views_.emplace_back("temp", arg1);
      return;
    case SQLITE_CREATE_INDEX:
    case SQLITE_DROP_INDEX:
    // A dropped index or view is named alone; after the drop it matches no row, so its size counts
    // as a negative growth.
    case SQLITE_DROP_VIEW:
      if (arg1 != nullptr && isMain(database)) name(arg1, false);
      return;
    case SQLITE_DROP_TABLE:
      if (arg1 == nullptr || !isMain(database)) return;
      // Named with its indexes because the engine drops those with the table, and recorded so a
      // missing table can be traced to this statement.
      name(arg1, true);
      droppedTables_.emplace_back(arg1);
      return;
    default:
      return;
  }
}

std::optional<int64_t> PatchSchemaWatch::sizeOfNamed(platform::Database& db) {
  // Nothing named gives 0 without a query, so the before and after sizes cancel.
  if (named_.empty()) return 0;
  // Two names, "a" with indexes and "b" without, give `name = ?1 COLLATE NOCASE OR tbl_name = ?1
  // COLLATE NOCASE OR name = ?2 COLLATE NOCASE`; rows with 100 and 60 bytes of text give 160 + 2 ×
  // 512 = 1184.
  std::string sql = "SELECT total(length(CAST(sql AS BLOB))) + count(*) * " +
                    std::to_string(kEntryBytes) + " FROM main.sqlite_master WHERE ";
  std::vector<platform::SqlValue> names;
  for (const auto& [object, withIndexes] : named_) {
    if (!names.empty()) sql += " OR ";
    names.emplace_back(object);
    const std::string n = "?" + std::to_string(names.size());
    sql += withIndexes ? "name = " + n + " COLLATE NOCASE OR tbl_name = " + n + " COLLATE NOCASE"
                       : "name = " + n + " COLLATE NOCASE";
  }
  auto rows = db.executeQuery(sql, std::move(names));
  // No row or a failed query is nullopt; both callers then answer with the connection's last error
  // message.
  if (!rows || !rows->next()) return std::nullopt;
  return rows->longLongIntForColumn(0);
}

std::optional<std::string> PatchSchemaWatch::beforeRun(platform::Database& db) {
  const std::optional<int64_t> size = sizeOfNamed(db);
  if (!size) return db.lastErrorMessage();
  sizeBefore_ = *size;
  return std::nullopt;
}

std::optional<std::string> PatchSchemaWatch::afterRun(platform::Database& db) {
  const std::optional<int64_t> size = sizeOfNamed(db);
  if (!size) return db.lastErrorMessage();
  // A statement adding a table whose text is 300 bytes adds 812; a shrink earlier in the patch
  // leaves room for later growth.
  growth_ += *size - sizeBefore_;
  if (growth_ > mostGrowth_) return std::string("it makes the schema larger than a patch may");
  // A view's query is resolved, under the authorizer, where the view is read.
  for (const auto& [schema, view] : views_) {
    // The statement is refused with the engine's message when this read cannot be prepared; no row
    // is read.
    auto read = db.executeQuery("SELECT * FROM " + platform::quotedIdentifier(schema) + "." +
                                platform::quotedIdentifier(view));
    if (!read) return db.lastErrorMessage();
  }
  return std::nullopt;
}
