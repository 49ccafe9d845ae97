#include "database/GuideBounds.h"

#include <algorithm>
#include <set>
#include <vector>

#include "platform/foundation/AsciiCase.h"
#include "platform/services/Database.h"

namespace guide_bounds {
namespace {

constexpr int64_t kKiB = 1024;
constexpr int64_t kMiB = 1024 * kKiB;

// A free text's value may be long whatever real guides hold (a name, address or description of
// 256 KiB, where a real one takes a few dozen bytes, or a few kilobytes for a description): the
// app takes long texts (the place table keeps each name three times over: as it is,
// lower-cased, and its first 256 characters decoded for the edit distance).
constexpr int64_t kLongText = 256 * kKiB;
// Whatever the number of rows, each column's texts may take this much together: a small guide
// may have a few long texts.
constexpr int64_t kTextBase = kMiB;
// The names of a lookup table (cuisines, price ranks, …) are held once, in one language.
constexpr int64_t kLookupRows = 262'144;
constexpr int64_t kLookupTextBase = 8 * kMiB;

// A text column: its longest real value, and the bounds that follow from it.
constexpr TextBound text(const char* table, const char* column, int64_t real, bool atLaunch,
                         int64_t valueBytes = kLongText, int64_t base = kTextBase) {
  return {table,          column, real,    std::max(valueBytes, kMargin * real),
          kMargin * real, base,   atLaunch};
}
constexpr TextBound lookupName(const char* table, const char* column) {
  return text(table, column, 128, true, kLongText, kLookupTextBase);
}

// The longest real texts: names and addresses of real words (a few dozen bytes), four phone
// numbers, descriptions of a few kilobytes, offers of a name and a paragraph, dates of ten
// characters.
constexpr TextBound kTextBounds[] = {
    text("restaurants", "name", 128, true),
    text("restaurants", "search_name", 128, true),
    text("restaurants", "address", 256, true),
    text("restaurants", "phone", 128, false, 4 * kKiB),
    text("restaurants", "description", 8 * kKiB, false),
    text("restaurants", "description_en", 8 * kKiB, false),
    text("restaurants", "horario", 512, false),
    text("restaurants", "horario_en", 512, false),
    text("restaurants", "oof_reason", 512, false),
    text("restaurants", "oof_reason_en", 512, false),
    text("restaurants", "email", 256, false),
    text("restaurants", "profile_url", 512, false),
    text("offers", "name", 128, true),
    text("offers", "name_en", 128, true),
    text("offers", "description", kKiB, true),
    text("offers", "description_en", kKiB, true),
    text("offers", "valid_from", 10, true, 128),
    text("offers", "valid_to", 10, true, 128),
    text("counties", "name", 128, true),
    text("states", "name", 128, true),
    lookupName("price_ranks", "name"),
    lookupName("price_ranks", "name_en"),
    lookupName("cuisines", "name"),
    lookupName("cuisines", "name_en"),
    lookupName("restaurant_groups", "name"),
    lookupName("restaurant_groups", "name_en"),
    lookupName("service_types", "name"),
    lookupName("service_types", "name_en"),
    lookupName("place_options", "name"),
    lookupName("place_options", "name_en"),
    lookupName("payment_options", "name"),
    lookupName("payment_options", "name_en"),
    text("menu", "description", 2 * kKiB, false),
    text("menu", "description_en", 2 * kKiB, false),
    text("menu_entries", "name", 128, false),
    text("menu_entries", "name_en", 128, false),
    text("menu_entries", "custom_category", 128, false),
    text("menu_entries", "custom_category_en", 128, false),
    text("app_campaigns", "action", 64, false),
    text("app_campaigns", "action_value", 2 * kKiB, false),
    text("app_campaigns", "action_value_en", 2 * kKiB, false),
    text("app_campaigns", "valid_to", 10, false, 128),
};

constexpr RowBound rows(const char* table, int64_t realPerPlace, int64_t realBase,
                        int64_t baseRows) {
  return {table, realPerPlace, realBase, kMargin * realPerPlace,
          std::max(baseRows, kMargin * realBase)};
}

// The most real guides hold: up to a dozen offers a place, six cuisines, a handful of service
// types and options, a menu of a couple of hundred dishes, a gallery of a few dozen pictures, a
// profile picture and a promotion; a few hundred municipalities in a few dozen provinces, tens of
// entries in each lookup table, a few dozen campaigns of a few pictures each, four extras. Each
// table holds at least its base whatever the places, so that small guides keep room.
constexpr RowBound kRowBounds[] = {
    rows("restaurants_cuisines", 6, 0, 65'536),
    rows("offers", 12, 0, 16'384),
    rows("restaurants_promoted", 1, 0, 4'096),
    rows("restaurants_profiles", 1, 0, 4'096),
    rows("gallery", 50, 0, 65'536),
    rows("menu", 1, 0, 4'096),
    rows("menu_entries", 200, 0, 65'536),
    rows("restaurants_service_types", 10, 0, 65'536),
    rows("restaurants_payment_types", 10, 0, 65'536),
    rows("restaurants_place_options", 10, 0, 65'536),
    rows("counties", 0, 1'000, 16'384),
    rows("states", 0, 100, 4'096),
    rows("price_ranks", 0, 1'000, kLookupRows),
    rows("cuisines", 0, 1'000, kLookupRows),
    rows("restaurant_groups", 0, 1'000, kLookupRows),
    rows("service_types", 0, 1'000, kLookupRows),
    rows("place_options", 0, 1'000, kLookupRows),
    rows("payment_options", 0, 1'000, kLookupRows),
    rows("app_campaigns", 0, 100, 4'096),
    rows("app_campaign_images", 0, 1'000, 16'384),
    rows("extras", 0, 4, 1'024),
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

int64_t allowed(int64_t perRow, int64_t base, int64_t rows) {
  return perRow * rows + base;
}

// "for 3 places", "for 12 rows of offers"
std::string forRows(const std::string& table, int64_t rows) {
  return " for " + std::to_string(rows) +
         (table == "restaurants" ? " places" : " rows of " + table);
}

}  // namespace

std::span<const TextBound> textBounds() {
  return kTextBounds;
}

std::span<const RowBound> rowBounds() {
  return kRowBounds;
}

int64_t Measure::rowsOf(const std::string& table) const {
  auto found = rows.find(table);
  return found == rows.end() ? 0 : found->second;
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

std::optional<Measure> measureIndexedText(platform::Database& db) {
  auto rows = db.executeQuery(
      "SELECT count(*), total(length(CAST(name AS BLOB))), total(length(CAST(address AS BLOB))) "
      "FROM main.restaurants");
  if (!rows || !rows->next()) return std::nullopt;
  Measure out;
  out.places = rows->longLongIntForColumn(0);
  out.rows["restaurants"] = out.places;
  out.columns["restaurants.name"].total = static_cast<int64_t>(rows->doubleForColumn(1));
  out.columns["restaurants.address"].total = static_cast<int64_t>(rows->doubleForColumn(2));
  if (rows->failed()) return std::nullopt;
  return out;
}

std::optional<std::string> firstOver(const Measure& measure) {
  for (const TextBound& bound : kTextBounds) {
    auto found = measure.columns.find(columnKey(bound.table, bound.column));
    if (found == measure.columns.end()) continue;
    const std::string name = columnKey(bound.table, bound.column);
    if (found->second.largest > bound.valueBytes) {
      return name + " holds a text of " + std::to_string(found->second.largest) +
             " bytes, more than " + std::to_string(bound.valueBytes);
    }
    const int64_t rows = measure.rowsOf(bound.table);
    const int64_t most = allowed(bound.bytesPerRow, bound.baseBytes, rows);
    if (found->second.total > most) {
      return "the texts of " + name + " take " + std::to_string(found->second.total) +
             " bytes, more than " + std::to_string(most) + forRows(bound.table, rows);
    }
  }
  for (const RowBound& bound : kRowBounds) {
    auto found = measure.rows.find(bound.table);
    if (found == measure.rows.end()) continue;
    const int64_t most = allowed(bound.rowsPerPlace, bound.baseRows, measure.places);
    if (found->second > most) {
      return std::string(bound.table) + " has " + std::to_string(found->second) +
             " rows, more than " + std::to_string(most) + forRows("restaurants", measure.places);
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
