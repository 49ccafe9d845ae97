// The side index: a plain SQLite file ("fts.db" in Caches) with one FTS4 row per place of a
// guide (its docid the place's identifier, its text the suffixes of the name's words and the
// address, SearchText.h) and a version row naming the guide's version date.
//
// Its size stays within `sizeBound` of the text it indexes, whatever the names: a name's word
// suffixes make every word findable by any part of it, and cost the index a term each (with its
// entries in the prefix indexes); real names share most of theirs across the guide (an index of
// about five times its text), names drawn at random share none (20 to 45 times). The build keeps
// to a budget of kTargetTimesText times the guide's names and addresses, and spends it on the
// names that cost least, whatever their order in the guide:
// - First pass, in the guide's order: a place whose name's terms (its words with their suffixes)
//   are reckoned to cost no more than kOrdinaryNameCost, more than any ordinary name's, enters
//   with its suffixes as long as the index of the places entered so far stays within the budget
//   of their own text. The build measures what the index takes now and then and reckons what it
//   wrote since (a term's bytes and kTermCost each); the reckoning is an upper bound, and when it
//   says a place does not fit, the index is measured first (a savepoint makes the search table
//   write the terms it holds). Names that pay
//   their way (ordinary ones, whose suffixes other places share) enter so, wherever costlier
//   names stand; a place that does not fit, and every costlier name, is set aside with what its
//   name costs (nothing enters without its suffixes in this pass).
// - Second pass: the places set aside, ranked by that cost (then by their place in the guide),
//   keep their suffixes from the cheapest on as long as the whole index stays within the budget
//   with the rest by their words alone (kWordsTimesText times their text at most): the
//   costliest names lose their inner suffixes first, and enter by their words (SearchText.h,
//   wordTerms). They are looked up by rowid, in the guide's order.
// Ordinary guides stay far within the budget and index exactly as before, in one pass. The
// pages that merging the index's segments frees are given back before it is put in place.
//
// An index is built apart, and only then put where it is read: build() writes a new file beside
// the target (its name + ".part"), each run of a build in one transaction, and writes the version
// row last, in the same transaction as the last rows; it renames the file over the target once
// complete. A build that fails leaves nothing. A build that the app's end stops between two
// places commits its rows, with how far it got (and the places it set aside), unless that would
// make the search table merge its segments (then, as when the end stops a statement under way,
// it keeps what it committed before); the next build for the same guide file (same path and file
// identity) and version goes on from there. A run makes the search table write no more segments
// than it would alone, so that it merges them no more often. A ".part" file never looks like a
// complete index, and one for another guide or version, or not of the shape a build makes
// (SearchIndexShape.h), is removed and the build starts afresh.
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
  // A name whose terms are reckoned to cost more than this costs more than any ordinary name:
  // its place is indexed in the second pass. (The synthetic guides' costliest name, "Doña
  // Cafetería del Malecón 88", is reckoned at 876; three words of 12 letters drawn apart at 1,284
  // or more.)
  static constexpr int64_t kOrdinaryNameCost = 1024;

  // The version date text ("yyyyMMdd") the index holds, or nothing: no "extras" table, no row,
  // a value that is no date, a file that is no database, cannot be read or is not of the shape
  // a build makes.
  static std::optional<std::string> storedVersion(platform::DatabaseQueue& index);

  // Whether the index is one a build made whole for the guide of `versionText` with `places`
  // places (rows of its place table): of the shape a build makes (no other table, index, view or
  // trigger; the search table with its own tokenizer and options), with its version row as the
  // only row of "extras", and one row of the search table for each place. Only such an index is
  // used; any other is built again.
  static bool isWhole(platform::DatabaseQueue& index, const std::string& versionText,
                      int64_t places);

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
  // Removes what the engine keeps beside the index file `target` (a journal, a WAL and its
  // shared memory). An index is only ever replaced whole, never written where it lies, so such a
  // file is none of its own: a journal found there would be played back into it at its first
  // read. Called before an index is opened or moved to `target`.
  static void removeEngineFiles(const std::string& target);
  // Hands what a build stopped beside `from` left over to the builds of `to` (replacing what
  // was left beside `to`); nothing when nothing was left.
  static void handOver(const std::string& from, const std::string& to);
};
