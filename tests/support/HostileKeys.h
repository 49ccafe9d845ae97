// The hostile sites' grammar grown by keys (support/HostileSite.h draws the sites): what a guide
// may hold that costs the app more than its size says, because the app looks rows up or joins
// them by a key.
// - Duplicate ids in a table the app looks up or joins by key (the places, provinces,
//   municipalities, lookup tables, gallery pictures, promotions, campaigns and their pictures,
//   menus, the keys of `extras`): the table made again without its key, then every row again or
//   one id many times.
// - Keys dropped: such a table made again without its key, or the indexes of the per-place
//   look-ups dropped.
// - Many rows for one place (the plan's heavy place, one with a position, so with a pin) in a
//   table of one place: its cuisines, services, payments, options, profile pictures, gallery,
//   offers, promotions, menus, and the entries of its menu.
// - Rows in a table the app reads whole or scans: `extras`, campaigns and their pictures, the
//   lookup tables, provinces and municipalities.
// Rows are made by the patch itself from cross joins of the places (`rowsOf`), so a patch of a
// few statements makes millions of them.
// `makeKeyedPlan` is the seed's plan (makePlan) with these pieces added from a draw of their own,
// so what a seed drew before stays as it was; `knownPlan` gives the cases measured by hand.
// Header-only: it needs the guide builder, which only the programs that use it link.
// Thread contract: values and free functions; any thread.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/HostileSite.h"

namespace hostile_site {

// A subquery of `count` rows (made by cross joins of the places of a guide of `places` places),
// each with a text `k` of its own.
inline std::string rowsOf(int64_t count, int places) {
  const double each = std::max(2, places);
  const int joins = std::max(
      1, static_cast<int>(std::ceil(std::log(static_cast<double>(count)) / std::log(each))));
  std::string from, key;
  for (int i = 1; i <= joins; ++i) {
    const std::string r = "r" + std::to_string(i);
    from += std::string(i == 1 ? "" : ", ") + "restaurants " + r;
    key += std::string(i == 1 ? "" : " || '.' || ") + r + ".id";
  }
  return "(SELECT " + key + " AS k FROM " + from + " LIMIT " + std::to_string(count) + ")";
}

// The tables the app looks up or joins by a key, with that key.
inline std::vector<std::pair<std::string, std::string>> keyedTables(const Tables& tables) {
  std::vector<std::pair<std::string, std::string>> keyed;
  for (const char* table :
       {"restaurants", "states", "counties", "price_ranks", "cuisines", "restaurant_groups",
        "service_types", "place_options", "payment_options", "gallery", "restaurants_promoted",
        "app_campaigns", "app_campaign_images", "menu"}) {
    if (tables.contains(table)) keyed.emplace_back(table, "id");
  }
  keyed.emplace_back("extras", "key");
  return keyed;
}

// The table made again as it was but for its key (and its indexes), with its rows.
inline std::vector<std::string> withoutKey(const Tables& tables, const std::string& table) {
  std::vector<std::string> names, typed;
  for (const Column& column : tables.at(table)) {
    names.push_back(column.name);
    typed.push_back(column.type.empty() ? column.name : column.name + " " + column.type);
  }
  return remake(table, "(" + joined(typed, ", ") + ")", names);
}

inline std::vector<std::string> columnNames(const Tables& tables, const std::string& table) {
  std::vector<std::string> names;
  for (const Column& column : tables.at(table)) names.push_back(column.name);
  return names;
}

// Duplicate keys: the table without its key, then every row once or three times again, or the
// first key's row `count` times again.
inline Patch duplicateKeys(Draw& draw, const Tables& tables, int places) {
  const auto [table, key] = draw.pick(keyedTables(tables));
  Patch patch{withoutKey(tables, table), ""};
  const std::string columns = joined(columnNames(tables, table), ", ");
  if (draw.percent(40)) {
    const int64_t times = draw.pick(std::vector<int64_t>{1, 3});
    patch.statements.push_back("INSERT INTO " + table + "(" + columns + ") SELECT " + columns +
                               " FROM " + table + ", " + rowsOf(times, places));
    patch.about = table + " without its key, every row " + std::to_string(times + 1) + " times";
  } else {
    const int64_t count = draw.pick(std::vector<int64_t>{100, 3000, 30000});
    patch.statements.push_back("INSERT INTO " + table + "(" + columns + ") SELECT " + columns +
                               " FROM (SELECT * FROM " + table + " ORDER BY " + key +
                               " LIMIT 1), " + rowsOf(count, places));
    patch.about =
        table + " without its key, its first " + key + " " + std::to_string(count + 1) + " times";
  }
  return patch;
}

// Keys dropped: a keyed table made again without its key, or the indexes of the look-ups by
// place (and by campaign, menu, province and municipality) dropped.
inline Patch keysDropped(Draw& draw, const Tables& tables,
                         const guide::GuideDescription& description) {
  if (draw.percent(50)) {
    const auto [table, key] = draw.pick(keyedTables(tables));
    return {withoutKey(tables, table), table + " without its key"};
  }
  std::vector<std::string> indexes;
  for (const std::string& statement : guide::guideSchema(description)) {
    const std::string prefix = "CREATE INDEX ";
    if (statement.starts_with(prefix))
      indexes.push_back(
          statement.substr(prefix.size(), statement.find(' ', prefix.size()) - prefix.size()));
  }
  if (indexes.empty()) return {{}, "no index to drop"};
  if (draw.percent(50)) {
    const std::string index = draw.pick(indexes);
    return {{"DROP INDEX " + index}, "the index " + index + " dropped"};
  }
  Patch patch{{}, "every index dropped"};
  for (const std::string& index : indexes) patch.statements.push_back("DROP INDEX " + index);
  return patch;
}

// The tables of one place's rows, with the columns and values of a row of place `place` made
// from `k` (a text of each row of rowsOf).
inline std::vector<std::pair<std::string, std::string>> placeRows(const Tables& tables,
                                                                  int64_t place) {
  const std::string p = std::to_string(place);
  std::vector<std::pair<std::string, std::string>> rows = {
      {"restaurants_cuisines",
       "(restaurant_id, cuisine_id) SELECT " + p + ", (SELECT min(id) FROM cuisines)"},
      {"restaurants_service_types",
       "(restaurant_id, service_type_id) SELECT " + p + ", (SELECT min(id) FROM service_types)"},
      {"restaurants_payment_types",
       "(restaurant_id, payment_type_id) SELECT " + p + ", (SELECT min(id) FROM payment_options)"},
      {"restaurants_place_options",
       "(restaurant_id, place_option_id) SELECT " + p + ", (SELECT min(id) FROM place_options)"},
      {"restaurants_profiles",
       "(restaurant_id, data) SELECT " + p + ", (SELECT data FROM restaurants_profiles LIMIT 1)"},
      {"gallery", "(restaurant_id, description, description_en, data) SELECT " + p +
                      ", 'Vista ' || k, 'View ' || k, (SELECT data FROM gallery LIMIT 1)"},
      {"menu", "(restaurant_id, description, description_en) SELECT " + p +
                   ", 'Carta ' || k, 'Menu ' || k"},
  };
  if (tables.contains("offers")) {
    rows.emplace_back("offers",
                      "(restaurant_id, name, name_en, description, description_en, price, "
                      "valid_from, valid_to) SELECT " +
                          p +
                          ", 'Oferta ' || k, 'Offer ' || k, 'Dos por uno', 'Two for one', 5, "
                          "'2017-01-01', '2099-12-31'");
  }
  if (tables.contains("restaurants_promoted")) {
    rows.emplace_back("restaurants_promoted",
                      "(restaurant_id, valid_to, data) SELECT " + p +
                          ", '2099-12-31', (SELECT data FROM restaurants_promoted LIMIT 1)");
  }
  return rows;
}

// Many rows for one place in a table of one place, or many entries in one menu of it.
inline Patch manyForOnePlace(Draw& draw, const Tables& tables, int places, int64_t place) {
  const int64_t count = draw.pick(std::vector<int64_t>{50, 1000, 30000, 300000});
  const std::string p = std::to_string(place);
  const auto rows = placeRows(tables, place);
  if (draw.percent(15)) {
    return {
        {"INSERT INTO menu(restaurant_id, description, description_en) VALUES (" + p +
             ", 'Carta larga', 'Long menu')",
         "UPDATE restaurants SET has_menu = 1 WHERE id = " + p,
         "INSERT INTO menu_entries(menu_id, name, name_en, price, custom_category, "
         "custom_category_en) SELECT (SELECT max(id) FROM menu WHERE restaurant_id = " +
             p + "), 'Plato ' || k, 'Dish ' || k, 3, 'Platos ' || substr(k, 1, 2), 'Dishes' FROM " +
             rowsOf(count, places)},
        std::to_string(count) + " entries in a menu of place " + p};
  }
  const auto& [table, values] = draw.pick(rows);
  Patch patch{{"INSERT INTO " + table + values + " FROM " + rowsOf(count, places)},
              std::to_string(count) + " rows of " + table + " for place " + p};
  if (table == "gallery")
    patch.statements.push_back("UPDATE restaurants SET has_gallery = 1 WHERE id = " + p);
  return patch;
}

// Many rows in a table the app reads whole or scans.
inline Patch manyRead(Draw& draw, const Tables& tables, int places) {
  const int64_t count = draw.pick(std::vector<int64_t>{1000, 100000, 1000000});
  std::vector<std::pair<std::string, std::string>> rows = {
      {"extras", "(key, val) SELECT 'hs_' || k, k"},
      {"app_campaigns",
       "(action, action_value, action_value_en, position, valid_to) SELECT 'url', "
       "'https://ejemplo.cu/' || k, 'https://ejemplo.cu/en/' || k, 1, '2099-12-31'"},
      {"app_campaign_images",
       "(campaign_id, lang, data) SELECT (SELECT min(id) FROM app_campaigns), 'any', "
       "(SELECT data FROM app_campaign_images LIMIT 1)"},
      {"states", "(name) SELECT 'Provincia ' || k"},
      {"counties", "(state_id, name) SELECT (SELECT min(id) FROM states), 'Municipio ' || k"},
  };
  for (const char* lookup : {"price_ranks", "cuisines", "restaurant_groups", "service_types",
                             "place_options", "payment_options"}) {
    if (tables.contains(lookup))
      rows.emplace_back(lookup, "(name, name_en) SELECT 'Nombre ' || k, 'Name ' || k");
  }
  const auto& [table, values] = draw.pick(rows);
  return {{"INSERT INTO " + table + values + " FROM " + rowsOf(count, places)},
          std::to_string(count) + " rows added to " + table};
}

// One piece of the grammar of keys.
inline Patch keyPiece(Draw& draw, const Tables& tables, const guide::GuideDescription& description,
                      int places, int64_t heavyPlace) {
  switch (draw.below(4)) {
    case 0:
      return duplicateKeys(draw, tables, places);
    case 1:
      return keysDropped(draw, tables, description);
    case 2:
      return manyForOnePlace(draw, tables, places, heavyPlace);
    default:
      return manyRead(draw, tables, places);
  }
}

// The plan's heavy place: its first place with a position.
inline int64_t heavyPlaceOf(const guide::GuideDescription& description) {
  for (const guide::Restaurant& place : description.restaurants) {
    if (place.latitud && place.longitud) return place.id;
  }
  return description.restaurants.empty() ? 1 : description.restaurants.front().id;
}

// The seed's plan with pieces of keys added, from a draw of the seed's own: to most patches of a
// later site and some of the others (before the statement that sets their version date), and
// to some of the guides at a site's address.
inline Plan makeKeyedPlan(uint64_t seed) {
  Plan plan = makePlan(seed);
  Draw draw(seed ^ 0x6b6579735f6f6e65u);
  const guide::GuideDescription first = plan.firstGuide();
  const Tables tables = builderTables(first);
  const int64_t heavy = heavyPlaceOf(first);
  for (Step& step : plan.steps) {
    if (!step.patch.empty() && draw.percent(step.later ? 80 : 30)) {
      const int pieces = static_cast<int>(draw.between(1, 2));
      std::vector<std::string> abouts;
      for (int p = 0; p < pieces; ++p) {
        Patch piece = keyPiece(draw, tables, first, plan.places, heavy);
        step.patch.insert(step.patch.end() - 1, piece.statements.begin(), piece.statements.end());
        abouts.push_back(piece.about);
      }
      step.about += "; its patch also: " + joined(abouts, ", ");
    }
    if (step.guideDate && draw.percent(30)) {
      Patch piece = keyPiece(draw, tables, first, plan.places, heavy);
      step.guideStatements.insert(step.guideStatements.end(), piece.statements.begin(),
                                  piece.statements.end());
      step.about += "; its guide also: " + piece.about;
    }
  }
  return plan;
}

// The cases measured by hand, each a plan of one later site (a patch, or a whole guide, of
// what they hold) before the sane one.
enum class Known {
  campaignsOfOneIdByPatch,  // app_campaigns made again without its key, 3,000 campaigns of one
                            // id and 3,000 pictures of that id: a patch of 7 statements
  campaignsOfOneIdGuide,    // the same in the whole guide of a later date
  extrasRowsByPatch,        // a patch adding 2,500,000 rows to extras
};

inline Plan knownPlan(Known known) {
  Plan plan;
  plan.seed = 0;
  plan.places = 60;
  const Tables tables = builderTables(plan.firstGuide());
  std::vector<std::string> statements;
  std::string about;
  if (known == Known::extrasRowsByPatch) {
    statements = {"INSERT INTO extras(key) SELECT k FROM " + rowsOf(2'500'000, plan.places)};
    about = "2500000 rows added to extras";
  } else {
    statements = withoutKey(tables, "app_campaigns");
    statements.push_back(
        "INSERT INTO app_campaigns(id, action, action_value, action_value_en, position, "
        "valid_to) SELECT 1, 'url', 'https://ejemplo.cu/' || k, 'https://ejemplo.cu/en/' || k, "
        "1, '2099-12-31' FROM " +
        rowsOf(2999, plan.places));
    statements.push_back(
        "INSERT INTO app_campaign_images(campaign_id, lang, data) SELECT 1, 'any', (SELECT data "
        "FROM app_campaign_images WHERE campaign_id = 1 LIMIT 1) FROM " +
        rowsOf(2999, plan.places));
    about = "app_campaigns without its key, 3000 campaigns of id 1 and 3000 pictures of it";
  }
  Step step;
  step.later = true;
  step.stated = laterDate(0);
  step.info = step.stated + "|{BASE}/ios/zarbuto-" + step.stated + ".db\n";
  step.guideDate = step.stated;
  if (known == Known::campaignsOfOneIdGuide) {
    step.guideStatements = statements;
    step.about = "a later guide " + step.stated + " with " + about + "; no archive";
  } else {
    step.archive = Archive::patch;
    step.patch = statements;
    step.patch.push_back("UPDATE extras SET val = '" + step.stated +
                         "' WHERE key = 'version_date'");
    step.about = "a later guide " + step.stated + " (ordinary); archive: patch (" + about + ")";
  }
  step.runs = {kUpdate, "tap Places\n"};
  plan.steps.push_back(std::move(step));
  return plan;
}

}  // namespace hostile_site
