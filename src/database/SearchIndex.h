// The side index: a plain SQLite file ("fts.db" in Caches) with one FTS4 row per place of a
// guide (its docid the place's identifier, its text the suffixes of the name's words and the
// address, SearchText.h) and a version row naming the guide's version date.
//
// Its size stays within `sizeBound` of the text it indexes, whatever the names: a name's word
// suffixes make every word findable by any part of it, and cost the index a term each (with its
// entries in the prefix indexes); real names share most of theirs across the guide (an index of
// about five times its text), names drawn at random share none (45 times). The build keeps to a
// budget of kTargetTimesText times the guide's names and addresses: it measures what the index
// has taken at each of its commits (every sixteenth of the text, at least), reckons what it has
// written since (a term's bytes and kTermCost each) and keeps enough for the rest of the places
// to enter by their words alone; a place whose suffixes the budget no longer holds enters by its
// words alone (SearchText.h, wordTerms). Ordinary guides stay far within it and index exactly as
// before. The pages that merging the index's segments frees are given back before it is put in
// place.
//
// An index is built apart, and only then put where it is read: build() writes a new file beside
// the target (its name + ".part"), commits the rows in batches, and writes the version row last, in
// the same transaction as the last rows; it renames the file over the target once complete. A
// build that fails leaves nothing. A build that the app's end stops (AppEnding.h: within a row, or
// a few thousand steps of the engine) keeps the rows it committed, with how far it got, so that
// the next build for the same guide file (same path and file identity) and version goes on from
// there; a ".part" file never looks like a complete index, and one for another guide, version or
// of a form it cannot read is removed and the build starts afresh.
// Thread contract: the functions run on the caller's thread; one build per target at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/services/Database.h"

class SearchIndex final {
 public:
  SearchIndex() = delete;

  // The index of any guide takes at most kTimesText times the bytes of its places' names and
  // addresses, kBytesPerPlace a place and kFixedBytes (its tables, empty).
  static constexpr int64_t kTimesText = 10;
  static constexpr int64_t kBytesPerPlace = 16;
  static constexpr int64_t kFixedBytes = 256 * 1024;
  static int64_t sizeBound(int64_t textBytes, int64_t places);

  // What the build aims at, below the bound: the index of real names stays far within it.
  static constexpr int64_t kTargetTimesText = 8;
  // What a place entering by its words alone is reckoned to cost at most, in times its text.
  static constexpr int64_t kWordsTimesText = 5;
  // What a term written since the last commit is reckoned to cost beyond its bytes.
  static constexpr int64_t kTermCost = 32;

  // The version date text ("yyyyMMdd") the index holds, or nothing: no "extras" table, no row,
  // a value that is no date, a file that is no database or cannot be read.
  static std::optional<std::string> storedVersion(platform::DatabaseQueue& index);

  // Builds the index of the places that `guide` (a keyed connection) reads into `target`, with
  // `versionText` in its version row, going on from what a build stopped by the app's end left
  // for the same guide file and version. True when the index is in place. A failure prints one
  // console line, "Error creating tables in fts db: " or "ERROR inserting into fts db: "
  // followed by the error, and leaves the target as it was; a build stopped because the app is
  // ending prints nothing and leaves the target as it was too.
  static bool build(platform::DatabaseQueue& guide, const std::string& target,
                    const std::string& versionText);

  // Removes what a build left beside `target`.
  static void removeLeftovers(const std::string& target);
  // Hands what a build stopped beside `from` left over to the builds of `to` (replacing what
  // was left beside `to`); nothing when nothing was left.
  static void handOver(const std::string& from, const std::string& to);
};
