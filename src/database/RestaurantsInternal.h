// Pieces shared by the files that implement Restaurants: the guide being opened, the name
// search entries, the user-defaults keys and small helpers.
// Private to src/database (the Restaurants*.cpp files).
// Thread contract: as Restaurants: used under its exclusion.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "database/Province.h"
#include "database/Restaurants.h"
#include "platform/services/Database.h"

// Everything that describes one opened guide. Built apart from the object's fields and
// installed in one step, so a failed open leaves the guide in use untouched.
struct Restaurants::Guide {
  std::shared_ptr<platform::DatabaseQueue> dbq;
  std::string path;
  std::optional<platform::NSDate> versionDate;
  std::map<int64_t, std::shared_ptr<Province>> provinces;
  std::unordered_map<int64_t, int64_t> munToProv;
  std::unordered_map<int64_t, int64_t> ridToMun;
  std::unordered_map<int64_t, std::vector<int64_t>> restCuisines;
};

// A place's display name, with its lower-case form and scalar values made on first need.
struct Restaurants::NameEntry {
  std::string name;
  bool prepared = false;
  std::string lower;
  std::u32string scalars;
};

// A place's search name and its initial.
struct Restaurants::SearchNameEntry {
  std::string searchName;
  std::string initial;
};

namespace restaurants_detail {

// The developer switch that keeps superseded guide files (the patch key is in DefaultKeys).
inline constexpr const char* kKeepOldDatabasesKey = "dev-keep-old-dbs";

inline constexpr const char* kProbe = "SELECT id FROM price_ranks LIMIT 1";
inline constexpr const char* kVersionDateQuery =
    "SELECT val FROM extras WHERE key = 'version_date'";
// The same, naming the file's own schema: a patch's connection may hold temporary tables or
// views of the same names, which would otherwise answer in place of the file's.
inline constexpr const char* kMainProbe = "SELECT id FROM main.price_ranks LIMIT 1";
inline constexpr const char* kMainVersionDateQuery =
    "SELECT val FROM main.extras WHERE key = 'version_date'";
inline constexpr const char* kDidReloadNotification = "RestaurantsDidReload";

// "es" selects the plain columns, any other language the "_en" ones.
inline std::string languageColumn(const std::string& lang, std::string_view column) {
  std::string out(column);
  if (lang != "es") out += "_en";
  return out;
}

// Queues "RestaurantsDidReload" (no object) to be posted on the main thread.
void postDidReload();

}  // namespace restaurants_detail
