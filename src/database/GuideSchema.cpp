#include "database/GuideSchema.h"

#include <map>
#include <vector>

#include "platform/foundation/AsciiCase.h"
#include "platform/services/Database.h"

namespace guide_schema {

namespace {

// How the app reads a column.
enum class Form { number, other };

struct ReadColumn {
  const char* name;
  Form form;
};

struct ReadTable {
  const char* name;
  std::vector<ReadColumn> columns;
  bool readInRowOrder = false;
};

constexpr Form N = Form::number;
constexpr Form O = Form::other;

// Every table the app reads, with the columns it reads and how (the integer and real columns are
// numbers; texts, pictures and what is selected but never read are not).
const std::vector<ReadTable>& readTables() {
  static const std::vector<ReadTable> tables = {
      {"extras", {{"key", O}, {"val", O}}},
      {"states", {{"id", N}, {"name", O}}},
      {"counties", {{"id", N}, {"state_id", N}, {"name", O}}},
      {"restaurants",
       {{"id", N},          {"county_id", N},      {"name", O},          {"search_name", O},
        {"address", O},     {"phone", O},          {"price_rank_id", N}, {"oof", N},
        {"oof_reason", O},  {"oof_reason_en", O},  {"has_menu", N},      {"has_gallery", N},
        {"latitud", N},     {"longitud", N},       {"horario", O},       {"horario_en", O},
        {"description", O}, {"description_en", O}, {"email", O},         {"rest_group_id", N},
        {"profile_url", O}}},
      {"restaurants_cuisines", {{"restaurant_id", N}, {"cuisine_id", N}}},
      {"restaurants_profiles", {{"restaurant_id", N}, {"data", O}}},
      {"gallery",
       {{"id", N}, {"restaurant_id", N}, {"data", O}, {"description", O}, {"description_en", O}}},
      {"offers",
       {{"restaurant_id", N},
        {"name", O},
        {"name_en", O},
        {"description", O},
        {"description_en", O},
        {"price", N},
        {"valid_from", O},
        {"valid_to", O}},
       true},
      {"restaurants_promoted", {{"id", N}, {"restaurant_id", N}, {"valid_to", O}, {"data", O}}},
      {"app_campaigns",
       {{"id", N},
        {"action", O},
        {"action_value", O},
        {"action_value_en", O},
        {"position", N},
        {"valid_to", O}}},
      {"app_campaign_images", {{"id", N}, {"campaign_id", N}, {"lang", O}, {"data", O}}},
      {"menu", {{"id", N}, {"restaurant_id", N}, {"description", O}, {"description_en", O}}},
      {"menu_entries",
       {{"menu_id", N},
        {"name", O},
        {"name_en", O},
        {"price", N},
        {"custom_category", O},
        {"custom_category_en", O}}},
      {"price_ranks", {{"id", N}, {"name", O}, {"name_en", O}}},
      {"cuisines", {{"id", N}, {"name", O}, {"name_en", O}}},
      {"restaurant_groups", {{"id", N}, {"name", O}, {"name_en", O}}},
      {"service_types", {{"id", N}, {"name", O}, {"name_en", O}}},
      {"place_options", {{"id", N}, {"name", O}, {"name_en", O}}},
      {"payment_options", {{"id", N}, {"name", O}, {"name_en", O}}},
      {"restaurants_service_types", {{"restaurant_id", N}, {"service_type_id", N}}},
      {"restaurants_payment_types", {{"restaurant_id", N}, {"payment_type_id", N}}},
      {"restaurants_place_options", {{"restaurant_id", N}, {"place_option_id", N}}},
  };
  return tables;
}

// Whether a column declared with `type` has text affinity, by the engine's rules in their order:
// a type holding "INT" is integer; else one holding "CHAR", "CLOB" or "TEXT" is text (every other
// is a blob, real or numeric).
bool hasTextAffinity(const std::string& declared) {
  const std::string type = platform::asciiLowercased(declared);
  const auto holds = [&](const char* part) { return type.find(part) != std::string::npos; };
  return !holds("int") && (holds("char") || holds("clob") || holds("text"));
}

// Whether the table's rows have a rowid that one of the engine's names for it reaches: a table
// without rowid has none, and a column of a name hides it under that name. A statement that reads
// the rowid under a name no column takes is prepared only on a table with rowid.
bool reachesRowid(platform::Database& db, const std::string& table,
                  const std::set<std::string>& columns) {
  for (const char* name : {"rowid", "oid", "_rowid_"}) {
    if (columns.contains(name)) continue;
    auto rows = db.executeQuery(std::string("SELECT ") + name + " FROM main." +
                                platform::quotedIdentifier(table) + " LIMIT 0");
    // Stepped, so that a statement kept from before a change of the schema is prepared again.
    if (!rows) return false;
    rows->next();
    return !rows->failed();
  }
  return false;
}

// Why the real table `table` (lower case), of the tables the app reads, is not of the shape its
// statements need, if it is not.
std::optional<std::string> tableShapeFault(platform::Database& db, const ReadTable& table,
                                           const std::string& name) {
  auto rows = db.executeQuery("PRAGMA main.table_info(" + platform::quotedIdentifier(name) + ")");
  if (!rows) return "the columns of " + std::string(table.name) + " cannot be read";
  const int nameColumn = rows->columnIndex("name");
  const int typeColumn = rows->columnIndex("type");
  std::set<std::string> columns;
  std::map<std::string, std::string> types;
  while (rows->next()) {
    std::string column = platform::asciiLowercased(rows->stringForColumn(nameColumn).value_or(""));
    types[column] = rows->stringForColumn(typeColumn).value_or("");
    columns.insert(std::move(column));
  }
  if (rows->failed()) return "the columns of " + std::string(table.name) + " cannot be read";
  rows->close();
  if (!reachesRowid(db, name, columns))
    return std::string(table.name) + " is a table without rowid";
  if (table.readInRowOrder && columns.contains("rowid"))
    return std::string(table.name) + " has a column named rowid";
  for (const ReadColumn& column : table.columns) {
    if (column.form != Form::number) continue;
    auto declared = types.find(column.name);
    if (declared != types.end() && hasTextAffinity(declared->second))
      return std::string(table.name) + "." + column.name + " is of a text type";
  }
  return std::nullopt;
}

}  // namespace

const Schema& readSchema() {
  static const Schema schema = [] {
    Schema names;
    for (const ReadTable& table : readTables()) {
      std::set<std::string>& columns = names[table.name];
      for (const ReadColumn& column : table.columns) columns.insert(column.name);
    }
    return names;
  }();
  return schema;
}

Schema schemaOf(platform::Database& db) {
  Schema found;
  std::set<std::string> tables;
  if (auto rows = db.executeQuery(
          "SELECT name FROM main.sqlite_master WHERE type = 'table' AND rootpage > 0")) {
    while (rows->next())
      tables.insert(platform::asciiLowercased(rows->stringForColumn(0).value_or("")));
  }
  for (const auto& [table, columns] : readSchema()) {
    if (!tables.contains(table)) continue;
    std::set<std::string>& present = found[table];
    auto rows = db.executeQuery("PRAGMA main.table_info(" + table + ")");
    if (!rows) continue;
    const int nameColumn = rows->columnIndex("name");
    while (rows->next()) {
      const std::string name =
          platform::asciiLowercased(rows->stringForColumn(nameColumn).value_or(""));
      if (columns.contains(name)) present.insert(name);
    }
  }
  return found;
}

std::optional<std::string> firstShapeFault(platform::Database& db) {
  std::map<std::string, const ReadTable*> byName;
  for (const ReadTable& table : readTables()) byName.emplace(table.name, &table);
  // The tables to look into, by their names as the schema holds them.
  std::vector<std::pair<const ReadTable*, std::string>> tables;
  {
    auto rows = db.executeQuery("SELECT name, type, rootpage FROM main.sqlite_master");
    if (!rows) return "the guide's schema cannot be read";
    while (rows->next()) {
      const std::optional<std::string> stored = rows->stringForColumn(0);
      const std::string name = platform::asciiLowercased(stored.value_or(""));
      auto read = byName.find(name);
      if (read == byName.end()) continue;
      const std::string type = rows->stringForColumn(1).value_or("");
      if (type == "table" && rows->longLongIntForColumn(2) > 0) {
        tables.emplace_back(read->second, *stored);
        continue;
      }
      // The type is named only when it is one the engine makes: it is outside text otherwise.
      const char* kind = type == "table"     ? "a virtual table"
                         : type == "view"    ? "a view"
                         : type == "index"   ? "an index"
                         : type == "trigger" ? "a trigger"
                                             : "another object";
      return name + " is " + kind + ", not a table";
    }
    if (rows->failed()) return "the guide's schema cannot be read";
  }
  for (const auto& [table, name] : tables) {
    if (std::optional<std::string> fault = tableShapeFault(db, *table, name)) return fault;
  }
  return std::nullopt;
}

std::optional<std::string> firstMissing(const Schema& before, const Schema& after) {
  for (const auto& [table, columns] : before) {
    auto kept = after.find(table);
    if (kept == after.end()) return table;
    for (const std::string& column : columns) {
      if (!kept->second.contains(column)) return table + "." + column;
    }
  }
  return std::nullopt;
}

}  // namespace guide_schema
