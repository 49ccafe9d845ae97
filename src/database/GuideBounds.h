// What a guide may hold of what the app keeps for all of its places at once.
//
// Every launch reads the texts and rows below for every place (the place table's names and
// search names, the offers list's texts, the municipalities and provinces, the lookup names,
// each place's cuisines and promotions) and builds the side index from the names and addresses.
// What they cost grows with what the guide holds, so a guide holds them within bounds that no
// real guide reaches: each text within its size, each column's texts together within so many
// bytes a place (a row of `restaurants`) plus a base whatever the number of places, each table
// within so many rows a place plus a base. Then a launch of any accepted guide costs about what
// the same places with real texts cost. A guide over a bound is refused whole where a guide is
// accepted: a patch's result (PatchRun.h), a downloaded guide, a guide of Documents the first
// time it is opened (Restaurants).
// The check reads each bounded table once (one statement of aggregates), linear in what it holds.
// Tables and columns a guide lacks hold nothing; only real tables of the main schema are read.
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

// A text column: each value at most `valueBytes`, all of them together at most `bytesPerPlace`
// a place plus `baseBytes`. Sizes are UTF-8 bytes (a number counts as its text).
struct TextBound {
  const char* table;
  const char* column;
  int64_t valueBytes;
  int64_t bytesPerPlace;
  int64_t baseBytes;
};

// A table: at most `rowsPerPlace` rows a place plus `baseRows`.
struct RowBound {
  const char* table;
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
};

// Measures the guide of the connection's main schema; nothing when a bounded table cannot be
// read.
std::optional<Measure> measure(platform::Database& db);

// Why the guide holds more than a bound allows, for the first such bound ("restaurants.name
// holds a text of 117440512 bytes, more than 262144"); nothing when it holds within all of them.
std::optional<std::string> firstOver(const Measure& measure);
// The same, measuring the connection's guide; a guide whose tables cannot be read is over.
std::optional<std::string> firstOver(platform::Database& db);

}  // namespace guide_bounds
