// The side index: a plain SQLite file ("fts.db" in Caches) with one FTS4 row per place of a
// guide (its docid the place's identifier, its text the suffixes of the name's words and the
// address, SearchText.h) and a version row naming the guide's version date.
//
// An index is built whole, apart, and only then put where it is read: build() writes a new file
// beside the target (its name + ".part"), rows and, last, the version row in one transaction,
// and renames it over the target once complete. A build that fails or is cut short leaves no
// index that looks complete (a ".part" file, which the next build removes). A build stops, within
// a row or a few thousand steps of the engine, once the app is ending (AppEnding.h), and removes
// what it wrote.
// Thread contract: the functions run on the caller's thread; one build per target at a time.
#pragma once

#include <optional>
#include <string>

#include "platform/services/Database.h"

class SearchIndex final {
 public:
  SearchIndex() = delete;

  // The version date text ("yyyyMMdd") the index holds, or nothing: no "extras" table, no row,
  // a value that is no date, a file that is no database or cannot be read.
  static std::optional<std::string> storedVersion(platform::DatabaseQueue& index);

  // Builds the index of the places that `guide` (a keyed connection) reads into `target`, with
  // `versionText` in its version row. True when the index is in place. A failure prints one
  // console line, "Error creating tables in fts db: " or "ERROR inserting into fts db: "
  // followed by the error, and leaves the target as it was; a build stopped because the app is
  // ending prints nothing and leaves the target as it was too.
  static bool build(platform::DatabaseQueue& guide, const std::string& target,
                    const std::string& versionText);

  // Removes what a build cut short left beside `target`.
  static void removeLeftovers(const std::string& target);
};
