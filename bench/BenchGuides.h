// Guides and folders for the database benchmarks: synthetic guides cached on disk by size and
// seed (and by the length of the first place's texts, when made long), a temporary folder for the
// run, data containers that hold a guide in Documents, the 1,000-statement patch, the process's
// resident memory and the reading of list arguments.
//
// Cached guides live in ZARBUTO_BENCH_GUIDES, else in the build folder's "bench-guides"; a
// cached file is reused only when it opens with the benchmark key and holds the expected
// version and number of places, otherwise it is built again. Containers link (or copy) the
// cached guide into their Documents, so nothing the benchmarks do touches the cache.
// Thread contract: main thread (the data container's home is process-wide).
// Ownership: the run folder is removed when its `RunFolder` is destroyed.
#pragma once

#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "RawDatabase.h"
#include "guide/GuideBuilder.h"
#include "platform/foundation/Container.h"

#ifndef ZARBUTO_BENCH_CACHE_DIR
#define ZARBUTO_BENCH_CACHE_DIR "build/bench-guides"
#endif

namespace bench {

// Ten characters, letters and punctuation, no single quote: the key of the benchmark guides.
inline constexpr const char* kBenchGuideKey = "b3nch;K3y!";
inline constexpr const char* kVersionDate = "20170301";
inline constexpr const char* kPatchedDate = "20170315";
inline constexpr uint64_t kSeed = 7;
// Profile, gallery, promotion and campaign pictures are padded to this size.
inline constexpr size_t kPictureBytes = 2048;

inline std::string cacheFolder() {
  if (const char* folder = std::getenv("ZARBUTO_BENCH_GUIDES"); folder != nullptr && *folder) {
    return folder;
  }
  return ZARBUTO_BENCH_CACHE_DIR;
}

// Offers and promotions given to every province in these numbers (SyntheticOptions); 0 leaves
// the drawn ones (about one place in five with an offer, one in ten promoted).
struct Commerce {
  int offersPerProvince = 0;
  int promotionsPerProvince = 0;
};

// Whether a guide file opens with the benchmark key and holds the expected guide.
inline bool guideLooksRight(const std::string& path, int places, Commerce commerce,
                            const std::optional<guide::LongTexts>& longTexts = std::nullopt,
                            const std::optional<guide::LongTexts>& longCuisines = std::nullopt) {
  if (!std::filesystem::exists(path)) return false;
  RawDatabase db(path, SQLITE_OPEN_READONLY, kBenchGuideKey);
  std::string version;
  int64_t count = -1;
  db.query("SELECT val FROM extras WHERE key = 'version_date'", {},
           [&](sqlite3_stmt* row) { version = std::string(textColumn(row, 0)); });
  db.query("SELECT count(*) FROM restaurants", {},
           [&](sqlite3_stmt* row) { count = sqlite3_column_int64(row, 0); });
  if (version != kVersionDate || count != places) return false;
  // Guides cached before the synthetic guides took the price filter's ranks (2 to 6) are made
  // again.
  int64_t lowestRank = -1, highestRank = -1;
  db.query("SELECT min(id), max(id) FROM price_ranks", {}, [&](sqlite3_stmt* row) {
    lowestRank = sqlite3_column_int64(row, 0);
    highestRank = sqlite3_column_int64(row, 1);
  });
  if (lowestRank != 2 || highestRank != 6) return false;
  if (longTexts) {
    int64_t length = -1;
    db.query("SELECT length(name) FROM restaurants WHERE id = 1", {},
             [&](sqlite3_stmt* row) { length = sqlite3_column_int64(row, 0); });
    if (length != static_cast<int64_t>(longTexts->characters)) return false;
  }
  if (longCuisines) {
    int64_t length = -1;
    db.query("SELECT length(name) FROM cuisines WHERE id = 1", {},
             [&](sqlite3_stmt* row) { length = sqlite3_column_int64(row, 0); });
    if (length != static_cast<int64_t>(longCuisines->characters)) return false;
  }
  const auto rows = [&](const char* table) {
    int64_t n = -1;
    db.query(std::string("SELECT count(*) FROM ") + table, {},
             [&](sqlite3_stmt* row) { n = sqlite3_column_int64(row, 0); });
    return n;
  };
  constexpr int kProvinces = 9;
  return (commerce.offersPerProvince == 0 ||
          rows("offers") == int64_t{kProvinces} * commerce.offersPerProvince) &&
         (commerce.promotionsPerProvince == 0 ||
          rows("restaurants_promoted") == int64_t{kProvinces} * commerce.promotionsPerProvince);
}

// The path of the cached synthetic guide of `places` places, built first when missing.
// `longTexts`: the first place's texts made that long; `longCuisines`: every cuisine's names
// (SyntheticOptions).
inline std::string cachedGuide(int places, Commerce commerce = {},
                               const std::optional<guide::LongTexts>& longTexts = std::nullopt,
                               const std::optional<guide::LongTexts>& longCuisines = std::nullopt) {
  const std::filesystem::path folder = cacheFolder();
  std::filesystem::create_directories(folder);
  std::string name = "guide-" + std::to_string(places) + "-seed" + std::to_string(kSeed) + "-pic" +
                     std::to_string(kPictureBytes);
  if (commerce.offersPerProvince > 0) {
    name += "-offers" + std::to_string(commerce.offersPerProvince);
  }
  if (commerce.promotionsPerProvince > 0) {
    name += "-promos" + std::to_string(commerce.promotionsPerProvince);
  }
  if (longTexts) {
    name += longTexts->spaces ? "-words" : "-word";
    if (longTexts->spaces && longTexts->drawnWordLetters > 0) {
      name += "-drawn" + std::to_string(longTexts->drawnWordLetters) + "-";
    }
    name += std::to_string(longTexts->characters);
  }
  if (longCuisines) {
    name += std::string("-cuisines-") + (longCuisines->spaces ? "words" : "word") +
            std::to_string(longCuisines->characters);
  }
  const std::string path = (folder / (name + ".db")).string();
  if (guideLooksRight(path, places, commerce, longTexts, longCuisines)) return path;
  std::fprintf(stderr, "Building the %d-place guide in %s ...\n", places, path.c_str());
  guide::SyntheticOptions options;
  options.places = places;
  options.seed = kSeed;
  options.pictureBytes = kPictureBytes;
  options.versionDate = kVersionDate;
  if (commerce.offersPerProvince > 0) options.offersPerProvince = commerce.offersPerProvince;
  if (commerce.promotionsPerProvince > 0) {
    options.promotionsPerProvince = commerce.promotionsPerProvince;
  }
  options.longTexts = longTexts;
  options.longCuisines = longCuisines;
  std::string error;
  if (!guide::buildSyntheticGuide(options, path, std::string(kBenchGuideKey), &error)) {
    throw std::runtime_error("cannot build the benchmark guide: " + error);
  }
  return path;
}

// A temporary folder for one run, removed with everything in it at the end.
class RunFolder final {
 public:
  RunFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zarbuto-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temp folder");
    path_ = pattern;
  }
  ~RunFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A data container whose Documents holds one guide, "zarbuto-<version>.db".
struct Home {
  std::string root;
  std::string guidePath;

  void enter() const { platform::setContainerHome(root); }
  std::string documents() const { return root + "/Documents"; }
  std::string caches() const { return root + "/Library/Caches"; }
  std::string indexPath() const { return caches() + "/fts.db"; }
  std::string support() const { return root + "/Library/Application Support"; }
};

inline Home makeHome(const std::string& root, const std::string& guide) {
  Home home{root, root + "/Documents/zarbuto-" + kVersionDate + ".db"};
  std::filesystem::create_directories(home.documents());
  std::filesystem::create_directories(home.caches());
  std::filesystem::create_directories(home.support());
  std::error_code linkError;
  std::filesystem::create_hard_link(guide, home.guidePath, linkError);
  if (linkError) std::filesystem::copy_file(guide, home.guidePath);
  return home;
}

// The 1,000 statements of the benchmark patch: 999 place updates, then the new version date.
inline std::vector<std::string> patchStatements() {
  std::vector<std::string> statements;
  for (int id = 1; id <= 999; ++id) {
    statements.push_back("UPDATE restaurants SET phone = '+53 7 86" + std::to_string(10000 + id) +
                         "', oof = 0 WHERE id = " + std::to_string(id));
  }
  statements.push_back(std::string("UPDATE extras SET val = '") + kPatchedDate +
                       "' WHERE key = 'version_date'");
  return statements;
}

// Resident memory of the process, in bytes, after giving freed heap back to the system.
inline int64_t residentBytes() {
  malloc_trim(0);
  std::ifstream statm("/proc/self/statm");
  int64_t size = 0;
  int64_t resident = 0;
  statm >> size >> resident;
  return resident * static_cast<int64_t>(sysconf(_SC_PAGESIZE));
}

// The non-empty items of a comma-separated list ("1000,50000").
inline std::vector<std::string> commaSeparated(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    if (!item.empty()) out.push_back(item);
  }
  return out;
}

inline double megabytes(int64_t bytes) {
  return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

}  // namespace bench
