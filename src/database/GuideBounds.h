// What a guide may hold: a coarse guard, ten times above the largest figures of real guides.
//
// Real guides hold a few dozen bytes a name, up to a dozen offers a place, a handful of cuisines,
// phones and options, a menu of up to a couple of hundred dishes, descriptions of a few
// kilobytes. Each bound below lies at least ten times above the largest real figure it guards
// (`kMargin`), so that no guide of real shape is ever refused by it: a refused guide stops every
// phone's updates. What lies between real guides and these bounds is judged by what it costs
// the app (GuideCost.h), not by how it looks.
// - Each table the app reads holds at most so many rows a place (a row of `restaurants`) plus a
//   base whatever the number of places (the places themselves are the guide's size: unbounded).
// - Each text column the app reads holds values of at most `valueBytes`, and all of them
//   together at most `bytesPerRow` a row of its own table plus a base (a small guide may have a
//   few long texts). Sizes are UTF-8 bytes (a number counts as its text). The pictures and the
//   captions of the gallery are read one at a time, as they show, and are not measured here.
// A guide over a bound is refused whole where a guide is accepted: a patch's result
// (PatchRun.h), a downloaded guide, a guide of Documents the first time it is opened
// (Restaurants), a guide the guide tool publishes.
// The check reads each bounded table once (one statement of aggregates, or a count that the
// engine takes from the table's smallest index), linear in what it holds. Tables and columns a
// guide lacks hold nothing; only real tables of the main schema are read.
// Thread contract: pure functions over a connection the caller holds (inside its queue's block).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace platform {
class Database;
}

namespace guide_bounds {

// How far the bounds lie above the largest real figures.
inline constexpr int64_t kMargin = 10;

// A text column. `realBytes`: the longest real value; `atLaunch`: the app keeps the column's
// values of every row from its launch on (the place table, the offers, the lookup tables).
struct TextBound {
  const char* table;
  const char* column;
  int64_t realBytes;
  int64_t valueBytes;   // the most one value may take
  int64_t bytesPerRow;  // the most the values may take together, a row of `table`…
  int64_t baseBytes;    // …plus this
  bool atLaunch;
};

// A table: at most `rowsPerPlace` rows a place plus `baseRows`, ten times the most real guides
// hold (`realPerPlace` a place, `realBase` whatever the places).
struct RowBound {
  const char* table;
  int64_t realPerPlace;
  int64_t realBase;
  int64_t rowsPerPlace;
  int64_t baseRows;
};

std::span<const TextBound> textBounds();
std::span<const RowBound> rowBounds();

// What a guide holds of the bounded tables and columns.
struct Measure {
  struct Column {
    int64_t largest = 0;  // bytes of the largest value
    int64_t total = 0;    // bytes of all values
  };
  int64_t places = 0;                     // rows of restaurants
  std::map<std::string, int64_t> rows;    // by table
  std::map<std::string, Column> columns;  // by "table.column"
  // Bytes of the places' names and addresses: the text the side index holds.
  int64_t indexedTextBytes() const;
  // The rows of a table (0 when the guide lacks it).
  int64_t rowsOf(const std::string& table) const;
};

// Measures the guide of the connection's main schema; nothing when a bounded table cannot be
// read.
std::optional<Measure> measure(platform::Database& db);

// Measures only what the side index of the guide holds (its places, their names and addresses):
// one read of `restaurants`, for a guide whose other bounds are not asked.
std::optional<Measure> measureIndexedText(platform::Database& db);

// Why the guide holds more than a bound allows, for the first such bound ("restaurants.name
// holds a text of 2621441 bytes, more than 2621440"); nothing when it holds within all of them.
std::optional<std::string> firstOver(const Measure& measure);
// The same, measuring the connection's guide; a guide whose tables cannot be read is over.
std::optional<std::string> firstOver(platform::Database& db);

}  // namespace guide_bounds
