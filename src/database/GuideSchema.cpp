#include "database/GuideSchema.h"

#include "platform/foundation/AsciiCase.h"
#include "platform/services/Database.h"

namespace guide_schema {

const Schema& readSchema() {
  static const Schema schema = {
      {"extras", {"key", "val"}},
      {"states", {"id", "name"}},
      {"counties", {"id", "state_id", "name"}},
      {"restaurants", {"id",          "county_id",      "name",          "search_name",
                       "address",     "phone",          "price_rank_id", "oof",
                       "oof_reason",  "oof_reason_en",  "has_menu",      "has_gallery",
                       "latitud",     "longitud",       "horario",       "horario_en",
                       "description", "description_en", "email",         "rest_group_id",
                       "profile_url"}},
      {"restaurants_cuisines", {"restaurant_id", "cuisine_id"}},
      {"restaurants_profiles", {"restaurant_id", "data"}},
      {"gallery", {"id", "restaurant_id", "data", "description", "description_en"}},
      {"offers",
       {"restaurant_id", "name", "name_en", "description", "description_en", "price", "valid_from",
        "valid_to"}},
      {"restaurants_promoted", {"id", "restaurant_id", "valid_to", "data"}},
      {"app_campaigns",
       {"id", "action", "action_value", "action_value_en", "position", "valid_to"}},
      {"app_campaign_images", {"id", "campaign_id", "lang", "data"}},
      {"menu", {"id", "restaurant_id", "description", "description_en"}},
      {"menu_entries",
       {"menu_id", "name", "name_en", "price", "custom_category", "custom_category_en"}},
      {"price_ranks", {"id", "name", "name_en"}},
      {"cuisines", {"id", "name", "name_en"}},
      {"restaurant_groups", {"id", "name", "name_en"}},
      {"service_types", {"id", "name", "name_en"}},
      {"place_options", {"id", "name", "name_en"}},
      {"payment_options", {"id", "name", "name_en"}},
      {"restaurants_service_types", {"restaurant_id", "service_type_id"}},
      {"restaurants_payment_types", {"restaurant_id", "payment_type_id"}},
      {"restaurants_place_options", {"restaurant_id", "place_option_id"}},
  };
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

std::optional<std::string> firstNotATable(platform::Database& db) {
  auto rows = db.executeQuery("SELECT name, type, rootpage FROM main.sqlite_master");
  if (!rows) return "the guide's schema cannot be read";
  while (rows->next()) {
    const std::string name = platform::asciiLowercased(rows->stringForColumn(0).value_or(""));
    if (!readSchema().contains(name)) continue;
    const std::string type = rows->stringForColumn(1).value_or("");
    if (type == "table" && rows->longLongIntForColumn(2) > 0) continue;
    // The type is named only when it is one the engine makes: it is outside text otherwise.
    const char* kind = type == "table"     ? "a virtual table"
                       : type == "view"    ? "a view"
                       : type == "index"   ? "an index"
                       : type == "trigger" ? "a trigger"
                                           : "another object";
    return name + " is " + kind + ", not a table";
  }
  if (rows->failed()) return "the guide's schema cannot be read";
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
