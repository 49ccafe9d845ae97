/*
 * Checks, measures and moves the side index's files on the caller's thread. storedVersion and
 * isWhole open no query on a file whose shape a build would not make, and both parse the stored
 * date and format it again with dateFormatterA, so that texts are compared in one form.
 * removeLeftovers, removeEngineFiles and handOver deal with the ".part" file a build writes, its
 * journal and the engine's files beside an index.
 */
#include "database/SearchIndex.h"

#include "database/DateFormatters.h"
#include "database/RestaurantsInternal.h"
#include "database/SearchIndexShape.h"
#include "platform/foundation/NSFileManager.h"

using namespace restaurants_detail;

// Example: 1,000 bytes of text and 100 places give 10 * 1,000 + 16 * 100 + 262,144 = 273,744
// bytes.
int64_t SearchIndex::sizeBound(int64_t textBytes, int64_t places) {
  return kTimesText * textBytes + kBytesPerPlace * places + kFixedBytes;
}

std::optional<std::string> SearchIndex::storedVersion(platform::DatabaseQueue& index) {
  std::optional<std::string> stored;
  index.inDatabase([&](platform::Database& db) {
    // With a file held elsewhere, the read waits at most 100 ms, then reports nothing.
    db.setBusyTimeout(100);
    // Nothing of a file of another shape is read: its "extras" may be a view.
    if (search_index_shape::firstFault(db, false)) return;
    auto rows = db.executeQuery("SELECT val FROM extras WHERE key = ? LIMIT 1",
                                {std::string("version_date")});
    if (!rows) return;
    while (rows->next()) {
      std::optional<std::string> text = rows->stringForColumn("val");
      std::optional<platform::NSDate> date =
          text ? dateFormatterA().dateFromString(*text) : std::nullopt;
      // A value that parses to no date leaves `stored` empty.
      stored = date ? std::optional(dateFormatterA().stringFromDate(*date)) : std::nullopt;
    }
  });
  return stored;
}

bool SearchIndex::isWhole(platform::DatabaseQueue& index, const std::string& versionText,
                          int64_t places) {
  bool whole = false;
  index.inDatabase([&](platform::Database& db) {
    db.setBusyTimeout(100);
    if (search_index_shape::firstFault(db, false)) return;
    // Its version row and nothing else: a build's own rows stay only in a build under way.
    auto rows = db.executeQuery("SELECT key, val FROM extras LIMIT 2");
    if (!rows || !rows->next() || rows->stringForColumn(0) != "version_date") return;
    const std::optional<std::string> text = rows->stringForColumn(1);
    const std::optional<platform::NSDate> date =
        text ? dateFormatterA().dateFromString(*text) : std::nullopt;
    if (!date || dateFormatterA().stringFromDate(*date) != versionText || rows->next()) return;
    // Closed before rowsIndexed runs its own query on this connection.
    rows->close();
    whole = search_index_shape::rowsIndexed(db) == places;
  });
  return whole;
}

void SearchIndex::removeLeftovers(const std::string& target) {
  platform::NSFileManager& files = platform::NSFileManager::defaultManager();
  // "" is the part file itself, "-journal" its rollback journal.
  for (const char* suffix : {"", "-journal"}) {
    const std::string path = target + kIndexBuildSuffix + suffix;
    if (files.fileExists(path)) files.removeItem(path);
  }
}

void SearchIndex::removeEngineFiles(const std::string& target) {
  platform::NSFileManager& files = platform::NSFileManager::defaultManager();
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    const std::string path = target + suffix;
    if (files.fileExists(path)) files.removeItem(path);
  }
}

void SearchIndex::handOver(const std::string& from, const std::string& to) {
  platform::NSFileManager& files = platform::NSFileManager::defaultManager();
  const std::string part = from + kIndexBuildSuffix;
  // With nothing beside `from`, whatever is left beside `to` stays.
  if (!files.fileExists(part)) return;
  removeLeftovers(to);
  // A journal left by a build killed in a commit goes with its file, which it restores.
  const std::string journal = part + "-journal";
  // A journal that cannot move takes its part file with it, so the file never goes over without
  // the journal that restores it.
  if (files.fileExists(journal) && !files.moveItem(journal, to + kIndexBuildSuffix + "-journal")) {
    removeLeftovers(from);
    return;
  }
  // A failed move clears both sides, so a journal already moved to `to` is not left without its
  // file.
  if (!files.moveItem(part, to + kIndexBuildSuffix)) {
    removeLeftovers(from);
    removeLeftovers(to);
  }
}
