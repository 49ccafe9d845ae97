// What a guide costs the app, judged on the guide before the app takes it.
//
// A guide is outside input, and what it costs is the work of the statements the app runs on it
// (GuideStatements.h): at launch, in the lists, in Discover's campaigns, on a card and the
// screens it opens, on the map. Its content bounds (GuideBounds.h) lie ten times above real
// guides and say nothing of that work: a patch of seven statements (3,000 campaigns of one
// identifier, 3,000 pictures of it, in a table made again without its key) made Discover's join
// yield 9,000,000 rows at every launch and every card. So the judge measures the work itself,
// and a guide is accepted only when:
// 1. Every lookup or join by identifier that the app relies on is on a unique key of the table:
//    restaurants.id (a card's reads, the offers joined to their places, the names of places by
//    their identifiers), app_campaigns.id (the campaigns joined to their pictures) and the
//    pictures' own identifiers (gallery.id, app_campaign_images.id, restaurants_promoted.id). A
//    unique key is an INTEGER PRIMARY KEY, or a unique index (not partial) of that column alone,
//    of a numeric type (one of text or no type would let "5" and 5 both join the place 5).
//    Without one, a join yields a row for every pair of rows of an identifier.
// 2. Every statement the app runs does work linear in the rows it reads, with a small constant:
//    it runs on the guide under a budget of `kStepsPerRow` steps of the engine (counted by its
//    progress handler) a row it may read, plus `kBaseSteps`, and is stopped once past it. Each
//    runs with the app's own text, where it costs most:
//    - a read of whole tables (the launch's maps, the place table and its offers, the lookup
//      tables, the extras, the map, the lists of places, names and offers): over its first
//      `kSampleRows` rows, each row being read once by its plan, against the rows of the tables
//      it reads;
//    - a read of one place (a card, its offers, its more-information screen, its menu, its
//      gallery): at the place with the most rows of the table it reads (the menu with the most
//      dishes), against that place's rows, so that a read that scans its whole table for one
//      place (its place column has no index) is refused where the table is large;
//    - Discover's campaigns: whole, every campaign of any day with the pictures of the language
//      that has the most, against the rows of both tables;
//    - a lookup of a picture or a place by its identifier: at an identifier no row holds,
//      against no row (the lookup alone).
//    What the reads of one place and the campaigns give (their texts) takes at most
//    `kCardBytes` together, beside the pictures, which are read one at a time.
// 3. The texts the app keeps from its launch on (names, search names, addresses, offers, lookup
//    names) take at most twice what the longest real texts would for as many rows
//    (GuideBounds.h's real figures), plus `kLaunchBaseBytes`.
// The judge's own work is a small part of a reading of the guide: the keys from the schema, one
// count by place over each per-place table (its place column's index, where it has one), and
// each statement within its budget; it never reads a whole table's rows beyond its first
// `kSampleRows`. The app (a patch's result, a downloaded guide, a guide found in Documents) and
// the guide tool (a guide it publishes, a patch's result) judge with this same code, so the same
// guide gets the same verdict and reason.
// Thread contract: pure functions over a connection the caller holds (inside its queue's block).
// While judging, the judge's progress handler is the connection's (it also stops the judge once
// the app is ending, AppEnding.h); it removes it after.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {
class Database;
}

namespace guide_bounds {
struct Measure;
}

namespace guide_cost {

inline constexpr int64_t kStepsPerRow = 64;
inline constexpr int64_t kBaseSteps = 100'000;
inline constexpr int64_t kSampleRows = 1'000;
inline constexpr int64_t kCardBytes = int64_t{64} << 20;
inline constexpr int64_t kLaunchBaseBytes = int64_t{64} << 20;

struct Verdict {
  // within: the guide costs what a guide may; over: it costs more (`reason` says where);
  // unread: a statement failed for the file or this machine (`code`: the engine's result code),
  // or the app is ending (SQLITE_INTERRUPT), so nothing is judged.
  enum class Kind { within, over, unread };
  Kind kind = Kind::within;
  // "app_campaigns.id is no unique key (Discover's campaigns join their pictures on it)",
  // "Discover's campaigns take more than 1484000 steps of the engine for 6000 rows", "a card's
  // texts take 72000000 bytes at their heaviest, more than 67108864", "the texts kept from the
  // launch on take …".
  std::string reason;
  int code = 0;
  // The steps of the engine the judgement took (for the checks' own cost).
  int64_t steps = 0;

  bool within() const { return kind == Kind::within; }
};

// Judges the guide of the connection's main schema, measured by GuideBounds' `measure`. The
// connection must hold no temporary tables or views under the names the app reads (the app's
// statements name no schema).
Verdict judge(platform::Database& db, const guide_bounds::Measure& measured);

}  // namespace guide_cost
