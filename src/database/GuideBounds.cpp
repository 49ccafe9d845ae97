#include "database/GuideBounds.h"

#include <set>
#include <vector>

#include "platform/foundation/AsciiCase.h"
#include "platform/services/Database.h"

namespace guide_bounds {
namespace {

constexpr int64_t kKiB = 1024;
constexpr int64_t kMiB = 1024 * kKiB;

// A text no real guide comes near: a name, address or description of 256 KiB (a real one is a
// few dozen bytes). What counts is the sum a place: the place table keeps each name three times
// over (as it is, lower-cased, and its first 256 characters decoded for the edit distance), and
// the offers list every offer's four texts.
constexpr int64_t kLongText = 256 * kKiB;
// Whatever the number of places, each column's texts may take this much together: a small guide
// may have a few long texts.
constexpr int64_t kTextBase = kMiB;
// The names of a lookup table (cuisines, price ranks, …) are held once, in one language; a guide
// may have many more of them than of places.
constexpr int64_t kLookupRows = 262'144;
constexpr int64_t kLookupTextBase = 8 * kMiB;

// Real guides hold a place's name, search name and address in a few dozen bytes each, and a
// phone number or two (the synthetic guides: 21, 19, 36 and 13 on average); one offer in five
// places, of about 90 bytes of texts; two cuisines a place; one promotion in ten places.
constexpr TextBound kTextBounds[] = {
    {"restaurants", "name", kLongText, 64, kTextBase},
    {"restaurants", "search_name", kLongText, 64, kTextBase},
    {"restaurants", "address", kLongText, 128, kTextBase},
    {"restaurants", "phone", 4 * kKiB, 64, kTextBase},
    {"offers", "name", kLongText, 32, kTextBase},
    {"offers", "name_en", kLongText, 32, kTextBase},
    {"offers", "description", kLongText, 64, kTextBase},
    {"offers", "description_en", kLongText, 64, kTextBase},
    {"offers", "valid_from", 64, 64, kTextBase},
    {"offers", "valid_to", 64, 64, kTextBase},
    {"counties", "name", kLongText, 64, kTextBase},
    {"states", "name", kLongText, 64, kTextBase},
    {"price_ranks", "name", kLongText, 0, kLookupTextBase},
    {"price_ranks", "name_en", kLongText, 0, kLookupTextBase},
    {"cuisines", "name", kLongText, 0, kLookupTextBase},
    {"cuisines", "name_en", kLongText, 0, kLookupTextBase},
    {"restaurant_groups", "name", kLongText, 0, kLookupTextBase},
    {"restaurant_groups", "name_en", kLongText, 0, kLookupTextBase},
    {"service_types", "name", kLongText, 0, kLookupTextBase},
    {"service_types", "name_en", kLongText, 0, kLookupTextBase},
    {"place_options", "name", kLongText, 0, kLookupTextBase},
    {"place_options", "name_en", kLongText, 0, kLookupTextBase},
    {"payment_options", "name", kLongText, 0, kLookupTextBase},
    {"payment_options", "name_en", kLongText, 0, kLookupTextBase},
};

constexpr RowBound kRowBounds[] = {
    {"restaurants_cuisines", 16, 65'536},
    {"offers", 4, 16'384},
    {"restaurants_promoted", 1, 4'096},
    {"counties", 1, 16'384},
    {"states", 1, 4'096},
    {"price_ranks", 0, kLookupRows},
    {"cuisines", 0, kLookupRows},
    {"restaurant_groups", 0, kLookupRows},
    {"service_types", 0, kLookupRows},
    {"place_options", 0, kLookupRows},
    {"payment_options", 0, kLookupRows},
};

std::string columnKey(std::string_view table, std::string_view column) {
  return std::string(table) + "." + std::string(column);
}

// The bounded tables, each with its bounded columns, in the order of the bounds.
std::vector<std::pair<std::string, std::vector<std::string>>> boundedTables() {
  std::vector<std::pair<std::string, std::vector<std::string>>> tables;
  auto entry = [&](const std::string& table) -> std::vector<std::string>& {
    for (auto& [name, columns] : tables) {
      if (name == table) return columns;
    }
    return tables.emplace_back(table, std::vector<std::string>{}).second;
  };
  entry("restaurants");
  for (const TextBound& bound : kTextBounds) entry(bound.table).push_back(bound.column);
  for (const RowBound& bound : kRowBounds) entry(bound.table);
  return tables;
}

// The real tables of the main schema (lower case).
std::optional<std::set<std::string>> realTables(platform::Database& db) {
  auto rows =
      db.executeQuery("SELECT name FROM main.sqlite_master WHERE type = 'table' AND rootpage > 0");
  if (!rows) return std::nullopt;
  std::set<std::string> tables;
  while (rows->next())
    tables.insert(platform::asciiLowercased(rows->stringForColumn(0).value_or("")));
  if (rows->failed()) return std::nullopt;
  return tables;
}

// The columns of a table of the main schema (lower case).
std::optional<std::set<std::string>> columnsOf(platform::Database& db, const std::string& table) {
  auto rows = db.executeQuery("PRAGMA main.table_info(" + platform::quotedIdentifier(table) + ")");
  if (!rows) return std::nullopt;
  const int nameColumn = rows->columnIndex("name");
  std::set<std::string> columns;
  while (rows->next())
    columns.insert(platform::asciiLowercased(rows->stringForColumn(nameColumn).value_or("")));
  if (rows->failed()) return std::nullopt;
  return columns;
}

int64_t allowed(int64_t perPlace, int64_t base, int64_t places) {
  return perPlace * places + base;
}

}  // namespace

std::span<const TextBound> textBounds() {
  return kTextBounds;
}

std::span<const RowBound> rowBounds() {
  return kRowBounds;
}

int64_t Measure::indexedTextBytes() const {
  int64_t bytes = 0;
  for (const char* column : {"restaurants.name", "restaurants.address"}) {
    if (auto found = columns.find(column); found != columns.end()) bytes += found->second.total;
  }
  return bytes;
}

std::optional<Measure> measure(platform::Database& db) {
  const std::optional<std::set<std::string>> tables = realTables(db);
  if (!tables) return std::nullopt;
  Measure out;
  for (const auto& [table, bounded] : boundedTables()) {
    if (!tables->contains(table)) continue;
    const std::optional<std::set<std::string>> present = columnsOf(db, table);
    if (!present) return std::nullopt;
    // One pass: the rows, then the largest and the total bytes of each bounded column.
    std::vector<std::string> columns;
    std::string sql = "SELECT count(*)";
    for (const std::string& column : bounded) {
      if (!present->contains(column)) continue;
      const std::string bytes = "length(CAST(" + platform::quotedIdentifier(column) + " AS BLOB))";
      sql += ", max(" + bytes + "), total(" + bytes + ")";
      columns.push_back(column);
    }
    sql += " FROM main." + platform::quotedIdentifier(table);
    auto rows = db.executeQuery(sql);
    if (!rows || !rows->next()) return std::nullopt;
    out.rows[table] = rows->longLongIntForColumn(0);
    for (size_t i = 0; i < columns.size(); ++i) {
      Measure::Column& column = out.columns[columnKey(table, columns[i])];
      column.largest = rows->longLongIntForColumn(static_cast<int>(1 + 2 * i));
      column.total = static_cast<int64_t>(rows->doubleForColumn(static_cast<int>(2 + 2 * i)));
    }
    if (rows->failed()) return std::nullopt;
  }
  out.places = out.rows["restaurants"];
  return out;
}

std::optional<std::string> firstOver(const Measure& measure) {
  const std::string forPlaces = " for " + std::to_string(measure.places) + " places";
  for (const TextBound& bound : kTextBounds) {
    auto found = measure.columns.find(columnKey(bound.table, bound.column));
    if (found == measure.columns.end()) continue;
    const std::string name = columnKey(bound.table, bound.column);
    if (found->second.largest > bound.valueBytes) {
      return name + " holds a text of " + std::to_string(found->second.largest) +
             " bytes, more than " + std::to_string(bound.valueBytes);
    }
    const int64_t most = allowed(bound.bytesPerPlace, bound.baseBytes, measure.places);
    if (found->second.total > most) {
      return "the texts of " + name + " take " + std::to_string(found->second.total) +
             " bytes, more than " + std::to_string(most) + forPlaces;
    }
  }
  for (const RowBound& bound : kRowBounds) {
    auto found = measure.rows.find(bound.table);
    if (found == measure.rows.end()) continue;
    const int64_t most = allowed(bound.rowsPerPlace, bound.baseRows, measure.places);
    if (found->second > most) {
      return std::string(bound.table) + " has " + std::to_string(found->second) +
             " rows, more than " + std::to_string(most) + forPlaces;
    }
  }
  return std::nullopt;
}

std::optional<std::string> firstOver(platform::Database& db) {
  const std::optional<Measure> measured = measure(db);
  if (!measured) return "its texts cannot be read";
  return firstOver(*measured);
}

}  // namespace guide_bounds
