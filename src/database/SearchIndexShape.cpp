#include "database/SearchIndexShape.h"

#include <sqlite3.h>

#include <algorithm>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/services/Database.h"

namespace search_index_shape {

namespace {

// One object of a schema: type, name, table and statement ("" for an index the engine makes).
using Object = std::tuple<std::string, std::string, std::string, std::string>;

constexpr const char* kSchemaQuery = "SELECT type, name, tbl_name, sql FROM main.sqlite_master";

std::string column(sqlite3_stmt* statement, int index) {
  const unsigned char* text = sqlite3_column_text(statement, index);
  return text == nullptr ? "" : reinterpret_cast<const char*>(text);
}

// The objects a build makes, as the engine writes them, in order.
std::vector<Object> builtSchema(bool building) {
  std::vector<Object> objects;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
          SQLITE_OK &&
      sqlite3_exec(db, kCreateTables, nullptr, nullptr, nullptr) == SQLITE_OK &&
      (!building || sqlite3_exec(db, kCreateBuildTable, nullptr, nullptr, nullptr) == SQLITE_OK)) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, kSchemaQuery, -1, &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        objects.emplace_back(column(statement, 0), column(statement, 1), column(statement, 2),
                             column(statement, 3));
      }
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close_v2(db);
  std::sort(objects.begin(), objects.end());
  return objects;
}

// The first varint of a blob, in the search table's own form: 7 bits a byte, the lowest first,
// the high bit set on all but the last.
std::optional<int64_t> leadingVarint(const uint8_t* bytes, int size) {
  uint64_t value = 0;
  for (int i = 0; i < size && i < 9; ++i) {
    value |= static_cast<uint64_t>(bytes[i] & 0x7F) << (7 * i);
    if ((bytes[i] & 0x80) == 0) return static_cast<int64_t>(value);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> firstFault(platform::Database& db, bool building) {
  const std::vector<Object> expected = builtSchema(building);
  if (expected.empty()) return "the index's own schema cannot be made";
  std::vector<Object> found;
  // A schema of any size is read no further than one object past what a build makes.
  const std::string query =
      std::string(kSchemaQuery) + " LIMIT " + std::to_string(expected.size() + 1);
  auto rows = db.executeQuery(query);
  if (!rows) return "its schema cannot be read: " + db.lastErrorMessage();
  while (rows->next()) {
    found.emplace_back(rows->stringForColumn(0).value_or(""), rows->stringForColumn(1).value_or(""),
                       rows->stringForColumn(2).value_or(""),
                       rows->stringForColumn(3).value_or(""));
  }
  if (rows->failed()) return "its schema cannot be read: " + db.lastErrorMessage();
  std::sort(found.begin(), found.end());
  for (const Object& object : expected) {
    const auto same = std::find_if(found.begin(), found.end(), [&](const Object& other) {
      return std::get<1>(other) == std::get<1>(object);
    });
    if (same == found.end()) return "no " + std::get<0>(object) + " " + std::get<1>(object);
    if (*same != object) return std::get<1>(object) + " is not made as the index makes it";
  }
  for (const Object& object : found) {
    if (std::find(expected.begin(), expected.end(), object) == expected.end())
      return "an object " + std::get<1>(object) + " the index does not make";
  }
  return std::nullopt;
}

std::optional<int64_t> rowsIndexed(platform::Database& db) {
  // The search table keeps, in the first value of its statistics row, how many rows it took.
  auto rows = db.executeQuery("SELECT value FROM fts_stat WHERE id = 0");
  if (!rows || !rows->next()) return std::nullopt;
  const std::vector<uint8_t> value = rows->dataForColumn(0);
  return leadingVarint(value.data(), static_cast<int>(value.size()));
}

}  // namespace search_index_shape
