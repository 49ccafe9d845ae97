// SearchIndex::build: the index's rows, within its budget, in two passes (SearchIndex.h).
#include <sqlite3.h>

#include <algorithm>
#include <initializer_list>
#include <map>

#include "database/AppEnding.h"
#include "database/RestaurantsInternal.h"
#include "database/SearchIndex.h"
#include "database/SearchIndexShape.h"
#include "database/SearchText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSFileManager.h"

using namespace restaurants_detail;

namespace {

// Pages freed by merging the index's segments are given back at the end (incremental_vacuum);
// set before the first table is made.
constexpr const char* kNewFileSettings = "PRAGMA auto_vacuum = INCREMENTAL";
// The file is a cache: commits do not wait for the disk. Its rollback journal lets a build cut
// short (the process killed, a statement stopped) leave the rows it committed whole. A run of the
// build is one transaction, committed when it ends or the app's end stops it: the engine keeps
// up to 8 MiB of its pages (as the guide's connection does; the default is 2 MiB), so that the
// segments the search table merges are mostly merged before they reach the file.
constexpr const char* kBuildSettings = "PRAGMA synchronous = OFF; PRAGMA cache_size = -8192";

// The rows of a build under way (in "extras", beside the index's rows; gone once it is whole).
constexpr const char* kGuideKey = "build_guide";
constexpr const char* kVersionKey = "build_version";
constexpr const char* kPhaseKey = "build_phase";
constexpr const char* kAfterKey = "build_after";
constexpr const char* kDoneKey = "build_done";
constexpr const char* kDeferredKey = "build_deferred";
constexpr const char* kCutKey = "build_cut";

// The deferred places of the second pass are read this many at a time.
constexpr int kDeferredPerRead = 4096;

// How far a build got; what its budget is reckoned from.
struct Progress {
  // 1: the places in the guide's order; 2: the places set aside, in the same order.
  int phase = 1;
  // The last place decided: its rowid in the guide (both passes); nothing before the first.
  std::optional<int64_t> after;
  int64_t done = 0;          // bytes of names and addresses indexed by the first pass
  int64_t deferredText = 0;  // of the places set aside
  // The second pass: the last place, in the order of cost (then rowid), that keeps its name's
  // suffixes; nothing when none does.
  std::optional<std::pair<int64_t, int64_t>> cut;
};

// A budget's figures, in bytes: the target, times the text indexed, and room for the tables
// (about 50 KiB empty) and for what is reckoned of the first rows.
int64_t allowedFor(int64_t text) {
  return SearchIndex::kTargetTimesText * text + SearchIndex::kFixedBytes / 2;
}

// What a text is reckoned to cost the index at most: its words' bytes and a term's cost for
// each (their entries in the prefix indexes, the place's own row).
int64_t reckoned(std::string_view text) {
  const search_text::Tokens tokens = search_text::countTokens(text);
  return static_cast<int64_t>(tokens.bytes) +
         SearchIndex::kTermCost * static_cast<int64_t>(tokens.count);
}

// Steps of the engine between two looks at whether the app is ending, within one statement (an
// insert that flushes or merges the index's segments, the commit).
constexpr int kStepsPerCheck = 1000;

// The search table writes the terms it holds as a new segment of the lowest level once they take
// a mebibyte (or at a savepoint or a commit), and merges a level's segments into one of the next
// level when a new one would make them more than this many.
constexpr int64_t kSegmentsPerLevel = 16;
// What the search table writes to merge the segments of the first level, at most: pages.
constexpr int kMergedPages = 4096;

// Once the app is ending, a statement under way goes on for this many more checks, so that a
// write of the terms the search table holds (a mebibyte at most: a few thousand steps) ends and
// what the run did can be kept; a longer one (a merge of segments) is stopped.
constexpr int kChecksAfterTheEnd = 16;

int stopWhenTheAppEnds(void* checksLeft) {
  if (!AppEnding::hasBegun()) return 0;
  int& left = *static_cast<int*>(checksLeft);
  return left-- > 0 ? 0 : 1;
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
  bool insert(std::initializer_list<int64_t> values) {
    sqlite3_reset(statement_);
    int index = 0;
    for (int64_t value : values) sqlite3_bind_int64(statement_, ++index, value);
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

std::string optionalText(const std::optional<int64_t>& value) {
  return value ? std::to_string(*value) : "";
}

std::optional<int64_t> optionalNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  size_t end = 0;
  const int64_t value = std::stoll(text, &end);
  if (end != text.size()) throw std::invalid_argument(text);
  return value;
}

// How far a build for `guide` and `version` got in the file of `db`, when it is one of the
// shape a build makes.
std::optional<Progress> progressOf(platform::Database& db, const std::string& guide,
                                   const std::string& version) {
  if (guide.empty() || search_index_shape::firstFault(db, true)) return std::nullopt;
  auto rows = db.executeQuery("SELECT key, val FROM extras LIMIT 16");
  if (!rows) return std::nullopt;
  std::map<std::string, std::string> values;
  while (rows->next()) {
    values[rows->stringForColumn(0).value_or("")] = rows->stringForColumn(1).value_or("");
  }
  if (rows->failed() || values.contains("version_date")) return std::nullopt;
  if (values[kGuideKey] != guide || values[kVersionKey] != version) return std::nullopt;
  Progress progress;
  try {
    progress.phase = static_cast<int>(std::stoll(values.at(kPhaseKey)));
    progress.after = optionalNumber(values.at(kAfterKey));
    progress.done = std::stoll(values.at(kDoneKey));
    progress.deferredText = std::stoll(values.at(kDeferredKey));
    const std::string& cut = values.at(kCutKey);
    if (const size_t comma = cut.find(','); comma != std::string::npos) {
      progress.cut = std::pair(std::stoll(cut.substr(0, comma)), std::stoll(cut.substr(comma + 1)));
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if ((progress.phase != 1 && progress.phase != 2) || progress.done < 0 ||
      progress.deferredText < 0)
    return std::nullopt;
  return progress;
}

// The rows of a build under way, as they stand (inside its transaction).
bool recordProgress(platform::Database& db, const Progress& progress) {
  const std::string cut = progress.cut ? std::to_string(progress.cut->first) + "," +
                                             std::to_string(progress.cut->second)
                                       : "";
  const std::pair<const char*, std::string> rows[] = {
      {kPhaseKey, std::to_string(progress.phase)},
      {kAfterKey, optionalText(progress.after)},
      {kDoneKey, std::to_string(progress.done)},
      {kDeferredKey, std::to_string(progress.deferredText)},
      {kCutKey, cut}};
  for (const auto& [key, value] : rows) {
    if (!db.executeUpdate("UPDATE extras SET val = ? WHERE key = ?", {value, std::string(key)}))
      return false;
  }
  return true;
}

// Makes the tables of a new index with the rows of a build under way (inside its transaction).
bool startIndex(platform::Database& db, const std::string& guide, const std::string& version) {
  if (!db.executeStatements(search_index_shape::kCreateTables) ||
      !db.executeStatements(search_index_shape::kCreateBuildTable))
    return false;
  for (const char* key :
       {kGuideKey, kVersionKey, kPhaseKey, kAfterKey, kDoneKey, kDeferredKey, kCutKey}) {
    const std::string value = key == kGuideKey ? guide : key == kVersionKey ? version : "";
    if (!db.executeUpdate("INSERT INTO extras VALUES(?, ?)", {std::string(key), value}))
      return false;
  }
  return recordProgress(db, Progress{});
}

// The most the search table holds in memory before it writes its terms into its pages: FTS4
// writes them out once they take a mebibyte (the pending data's own reckoning, which its
// segments in the file never pass), checked before each row it takes.
constexpr int64_t kMostUnwritten = 1024 * 1024;

// What the index takes as it is built. At most: the bytes of its pages in use when they were
// last counted, what the search table may have held unwritten then, and what was reckoned since.
// What it holds unwritten is at most what was reckoned since it last wrote everything (at a
// savepoint or a commit), and never more than kMostUnwritten and the last row's terms.
class Spending final {
 public:
  explicit Spending(int64_t pages) : pages_(pages) {}

  // Whether a text reckoned at `cost` keeps the index within `allowed`.
  bool fits(int64_t cost, int64_t allowed) const {
    return pages_ + unwritten_ + sinceCount_ + cost <= allowed;
  }
  // A place indexed: its text reckoned at `cost`, its name and address `text` bytes.
  void spend(int64_t cost, int64_t text) {
    sinceCount_ += cost;
    sinceWritten_ += cost;
    lastCost_ = cost;
    lastText_ = text;
    textSinceWritten_ += text;
  }
  // The pages in use counted again (the search table may still hold terms unwritten).
  void counted(int64_t pages) {
    pages_ = pages;
    unwritten_ = std::min(sinceWritten_, kMostUnwritten + lastCost_);
    sinceCount_ = 0;
  }
  bool countedSince() const { return sinceCount_ > 0; }
  // The pages in use counted once the search table wrote everything it held.
  void written(int64_t pages) {
    pages_ = pages;
    unwritten_ = 0;
    sinceCount_ = 0;
    sinceWritten_ = 0;
    textSinceWritten_ = 0;
  }
  // The pages in use counted once the search table wrote everything it held but the last place
  // (it writes what it holds before it takes a place, when that passes its own limit).
  void writtenBeforeLast(int64_t pages) {
    written(pages);
    unwritten_ = lastCost_;
    sinceWritten_ = lastCost_;
    textSinceWritten_ = lastText_;
  }
  // Whether making the search table write what it holds would tell more than the reckoning:
  // enough was indexed since it last did.
  bool worthWriting(int64_t textIndexed) const {
    return textSinceWritten_ >= std::max<int64_t>(4 * 1024, textIndexed / 8);
  }
  int64_t pages() const { return pages_; }

 private:
  int64_t pages_;             // bytes of the pages in use when last counted
  int64_t unwritten_ = 0;     // what the search table may have held unwritten then
  int64_t sinceCount_ = 0;    // reckoned since they were counted
  int64_t sinceWritten_ = 0;  // reckoned since the search table last wrote all it held
  int64_t lastCost_ = 0;      // the last place's
  int64_t lastText_ = 0;      // the last place's name and address
  int64_t textSinceWritten_ = 0;
};

// One build: its connections, its progress and what failed.
class Build final {
 public:
  // `fresh`: the index's tables were made for this run (nothing of another run is in it).
  Build(platform::Database& source, platform::Database& db, Progress progress, bool fresh)
      : source_(source), db_(db), progress_(progress), spending_(liveBytes(db)), fresh_(fresh) {}

  // Both passes and the version row. False on a failure (error() says which) or a stop.
  bool run(const std::string& versionText);
  const char* message() const { return message_; }
  const std::string& error() const { return error_; }

 private:
  bool fail(const char* message, const std::string& error) {
    message_ = message;
    error_ = error;
    return false;
  }
  bool inserting(const std::string& error) { return fail("ERROR inserting into fts db: ", error); }
  // Commits the rows so far with how far the build got (the search table writes what it
  // holds), counts the pages in use, and goes on.
  bool commitPart() {
    if (!recordProgress(db_, progress_) || !db_.commit()) return false;
    spending_.written(liveBytes(db_));
    return db_.beginTransaction();
  }
  // The app is ending, between two places: the run's rows are committed with how far it got,
  // for the next build to go on from, unless writing them would merge a level's segments (up to
  // the whole index written again): then they are given up, and the next build goes on from the
  // last commit. What the commit writes is bounded: the terms the search table holds (a mebibyte
  // at most) and the pages the engine keeps. False: the build stops either way.
  bool stop() {
    sqlite3_progress_handler(db_.handle(), 0, nullptr, nullptr);
    // The search table's index i (its terms, then their beginnings) keeps its level l as
    // i * 1024 + l.
    const std::optional<int64_t> fullest =
        number(db_,
               "SELECT ifnull(max(n), 0) FROM (SELECT count(*) AS n FROM fts_segdir WHERE "
               "level % 1024 = 0 GROUP BY level)");
    if (fullest && *fullest < kSegmentsPerLevel && recordProgress(db_, progress_)) db_.commit();
    return false;
  }
  // Indexes a place: its identifier `id`, its index text reckoned at `cost`, `placeText` bytes
  // of name and address. The search table writes the terms it holds before it takes a place,
  // once they pass its own limit; the pages in use are then counted, and the budget reckoned
  // from them and that place alone. The first time, in a new index, the segments written before
  // (by the first measures, while the index was small) are merged into one, so that the index
  // holds no more segments than one built without measures and merges them no more often.
  bool index(Statement& insert, int64_t id, const std::string& text, int64_t cost,
             int64_t placeText) {
    const int64_t before = sqlite3_total_changes(db_.handle());
    if (!insert.insert(id, text)) return false;
    const int64_t changes = sqlite3_total_changes(db_.handle()) - before;
    spending_.spend(cost, placeText);
    // A place alone changes a few rows of the search table's own (its size, the totals).
    if (!rowChanges_ || changes < *rowChanges_) rowChanges_ = changes;
    if (changes == *rowChanges_) return true;
    if (fresh_ && !mergedFirst_) {
      mergedFirst_ = true;
      if (!mergeFirstLevel()) return false;
    }
    spending_.writtenBeforeLast(liveBytes(db_));
    return true;
  }
  bool mergeFirstLevel() {
    const std::optional<int64_t> first =
        number(db_, "SELECT count(*) FROM fts_segdir WHERE level = 0");
    const std::optional<int64_t> higher =
        number(db_, "SELECT count(*) FROM fts_segdir WHERE level % 1024 > 0");
    if (!first || !higher) return false;
    if (*first < 3 || *higher > 0) return true;
    return db_.executeStatements(
        "INSERT INTO fts(fts) VALUES('merge=" + std::to_string(kMergedPages) + ",2')");
  }
  // Whether a place reckoned at `cost` fits within `allowed`. When the reckoning says it does
  // not, the pages in use are counted again; and when that does not tell either and enough was
  // indexed since, the search table writes what it holds (a savepoint makes it) before they
  // are counted. `ok` turns false when that fails.
  bool fitsMeasured(int64_t cost, int64_t allowed, int64_t textIndexed, bool& ok) {
    if (spending_.fits(cost, allowed)) return true;
    if (spending_.countedSince()) {
      spending_.counted(liveBytes(db_));
      if (spending_.fits(cost, allowed)) return true;
    }
    if (!spending_.worthWriting(textIndexed)) return false;
    ok = db_.executeStatements("SAVEPOINT measure; RELEASE measure");
    if (!ok) return false;
    spending_.written(liveBytes(db_));
    return spending_.fits(cost, allowed);
  }
  bool firstPass();
  bool chooseCut();
  bool secondPass();

  platform::Database& source_;
  platform::Database& db_;
  Progress progress_;
  Spending spending_;
  const bool fresh_;
  bool mergedFirst_ = false;
  std::optional<int64_t> rowChanges_;  // the fewest rows an insert changed
  const char* message_ = "";
  std::string error_;
};

// The places in the guide's order. A place whose name costs no more than an ordinary name's
// enters with its suffixes while the index of the places so far stays within its budget of
// their text; otherwise it is set aside for the second pass.
bool Build::firstPass() {
  auto rows =
      progress_.after
          ? source_.executeQuery(
                "SELECT rowid,id,name,address FROM restaurants WHERE rowid > "
                "? ORDER BY rowid",
                {*progress_.after})
          : source_.executeQuery("SELECT rowid,id,name,address FROM restaurants ORDER BY rowid");
  if (!rows) return inserting(source_.lastErrorMessage());
  Statement insert(db_.handle(), "INSERT INTO fts(docid, terms) VALUES(?, ?)");
  Statement defer(db_.handle(), "INSERT INTO build_deferred VALUES(?, ?, ?, ?)");
  if (!insert.valid() || !defer.valid()) return inserting(insert.error());
  std::string text;
  while (rows->next()) {
    if (AppEnding::hasBegun()) return stop();
    const int64_t place = rows->longLongIntForColumn(0);
    const std::string name = rows->stringForColumn(2).value_or("");
    const std::string address = rows->stringForColumn(3).value_or("");
    const int64_t placeText = static_cast<int64_t>(name.size() + address.size());
    text = search_text::suffixTerms(name);
    const int64_t cost = reckoned(text);
    const int64_t suffixed = cost + reckoned(address);
    text += ' ';
    text += address;
    bool ok = true;
    const bool enters =
        cost <= SearchIndex::kOrdinaryNameCost &&
        fitsMeasured(suffixed, allowedFor(progress_.done + placeText), progress_.done, ok);
    if (!ok) return inserting(db_.lastErrorMessage());
    if (enters) {
      if (!index(insert, rows->longLongIntForColumn(1), text, suffixed, placeText))
        return inserting(db_.lastErrorMessage());
      progress_.done += placeText;
    } else {
      if (!defer.insert({place, cost, suffixed, placeText})) return inserting(defer.error());
      progress_.deferredText += placeText;
    }
    progress_.after = place;
  }
  if (rows->failed()) return inserting(source_.lastErrorMessage());
  return true;
}

// The places set aside keep their suffixes in the order of what their names cost, the
// cheapest first, as long as the whole index stays within its budget with every other one by
// its words alone: the costliest lose theirs first.
bool Build::chooseCut() {
  if (!commitPart()) return inserting(db_.lastErrorMessage());
  int64_t room = allowedFor(progress_.done + progress_.deferredText) - spending_.pages() -
                 SearchIndex::kWordsTimesText * progress_.deferredText;
  progress_.cut.reset();
  auto rows = db_.executeQuery(
      "SELECT place, cost, suffixed, text FROM build_deferred ORDER BY cost, place");
  if (!rows) return inserting(db_.lastErrorMessage());
  while (rows->next()) {
    const int64_t more = rows->longLongIntForColumn(2) -
                         SearchIndex::kWordsTimesText * rows->longLongIntForColumn(3);
    if (more > room) break;
    room -= more;
    progress_.cut = std::pair(rows->longLongIntForColumn(1), rows->longLongIntForColumn(0));
  }
  if (rows->failed()) return inserting(db_.lastErrorMessage());
  rows->close();
  progress_.phase = 2;
  progress_.after.reset();
  return commitPart() || inserting(db_.lastErrorMessage());
}

// The places set aside, in the guide's order, each looked up by its rowid.
bool Build::secondPass() {
  const int64_t allowed = allowedFor(progress_.done + progress_.deferredText);
  // The text of the places still to come: all of them, or those after where a build stopped.
  int64_t rest = progress_.deferredText;
  if (progress_.after) {
    auto rows = db_.executeQuery("SELECT total(text) FROM build_deferred WHERE place > ?",
                                 {*progress_.after});
    if (!rows || !rows->next()) return inserting(db_.lastErrorMessage());
    rest = rows->longLongIntForColumn(0);
  }
  int64_t textIndexed = progress_.done + progress_.deferredText - rest;
  Statement insert(db_.handle(), "INSERT INTO fts(docid, terms) VALUES(?, ?)");
  if (!insert.valid()) return inserting(insert.error());
  std::string text;
  for (;;) {
    // The next places set aside (read apart from the rows' commits).
    std::vector<std::pair<int64_t, int64_t>> places;
    {
      auto rows = progress_.after
                      ? db_.executeQuery(
                            "SELECT place, cost FROM build_deferred WHERE place > ? ORDER BY "
                            "place LIMIT " +
                                std::to_string(kDeferredPerRead),
                            {*progress_.after})
                      : db_.executeQuery(
                            "SELECT place, cost FROM build_deferred ORDER BY place "
                            "LIMIT " +
                            std::to_string(kDeferredPerRead));
      if (!rows) return inserting(db_.lastErrorMessage());
      while (rows->next())
        places.emplace_back(rows->longLongIntForColumn(0), rows->longLongIntForColumn(1));
      if (rows->failed()) return inserting(db_.lastErrorMessage());
    }
    if (places.empty()) return true;
    for (const auto& [place, cost] : places) {
      if (AppEnding::hasBegun()) return stop();
      auto row =
          source_.executeQuery("SELECT id,name,address FROM restaurants WHERE rowid = ?", {place});
      if (!row) return inserting(source_.lastErrorMessage());
      if (row->next()) {
        if (AppEnding::hasBegun()) return stop();
        const int64_t id = row->longLongIntForColumn(0);
        const std::string name = row->stringForColumn(1).value_or("");
        const std::string address = row->stringForColumn(2).value_or("");
        row->close();
        const int64_t placeText = static_cast<int64_t>(name.size() + address.size());
        rest -= placeText;
        bool keeps = progress_.cut && std::pair(cost, place) <= *progress_.cut;
        text = search_text::indexText(name, address, keeps);
        int64_t textCost = reckoned(text);
        bool ok = true;
        if (keeps &&
            !fitsMeasured(textCost,
                          allowed - SearchIndex::kWordsTimesText * std::max<int64_t>(0, rest),
                          textIndexed, ok)) {
          if (!ok) return inserting(db_.lastErrorMessage());
          text = search_text::indexText(name, address, false);
          textCost = reckoned(text);
        }
        if (!index(insert, id, text, textCost, placeText)) return inserting(db_.lastErrorMessage());
        textIndexed += placeText;
      } else if (row->failed()) {
        return inserting(source_.lastErrorMessage());
      }
      progress_.after = place;
    }
  }
}

bool Build::run(const std::string& versionText) {
  if (!db_.beginTransaction()) return inserting(db_.lastErrorMessage());
  if (progress_.phase == 1 && !firstPass()) return false;
  // Ordinary guides set nothing aside: their index is whole after the first pass.
  const bool setAside = progress_.phase == 2 || progress_.deferredText > 0;
  if (setAside && ((progress_.phase == 1 && !chooseCut()) || !secondPass())) return false;
  if (AppEnding::hasBegun()) return stop();
  // The last rows' terms are written (a savepoint makes the index write what it holds), the
  // build's own table and rows go, the pages freed given back, then the version row.
  if (!db_.executeStatements("SAVEPOINT flush; RELEASE flush") ||
      !db_.executeStatements("DROP TABLE build_deferred") ||
      !db_.executeStatements("PRAGMA incremental_vacuum") ||
      !db_.executeUpdate("DELETE FROM extras WHERE key LIKE 'build!_%' ESCAPE '!'") ||
      !db_.executeUpdate("INSERT INTO extras VALUES(?, ?)",
                         {std::string("version_date"), versionText}) ||
      !db_.commit()) {
    return fail("Error creating tables in fts db: ", db_.lastErrorMessage());
  }
  return true;
}

}  // namespace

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
      int checksLeft = kChecksAfterTheEnd;
      sqlite3_progress_handler(db.handle(), kStepsPerCheck, stopWhenTheAppEnds, &checksLeft);
      const bool fresh = !started;
      if (!started) {
        if (!db.executeStatements(kNewFileSettings) || !db.executeStatements(kBuildSettings) ||
            !db.beginTransaction() || !startIndex(db, guideName, versionText) || !db.commit()) {
          if (db.isInTransaction()) db.rollback();
          return fail("Error creating tables in fts db: ", db.lastErrorMessage());
        }
        started = Progress{};
      } else if (!db.executeStatements(kBuildSettings)) {
        return fail("Error creating tables in fts db: ", db.lastErrorMessage());
      }
      Build build(source, db, *started, fresh);
      built = build.run(versionText);
      if (!built) {
        if (AppEnding::hasBegun()) {
          stopped = true;
        } else {
          fail(build.message(), build.error());
        }
      }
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
    // What the engine keeps beside a file goes with the file it replaces: a journal left there
    // would be played back into the new index at its first read.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
      if (files.fileExists(target + suffix)) files.removeItem(target + suffix);
    }
    built = files.moveItem(part, target);
  }
  if (!built && !stopped) removeLeftovers(target);
  return built;
}
