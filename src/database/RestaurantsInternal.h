// Pieces shared by the files that implement Restaurants: the guide being opened, the name
// search entries, the user-defaults keys and small helpers.
// Private to src/database (the Restaurants*.cpp files).
// Thread contract: as Restaurants: used under its exclusion.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/DefaultKeys.h"
#include "core/NotificationNames.h"
#include "database/GuideStatements.h"
#include "database/PlaceCuisines.h"
#include "database/PlaceMunicipalities.h"
#include "database/PlaceTable.h"
#include "database/Province.h"
#include "database/Restaurants.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/services/Database.h"

// Everything that describes one opened guide. Built apart from the object's fields and
// installed in one step, so a failed open leaves the guide in use untouched.
struct Restaurants::Guide {
  std::shared_ptr<platform::DatabaseQueue> dbq;
  std::string path;
  std::optional<platform::NSDate> versionDate;
  std::map<int64_t, std::shared_ptr<Province>> provinces;
  std::unordered_map<int64_t, int64_t> munToProv;
  PlaceMunicipalities ridToMun;
  // The promotions by the province of their place, each list by promotion.
  std::unordered_map<int64_t, std::vector<PromotedPlace>> promoted;
  // A side index built for this guide apart ("fts-next.db" in Caches), to take the place of
  // "fts.db" when the guide is put in place.
  std::optional<std::string> preparedIndex;
  // The language the provinces were named in.
  std::string lang;
};

// What an open found.
struct Restaurants::Opening {
  std::optional<Guide> guide;      // the guide to put in place; nothing when none is usable
  std::vector<std::string> older;  // the candidates to give up once it is in place
  bool reloadQueued = false;       // a patch was applied: the reload that opens it is queued
  bool patchLeft = false;          // a pending patch is left to a worker
};

// A guide prepared ahead of its open, and the candidate files of Documents as they were then.
struct Restaurants::Prepared {
  Opening opening;
  std::vector<std::pair<std::string, platform::FileIdentity>> files;
};

// What the checks of one file found while it kept its identity.
struct Restaurants::KnownFile {
  platform::FileIdentity identity;
  std::optional<platform::NSDate> date;  // the version date; nothing when it does not verify
};

// Work of the object on the shared operation queue (deferred patches, side-index builds, place
// tables), counted so that tests can wait for it.
class Restaurants::BackgroundWork final {
 public:
  // Runs `fn` on the shared operation queue.
  void run(std::function<void()> fn);
  // Until nothing started by run() is waiting or running.
  void waitUntilIdle();

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  int running_ = 0;  // guarded by mutex_
};

// What a change of guide sets aside: the guide before's connections, maps, caches and place
// table, and the guide files it supersedes, until they are freed and deleted (release()).
class Restaurants::Retired final {
 public:
  Retired() = default;
  Retired(Retired&&) = default;
  Retired& operator=(Retired&&) = default;

  // Keeps a value until release().
  template <typename T>
  void keep(T value) {
    held_.push_back(std::make_shared<T>(std::move(value)));
  }
  // A superseded guide file: deleted by release() while it is still the file it is now (a file
  // written at that path meanwhile is left alone).
  void supersede(const std::string& path);
  // Frees what it keeps (closing the connections), then deletes the superseded files.
  void release();

 private:
  std::vector<std::shared_ptr<void>> held_;
  std::vector<std::pair<std::string, std::optional<platform::FileIdentity>>> files_;
};

// A place's display name, with its lower-case form and the scalar values the edit distance
// looks at (editDistanceScalars). Immutable once cached.
struct Restaurants::NameEntry {
  std::string name;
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
inline constexpr const char* kKeepOldDatabasesKey = DefaultKeys::keepOldDatabases;

inline constexpr const char* kProbe = "SELECT id FROM price_ranks LIMIT 1";
inline constexpr const char* kVersionDateQuery = guide_statements::kVersionDate;
// The same, naming the file's own schema: a patch's connection may hold temporary tables or
// views of the same names, which would otherwise answer in place of the file's.
inline constexpr const char* kMainProbe = "SELECT id FROM main.price_ranks LIMIT 1";
inline constexpr const char* kMainVersionDateQuery =
    "SELECT val FROM main.extras WHERE key = 'version_date'";
inline constexpr const char* kDidReloadNotification = NotificationNames::restaurantsDidReload;
// The guide files of Documents that passed "PRAGMA quick_check" (and, from this version on, a
// guide's bounds) as they are: file name -> FileIdentity text. A file changed or replaced since
// has another identity and is checked again.
inline constexpr const char* kCheckedGuidesKey = "checked-guides";
// The side index, the one being built for the guide in use, and one built for a guide prepared
// ahead of its open (in Caches).
inline constexpr const char* kIndexName = "fts.db";
inline constexpr const char* kIndexBuildSuffix = ".part";
inline constexpr const char* kPreparedIndexName = "fts-next.db";

// "es" selects the plain columns, any other language the "_en" ones.
using guide_statements::languageColumn;

// Queues "RestaurantsDidReload" (no object) to be posted on the main thread.
void postDidReload();

}  // namespace restaurants_detail
