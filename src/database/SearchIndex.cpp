#include "database/SearchIndex.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>

#include "database/AppEnding.h"
#include "database/DateFormatters.h"
#include "database/RestaurantsInternal.h"
#include "database/SearchText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSFileManager.h"

using namespace restaurants_detail;

namespace {

// Pages freed by merging the index's segments are given back at the end (incremental_vacuum);
// set before the first table is made.
constexpr const char* kNewFileSettings = "PRAGMA auto_vacuum = INCREMENTAL";
// The file is a cache: commits do not wait for the disk. Its rollback journal lets a build cut
// short (the process killed, a statement stopped) leave the rows it committed whole.
constexpr const char* kBuildSettings = "PRAGMA synchronous = OFF";

constexpr const char* kCreateIndexTables =
    "DROP TABLE IF EXISTS extras; DROP TABLE IF EXISTS fts; "
    "CREATE TABLE extras(key TEXT, val TEXT); "
    "CREATE VIRTUAL TABLE IF NOT EXISTS fts USING fts4(terms, tokenize=unicode61, "
    "prefix=\"1,2,3\", content=\"\")";

// The rows of a build under way (in "extras", beside the index's rows; gone once it is whole).
constexpr const char* kGuideKey = "build_guide";
constexpr const char* kVersionKey = "build_version";
constexpr const char* kPlacesKey = "build_places";
constexpr const char* kTextKey = "build_text";
constexpr const char* kRowsKey = "build_rows";
constexpr const char* kDoneKey = "build_done";

// What the whole build has to index and how far it got: what its budget is reckoned from.
struct Progress {
  int64_t places = 0;     // the guide's places
  int64_t textBytes = 0;  // bytes of their names and addresses
  int64_t rows = 0;       // places indexed, in the order the guide reads them
  int64_t done = 0;       // bytes of their names and addresses
};

// A commit comes once this much of the text has been indexed since the last one: a sixteenth of
// the whole, at least 4 KiB.
int64_t commitEvery(const Progress& progress) {
  return std::max<int64_t>(4 * 1024, progress.textBytes / 16);
}

// What the index may take while it is built (and then no more than sizeBound): the target times
// the text, and room for its own tables (about 50 KiB empty) and for what is reckoned of the
// first rows.
int64_t budgetOf(const Progress& progress) {
  return SearchIndex::kTargetTimesText * progress.textBytes + SearchIndex::kFixedBytes / 2;
}

// The most a place's index text is reckoned to cost the index: its words' bytes and a term's
// cost for each (their entries in the prefix indexes, the place's own row).
int64_t reckoned(std::string_view indexText) {
  const search_text::Tokens tokens = search_text::countTokens(indexText);
  return static_cast<int64_t>(tokens.bytes) +
         SearchIndex::kTermCost * static_cast<int64_t>(tokens.count);
}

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

// The first value of a statement, as an integer.
std::optional<int64_t> number(platform::Database& db, const char* sql) {
  auto rows = db.executeQuery(sql);
  if (!rows || !rows->next()) return std::nullopt;
  return rows->longLongIntForColumn(0);
}

// The bytes of the index's pages in use (freed pages are given back at the end).
int64_t liveBytes(platform::Database& db) {
  const int64_t pages = number(db, "PRAGMA main.page_count").value_or(0);
  const int64_t free = number(db, "PRAGMA main.freelist_count").value_or(0);
  return (pages - free) * number(db, "PRAGMA main.page_size").value_or(0);
}

// The guide file as its build names it: path and identity ("" when it has none).
std::string guideOf(platform::DatabaseQueue& guide) {
  const std::optional<platform::FileIdentity> identity =
      platform::NSFileManager::defaultManager().fileIdentity(guide.path());
  return identity ? guide.path() + "|" + identity->toString() : "";
}

// How far a build for `guide` and `version` got in the file of `index`, when it is one.
std::optional<Progress> progressOf(platform::Database& db, const std::string& guide,
                                   const std::string& version) {
  if (guide.empty() || !db.tableExists("extras") || !db.tableExists("fts")) return std::nullopt;
  auto rows = db.executeQuery("SELECT key, val FROM extras");
  if (!rows) return std::nullopt;
  std::map<std::string, std::string> values;
  while (rows->next()) {
    values[rows->stringForColumn(0).value_or("")] = rows->stringForColumn(1).value_or("");
  }
  if (rows->failed() || values.contains("version_date")) return std::nullopt;
  if (values[kGuideKey] != guide || values[kVersionKey] != version) return std::nullopt;
  Progress progress;
  try {
    progress.places = std::stoll(values.at(kPlacesKey));
    progress.textBytes = std::stoll(values.at(kTextKey));
    progress.rows = std::stoll(values.at(kRowsKey));
    progress.done = std::stoll(values.at(kDoneKey));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (progress.rows < 0 || progress.done < 0 || progress.places < 0) return std::nullopt;
  return progress;
}

// Writes how far the build got (inside its transaction).
bool recordProgress(platform::Database& db, const Progress& progress) {
  return db.executeUpdate("UPDATE extras SET val = ? WHERE key = ?",
                          {std::to_string(progress.rows), std::string(kRowsKey)}) &&
         db.executeUpdate("UPDATE extras SET val = ? WHERE key = ?",
                          {std::to_string(progress.done), std::string(kDoneKey)});
}

// What the places of the guide hold for the index: how many, and their names' and addresses'
// bytes.
std::optional<Progress> measureGuide(platform::Database& guide) {
  auto rows = guide.executeQuery(
      "SELECT count(*), total(ifnull(length(CAST(name AS BLOB)), 0) + "
      "ifnull(length(CAST(address AS BLOB)), 0)) FROM restaurants");
  if (!rows || !rows->next()) return std::nullopt;
  Progress progress;
  progress.places = rows->longLongIntForColumn(0);
  progress.textBytes = static_cast<int64_t>(rows->doubleForColumn(1));
  return progress;
}

// Makes the tables of a new index with the rows of a build under way (inside its transaction).
bool startIndex(platform::Database& db, const std::string& guide, const std::string& version,
                const Progress& progress) {
  if (!db.executeStatements(kCreateIndexTables)) return false;
  const std::pair<const char*, std::string> rows[] = {
      {kGuideKey, guide},
      {kVersionKey, version},
      {kPlacesKey, std::to_string(progress.places)},
      {kTextKey, std::to_string(progress.textBytes)},
      {kRowsKey, "0"},
      {kDoneKey, "0"}};
  for (const auto& [key, value] : rows) {
    if (!db.executeUpdate("INSERT INTO extras VALUES(?, ?)", {std::string(key), value}))
      return false;
  }
  return true;
}

// The rows of one build: what the places cost so far and what the rest must be left.
class Budget final {
 public:
  Budget(const Progress& progress, int64_t live) : progress_(progress), live_(live) {}

  // Whether the place's text with its name's suffixes, reckoned at `cost`, leaves the budget
  // room for the rest of the places by their words alone.
  bool affords(int64_t cost, int64_t placeText) const {
    const int64_t rest = std::max<int64_t>(0, progress_.textBytes - progress_.done - placeText);
    return live_ + written_ + cost + SearchIndex::kWordsTimesText * rest <= budgetOf(progress_);
  }
  void spend(int64_t cost, int64_t placeText) {
    written_ += cost;
    progress_.done += placeText;
    sinceCommit_ += placeText;
    ++progress_.rows;
  }
  bool commitDue() const { return sinceCommit_ >= commitEvery(progress_); }
  // What the index takes after a commit, measured: the reckoning starts again from it.
  void committed(int64_t live) {
    live_ = live;
    written_ = 0;
    sinceCommit_ = 0;
  }
  const Progress& progress() const { return progress_; }

 private:
  Progress progress_;
  int64_t live_;             // measured at the last commit
  int64_t written_ = 0;      // reckoned since
  int64_t sinceCommit_ = 0;  // text indexed since
};

}  // namespace

int64_t SearchIndex::sizeBound(int64_t textBytes, int64_t places) {
  return kTimesText * textBytes + kBytesPerPlace * places + kFixedBytes;
}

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

void SearchIndex::handOver(const std::string& from, const std::string& to) {
  platform::NSFileManager& files = platform::NSFileManager::defaultManager();
  const std::string part = from + kIndexBuildSuffix;
  if (!files.fileExists(part)) return;
  removeLeftovers(to);
  // A journal left by a build killed in a commit goes with its file, which it restores.
  const std::string journal = part + "-journal";
  if (files.fileExists(journal) && !files.moveItem(journal, to + kIndexBuildSuffix + "-journal")) {
    removeLeftovers(from);
    return;
  }
  if (!files.moveItem(part, to + kIndexBuildSuffix)) {
    removeLeftovers(from);
    removeLeftovers(to);
  }
}

bool SearchIndex::build(platform::DatabaseQueue& guide, const std::string& target,
                        const std::string& versionText) {
  if (AppEnding::hasBegun()) return false;
  platform::NSFileManager& files = platform::NSFileManager::defaultManager();
  const std::string part = target + kIndexBuildSuffix;
  const std::string guideName = guideOf(guide);
  std::optional<Progress> started;
  // What a build stopped by the app's end left for this guide and version is gone on with.
  if (files.fileExists(part)) {
    if (auto left = platform::DatabaseQueue::open(part, platform::kOpenReadWrite)) {
      left->inDatabase([&](platform::Database& db) {
        db.setBusyTimeout(100);
        started = progressOf(db, guideName, versionText);
      });
      left->close();
    }
  }
  if (!started) removeLeftovers(target);
  auto index =
      platform::DatabaseQueue::open(part, platform::kOpenReadWrite | platform::kOpenCreate);
  if (!index) {
    platform::debugLog("Error creating tables in fts db: cannot open " + part);
    return false;
  }
  bool stopped = false;
  bool built = false;
  // What failed because the app is ending is no error: the build stops, and the next launch
  // goes on with it.
  auto fail = [&](const char* message, const std::string& error) {
    stopped = AppEnding::hasBegun();
    if (!stopped) platform::debugLog(message + error);
  };
  guide.inDatabase([&](platform::Database& source) {
    index->inDatabase([&](platform::Database& db) {
      // The app ending stops the build within a row, or within a statement of the engine.
      sqlite3_progress_handler(db.handle(), kStepsPerCheck, stopWhenTheAppEnds, nullptr);
      if (!started) {
        std::optional<Progress> measured = measureGuide(source);
        if (!measured) return fail("ERROR inserting into fts db: ", source.lastErrorMessage());
        if (!db.executeStatements(kNewFileSettings) || !db.executeStatements(kBuildSettings) ||
            !db.beginTransaction() || !startIndex(db, guideName, versionText, *measured) ||
            !db.commit()) {
          if (db.isInTransaction()) db.rollback();
          return fail("Error creating tables in fts db: ", db.lastErrorMessage());
        }
        started = measured;
      } else if (!db.executeStatements(kBuildSettings)) {
        return fail("Error creating tables in fts db: ", db.lastErrorMessage());
      }
      Budget budget(*started, liveBytes(db));
      auto rows = source.executeQuery("SELECT id,name,address FROM restaurants LIMIT -1 OFFSET ?",
                                      {started->rows});
      if (!rows) return fail("ERROR inserting into fts db: ", source.lastErrorMessage());
      Statement insert(db.handle(), "INSERT INTO fts(docid, terms) VALUES(?, ?)");
      if (!insert.valid()) return fail("ERROR inserting into fts db: ", insert.error());
      // Rows are committed in batches, each with how far the build got; the version row comes
      // last, in the transaction of the last rows.
      auto commitPart = [&] {
        if (!recordProgress(db, budget.progress()) || !db.commit()) return false;
        budget.committed(liveBytes(db));
        return db.beginTransaction();
      };
      if (!db.beginTransaction())
        return fail("ERROR inserting into fts db: ", db.lastErrorMessage());
      std::string text;
      while (rows->next()) {
        if (AppEnding::hasBegun()) {
          // The rows committed stay for the next launch; this one goes.
          stopped = true;
          return;
        }
        const std::string name = rows->stringForColumn(1).value_or("");
        const std::string address = rows->stringForColumn(2).value_or("");
        const int64_t placeText = static_cast<int64_t>(name.size() + address.size());
        text = search_text::indexText(name, address);
        int64_t cost = reckoned(text);
        if (!budget.affords(cost, placeText)) {
          text = search_text::indexText(name, address, false);
          cost = reckoned(text);
        }
        if (!insert.insert(rows->longLongIntForColumn(0), text))
          return fail("ERROR inserting into fts db: ", insert.error());
        budget.spend(cost, placeText);
        if (budget.commitDue() && !commitPart())
          return fail("ERROR inserting into fts db: ", db.lastErrorMessage());
      }
      if (rows->failed()) return fail("ERROR inserting into fts db: ", source.lastErrorMessage());
      rows->close();
      // The last rows' terms are written (a savepoint makes the index write what it holds),
      // the pages its merges freed given back, then the version row.
      if (!db.executeStatements("SAVEPOINT flush; RELEASE flush") ||
          !db.executeStatements("PRAGMA incremental_vacuum") ||
          !db.executeUpdate("DELETE FROM extras WHERE key LIKE 'build!_%' ESCAPE '!'") ||
          !db.executeUpdate("INSERT INTO extras VALUES(?, ?)",
                            {std::string("version_date"), versionText}) ||
          !db.commit()) {
        return fail("Error creating tables in fts db: ", db.lastErrorMessage());
      }
      built = true;
    });
  });
  // A failed statement leaves its transaction open (or the engine rolled it back already).
  if (!built) {
    index->inDatabase([](platform::Database& db) {
      if (db.isInTransaction()) db.rollback();
    });
  }
  index->close();
  if (built) {
    if (files.fileExists(target)) files.removeItem(target);
    built = files.moveItem(part, target);
  }
  if (!built && !stopped) removeLeftovers(target);
  return built;
}
