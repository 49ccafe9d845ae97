#include "database/SearchIndex.h"

#include <sqlite3.h>

#include "database/AppEnding.h"
#include "database/DateFormatters.h"
#include "database/RestaurantsInternal.h"
#include "database/SearchText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSFileManager.h"

using namespace restaurants_detail;

namespace {

// The file is new and is thrown away when the build fails: no journal, no waiting for the disk.
constexpr const char* kBuildSettings = "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF";

constexpr const char* kCreateIndexTables =
    "DROP TABLE IF EXISTS extras; DROP TABLE IF EXISTS fts; "
    "CREATE TABLE extras(key TEXT, val TEXT); "
    "CREATE VIRTUAL TABLE IF NOT EXISTS fts USING fts4(terms, tokenize=unicode61, "
    "prefix=\"1,2,3\", content=\"\")";

// Steps of the engine between two looks at whether the app is ending, within one statement (an
// insert that flushes or merges the index's segments, the commit).
constexpr int kStepsPerCheck = 1000;

int stopWhenTheAppEnds(void*) {
  return AppEnding::hasBegun() ? 1 : 0;
}

// One prepared statement reused for every row (the wrapper prepares per call).
class Statement final {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (db_ != nullptr) sqlite3_prepare_v2(db_, sql, -1, &statement_, nullptr);
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool valid() const { return statement_ != nullptr; }
  bool insert(int64_t docid, const std::string& text) {
    sqlite3_reset(statement_);
    sqlite3_bind_int64(statement_, 1, docid);
    sqlite3_bind_text(statement_, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    return sqlite3_step(statement_) == SQLITE_DONE;
  }
  std::string error() const { return db_ != nullptr ? sqlite3_errmsg(db_) : "no connection"; }

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace

std::optional<std::string> SearchIndex::storedVersion(platform::DatabaseQueue& index) {
  std::optional<std::string> stored;
  index.inDatabase([&](platform::Database& db) {
    db.setBusyTimeout(100);
    if (!db.tableExists("extras")) return;
    auto rows = db.executeQuery("SELECT val FROM extras WHERE key = ? LIMIT 1",
                                {std::string("version_date")});
    if (!rows) return;
    while (rows->next()) {
      std::optional<std::string> text = rows->stringForColumn("val");
      std::optional<platform::NSDate> date =
          text ? dateFormatterA().dateFromString(*text) : std::nullopt;
      stored = date ? std::optional(dateFormatterA().stringFromDate(*date)) : std::nullopt;
    }
  });
  return stored;
}

void SearchIndex::removeLeftovers(const std::string& target) {
  platform::NSFileManager& files = platform::NSFileManager::defaultManager();
  for (const char* suffix : {"", "-journal"}) {
    const std::string path = target + kIndexBuildSuffix + suffix;
    if (files.fileExists(path)) files.removeItem(path);
  }
}

bool SearchIndex::build(platform::DatabaseQueue& guide, const std::string& target,
                        const std::string& versionText) {
  if (AppEnding::hasBegun()) return false;
  platform::NSFileManager& files = platform::NSFileManager::defaultManager();
  removeLeftovers(target);
  const std::string part = target + kIndexBuildSuffix;
  auto index =
      platform::DatabaseQueue::open(part, platform::kOpenReadWrite | platform::kOpenCreate);
  if (!index) {
    platform::debugLog("Error creating tables in fts db: cannot open " + part);
    return false;
  }
  bool created = false;
  bool stopped = false;
  index->inDatabase([&](platform::Database& db) {
    // The app ending stops the build within a row, or within a statement of the engine.
    sqlite3_progress_handler(db.handle(), kStepsPerCheck, stopWhenTheAppEnds, nullptr);
    created = db.executeStatements(kBuildSettings) && db.executeStatements(kCreateIndexTables);
    stopped = AppEnding::hasBegun();
    if (!created && !stopped)
      platform::debugLog("Error creating tables in fts db: " + db.lastErrorMessage());
  });
  // Rows and, last, the version row go in one transaction.
  bool built = false;
  if (created && !stopped) {
    guide.inDatabase([&](platform::Database& source) {
      const bool committed = index->inTransaction([&](platform::Database& db, bool& rollback) {
        rollback = true;
        // What failed because the app is ending is no error: the build stops, and the next
        // launch builds the index.
        auto failed = [&](const char* message, const std::string& error) {
          stopped = AppEnding::hasBegun();
          if (!stopped) platform::debugLog(message + error);
        };
        auto rows = source.executeQuery("SELECT id,name,address FROM restaurants");
        if (!rows) {
          failed("ERROR inserting into fts db: ", source.lastErrorMessage());
          return;
        }
        Statement insert(db.handle(), "INSERT INTO fts(docid, terms) VALUES(?, ?)");
        if (!insert.valid()) {
          failed("ERROR inserting into fts db: ", insert.error());
          return;
        }
        std::string text;
        while (rows->next()) {
          if (AppEnding::hasBegun()) {
            stopped = true;
            return;
          }
          text = search_text::indexText(rows->stringForColumn(1).value_or(""),
                                        rows->stringForColumn(2).value_or(""));
          if (!insert.insert(rows->longLongIntForColumn(0), text)) {
            failed("ERROR inserting into fts db: ", insert.error());
            return;
          }
        }
        if (rows->failed()) {
          failed("ERROR inserting into fts db: ", source.lastErrorMessage());
          return;
        }
        if (!db.executeUpdate("INSERT INTO extras VALUES(?, ?)",
                              {std::string("version_date"), versionText})) {
          failed("Error creating tables in fts db: ", db.lastErrorMessage());
          return;
        }
        rollback = false;
        built = true;
      });
      built = built && committed;
    });
  }
  index->close();
  if (built) {
    if (files.fileExists(target)) files.removeItem(target);
    built = files.moveItem(part, target);
  }
  if (!built) removeLeftovers(target);
  return built;
}
