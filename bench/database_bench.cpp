// Benchmarks of the database object on synthetic guides of 1,000, 10,000 and 50,000 places,
// each beside its baseline: the same SQL through the bare engine (DatabaseBaselines.h).
//
// Every benchmark "BM_X/<places>[/<arg>]" has its baseline "BM_X_Baseline/<places>[/<arg>]"
// registered right after it, so both run in the same process, one after the other. At the end
// a table of object time, baseline time and ratio is printed. Guides are built once and cached
// on disk (BenchGuides.h); each run works in containers of its own under a temporary folder.
// Run: database_bench [--benchmark_filter=REGEX] [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BenchGuides.h"
#include "DatabaseBaselines.h"
#include "RatioReporter.h"
#include "core/DefaultKeys.h"
#include "database/Filters.h"
#include "database/Restaurants.h"
#include "database/SearchText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"

namespace {

using namespace bench;
namespace fs = std::filesystem;

constexpr int kSizes[] = {1000, 10000, 50000};
constexpr const char* kTerm = "taberna";
constexpr double kMinTime = 0.3;

// What the benchmarks of one guide size share; made on first use, so a filtered run builds
// only the guides it needs.
struct SizeFixture {
  int places = 0;
  Home query;  // the opened object and the baseline connections
  Home open;   // opening benchmarks (the side index is deleted there)
  Home patch;  // patch benchmarks (patched guides appear in its Documents)
  std::shared_ptr<Restaurants> object;
  std::unique_ptr<RawDatabase> guide;
  std::unique_ptr<RawDatabase> index;
  baseline::LookupData lookup;
  IdSet allIds;
  std::set<int64_t> municipalities;     // those of province 1
  std::shared_ptr<Restaurants> tabled;  // a second object with its place table, made on use
  std::unique_ptr<RawDatabase> paged;   // a baseline connection with the object's page cache
  std::string patchFile;                // the 1,000-statement patch, copied before each use
};

RunFolder& runFolder() {
  static RunFolder folder;
  return folder;
}

std::map<int, std::unique_ptr<SizeFixture>>& fixtures() {
  static std::map<int, std::unique_ptr<SizeFixture>> all;
  return all;
}

// Checks that the object and the baselines answer alike, so that the pairs measure the same
// work; a difference is printed (and leaves the figures in doubt).
void checkAgreement(SizeFixture& f) {
  auto complain = [&](const std::string& what) {
    std::fprintf(stderr, "warning: object and baseline differ on %s (%d places)\n", what.c_str(),
                 f.places);
  };
  for (int64_t id = 1; id <= 50; ++id) {
    if (f.object->brief(id) != baseline::brief(*f.guide, f.lookup, id)) complain("brief");
    if (f.object->info(id) != baseline::info(*f.guide, f.lookup, id)) complain("info");
    if (f.object->profileImage(id) != baseline::profileImage(*f.guide, id)) complain("picture");
  }
  for (const char* prefix : {"c", "caf", "cafete"}) {
    const IdSet object = f.object->fullTextSearch(prefix);
    const std::vector<int64_t> raw =
        baseline::fullTextSearch(*f.index, search_text::matchExpression(prefix));
    if (object != IdSet::fromUnsorted(raw)) complain("text search");
  }
  Filters filters;
  filters.municipalities = f.municipalities;
  filters.prices = {2, 3};
  filters.cuisines = {1, 4};
  const std::vector<int64_t> raw = baseline::filter(*f.guide, f.lookup, filters.municipalities,
                                                    filters.prices, filters.cuisines);
  if (f.object->restaurantIds(filters, true) != IdSet::fromUnsorted(raw)) {
    complain("filter");
  }
  for (std::string term : {"", "taberna"}) {
    auto object = f.object->searchByName(f.allIds, term);
    auto plain = baseline::searchByName(*f.guide, f.allIds, term);
    if (object.size() != plain.size()) complain("name search");
    // Entries that tie on every key may come in either order; compare the initials' runs.
    for (size_t i = 0; i < object.size() && i < plain.size(); ++i) {
      if (object[i].second != plain[i].second) {
        complain("name search order");
        break;
      }
    }
  }
}

SizeFixture& fixture(int places) {
  auto& all = fixtures();
  if (auto it = all.find(places); it != all.end()) return *it->second;
  const std::string cached = cachedGuide(places);
  auto f = std::make_unique<SizeFixture>();
  f->places = places;
  const std::string root = runFolder().path() + "/" + std::to_string(places);
  f->query = makeHome(root + "-query", cached);
  f->open = makeHome(root + "-open", cached);
  f->patch = makeHome(root + "-patch", cached);
  f->query.enter();
  f->object = Restaurants::create();
  if (!f->object->ready()) throw std::runtime_error("the benchmark guide does not open");
  f->object->setLang("en");
  f->guide =
      std::make_unique<RawDatabase>(f->query.guidePath, SQLITE_OPEN_READONLY, kBenchGuideKey);
  f->index = std::make_unique<RawDatabase>(f->query.indexPath(), SQLITE_OPEN_READONLY);
  f->lookup = baseline::loadLookupData(*f->guide);
  std::vector<int64_t> ids;
  for (int id = 1; id <= places; ++id) ids.push_back(id);
  f->allIds = IdSet::fromAscending(std::move(ids));
  for (const auto& [id, name] : f->object->province(1)->municipalities) {
    f->municipalities.insert(id);
  }
  checkAgreement(*f);
  f->patchFile = root + "-patch.db";
  std::string error;
  if (!guide::buildPatch(patchStatements(), f->patchFile, &error)) {
    throw std::runtime_error("cannot build the patch: " + error);
  }
  return *all.emplace(places, std::move(f)).first->second;
}

// Runs `body(fixture)` with the fixture of the benchmark's guide size (argument 0); a fixture
// that cannot be made skips the benchmark with the reason.
template <typename Body>
void withFixture(benchmark::State& state, Body&& body) {
  SizeFixture* f = fixtureOrSkip(
      state, [&]() -> SizeFixture& { return fixture(static_cast<int>(state.range(0))); });
  if (f == nullptr) return;
  f->query.enter();
  body(*f);
}

int64_t nextId(int64_t& cursor, int places) {
  cursor = cursor % places + 1;
  return cursor;
}

// --- Opening --------------------------------------------------------------------------------

void openObject(benchmark::State& state, bool cold) {
  withFixture(state, [&](SizeFixture& f) {
    f.open.enter();
    std::error_code ignored;
    if (!cold) Restaurants::create();  // leaves a current side index
    for (auto _ : state) {
      state.PauseTiming();
      if (cold) fs::remove(f.open.indexPath(), ignored);
      state.ResumeTiming();
      std::shared_ptr<Restaurants> opened = Restaurants::create();
      if (!opened->ready() || !opened->hasSearchIndex()) {
        state.SkipWithError("the guide did not open");
        break;
      }
      state.PauseTiming();
      opened.reset();
      state.ResumeTiming();
    }
  });
}

void openBaseline(benchmark::State& state, bool cold) {
  withFixture(state, [&](SizeFixture& f) {
    std::error_code ignored;
    if (!cold) baseline::openGuide(f.open);
    for (auto _ : state) {
      state.PauseTiming();
      if (cold) fs::remove(f.open.indexPath(), ignored);
      state.ResumeTiming();
      baseline::OpenedGuide opened = baseline::openGuide(f.open);
      state.PauseTiming();
      benchmark::DoNotOptimize(opened.checksum);
      opened = {};
      state.ResumeTiming();
    }
  });
}

// Opening a keyed file and reading its first page: the cost of one key derivation.
void keyedProbe(benchmark::State& state) {
  withFixture(state, [&](SizeFixture& f) {
    for (auto _ : state) {
      RawDatabase db(f.query.guidePath, SQLITE_OPEN_READONLY, kBenchGuideKey);
      db.query("SELECT id FROM price_ranks LIMIT 1", {}, [](sqlite3_stmt*) {});
    }
  });
}

// --- Search ---------------------------------------------------------------------------------

std::string prefixOf(int64_t letters) {
  return std::string("cafete").substr(0, static_cast<size_t>(letters));
}

void fullTextObject(benchmark::State& state) {
  withFixture(state, [&](SizeFixture& f) {
    const std::string prefix = prefixOf(state.range(1));
    size_t found = 0;
    for (auto _ : state) found = f.object->fullTextSearch(prefix).size();
    state.counters["found"] = static_cast<double>(found);
  });
}

void fullTextBaseline(benchmark::State& state) {
  withFixture(state, [&](SizeFixture& f) {
    const std::string expression = search_text::matchExpression(prefixOf(state.range(1)));
    size_t found = 0;
    for (auto _ : state) found = baseline::fullTextSearch(*f.index, expression).size();
    state.counters["found"] = static_cast<double>(found);
  });
}

// CPU time of the calling thread, in milliseconds (not disturbed by other busy processes).
double threadMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The search runs on the main thread as a person types, so once the names are cached it must
// stay well inside a 60 Hz frame (16.7 ms) on a guide of 10,000 places: "frame" is the share of
// one frame a search takes, in CPU time.
constexpr double kFrameMilliseconds = 1000.0 / 60;

void nameSearchObject(benchmark::State& state, std::string term, bool first) {
  withFixture(state, [&](SizeFixture& f) {
    f.object->searchByName(f.allIds, term);  // names cached (unless cleared below)
    size_t found = 0;
    double milliseconds = 0;
    for (auto _ : state) {
      if (first) {
        state.PauseTiming();
        f.object->reload();  // empties the name caches
        state.ResumeTiming();
      }
      const double start = threadMilliseconds();
      found = f.object->searchByName(f.allIds, term).size();
      milliseconds += threadMilliseconds() - start;
    }
    state.counters["found"] = static_cast<double>(found);
    if (!first) {
      state.counters["frame"] =
          benchmark::Counter(milliseconds / kFrameMilliseconds, benchmark::Counter::kAvgIterations);
    }
  });
}

// With `fresh`, each search runs on a newly opened connection (an empty page cache), as the
// object's first search after a reload does.
void nameSearchBaseline(benchmark::State& state, std::string term, bool fresh) {
  withFixture(state, [&](SizeFixture& f) {
    size_t found = 0;
    for (auto _ : state) {
      std::unique_ptr<RawDatabase> connection;
      if (fresh) {
        state.PauseTiming();
        connection =
            std::make_unique<RawDatabase>(f.query.guidePath, SQLITE_OPEN_READONLY, kBenchGuideKey);
        connection->query("SELECT id FROM price_ranks LIMIT 1", {}, [](sqlite3_stmt*) {});
        state.ResumeTiming();
      }
      found = baseline::searchByName(fresh ? *connection : *f.guide, f.allIds, term).size();
      if (fresh) {
        state.PauseTiming();
        connection.reset();
        state.ResumeTiming();
      }
    }
    state.counters["found"] = static_cast<double>(found);
  });
}

const std::set<int64_t> kPrices = {2, 3};
const std::set<int64_t> kCuisines = {1, 4};

void filterObject(benchmark::State& state, bool choices) {
  withFixture(state, [&](SizeFixture& f) {
    Filters filters;
    filters.municipalities = f.municipalities;
    if (choices) {
      filters.prices = kPrices;
      filters.cuisines = kCuisines;
    }
    size_t found = 0;
    for (auto _ : state) found = f.object->restaurantIds(filters, true).size();
    state.counters["found"] = static_cast<double>(found);
  });
}

void filterBaseline(benchmark::State& state, bool choices) {
  withFixture(state, [&](SizeFixture& f) {
    const std::set<int64_t> none;
    size_t found = 0;
    for (auto _ : state) {
      found = baseline::filter(*f.guide, f.lookup, f.municipalities, choices ? kPrices : none,
                               choices ? kCuisines : none)
                  .size();
    }
    state.counters["found"] = static_cast<double>(found);
  });
}

// Every entry of every filter pane chosen: the municipalities of province 1, every cuisine of
// the guide and the five price ranks of the price filter (2 to 6), closed places hidden.
Filters everyFilter(const SizeFixture& f) {
  Filters filters;
  filters.municipalities = f.municipalities;
  for (const auto& [id, name] : f.lookup.cuisineNames) filters.cuisines.insert(id);
  filters.prices = {2, 3, 4, 5, 6};
  return filters;
}

// With `table`, through an object whose place table is loaded, as the search screen has it once
// the guide is open; without, through the statement.
void filterAllObject(benchmark::State& state, bool table) {
  withFixture(state, [&](SizeFixture& f) {
    if (table && !f.tabled) {
      f.tabled = Restaurants::create();
      f.tabled->loadPlaceTable();
    }
    Restaurants& object = table ? *f.tabled : *f.object;
    const Filters filters = everyFilter(f);
    if (object.restaurantIds(filters, true) !=
        IdSet::fromUnsorted(baseline::filter(*f.guide, f.lookup, filters.municipalities,
                                             filters.prices, filters.cuisines))) {
      std::fprintf(stderr, "warning: object and baseline differ on the full filter (%d places)\n",
                   f.places);
    }
    size_t found = 0;
    for (auto _ : state) found = object.restaurantIds(filters, true).size();
    state.counters["found"] = static_cast<double>(found);
  });
}

// On a connection that keeps as many decrypted pages as the object's guide connection (8 MiB;
// the engine's default, which the other baselines keep, is 2 MiB), so that the ratio shows what
// the object adds, not what its page cache saves.
void filterAllBaseline(benchmark::State& state) {
  withFixture(state, [&](SizeFixture& f) {
    if (!f.paged) {
      f.paged =
          std::make_unique<RawDatabase>(f.query.guidePath, SQLITE_OPEN_READONLY, kBenchGuideKey);
      f.paged->exec("PRAGMA cache_size = -8192");
    }
    const Filters filters = everyFilter(f);
    size_t found = 0;
    for (auto _ : state) {
      found = baseline::filter(*f.paged, f.lookup, filters.municipalities, filters.prices,
                               filters.cuisines)
                  .size();
    }
    state.counters["found"] = static_cast<double>(found);
  });
}

// --- Place details and pictures -------------------------------------------------------------

void infoObject(benchmark::State& state) {
  withFixture(state, [&](SizeFixture& f) {
    int64_t cursor = 0;
    for (auto _ : state) benchmark::DoNotOptimize(f.object->info(nextId(cursor, f.places)));
  });
}

void infoBaseline(benchmark::State& state) {
  withFixture(state, [&](SizeFixture& f) {
    int64_t cursor = 0;
    for (auto _ : state) {
      benchmark::DoNotOptimize(baseline::info(*f.guide, f.lookup, nextId(cursor, f.places)));
    }
  });
}

// Without `cached`, every call misses: the brief cache is emptied each time the places have
// all been asked for once (by setting the language again).
void briefObject(benchmark::State& state, bool cached) {
  withFixture(state, [&](SizeFixture& f) {
    const int span = cached ? 100 : f.places;
    int64_t cursor = 0;
    f.object->setLang("en");
    for (int id = 1; cached && id <= span; ++id) f.object->brief(id);
    for (auto _ : state) {
      if (!cached && cursor == span) {
        state.PauseTiming();
        f.object->setLang("en");
        state.ResumeTiming();
      }
      benchmark::DoNotOptimize(f.object->brief(nextId(cursor, span)));
    }
  });
}

void briefBaseline(benchmark::State& state) {
  withFixture(state, [&](SizeFixture& f) {
    int64_t cursor = 0;
    for (auto _ : state) {
      benchmark::DoNotOptimize(baseline::brief(*f.guide, f.lookup, nextId(cursor, f.places)));
    }
  });
}

// Without `cached`, the places are asked for in turn, more of them than the cache holds, so
// every call misses; with `cached`, the same 100 places are asked for again and again.
void profileObject(benchmark::State& state, bool cached) {
  withFixture(state, [&](SizeFixture& f) {
    const int span = cached ? 100 : f.places;
    int64_t cursor = 0;
    for (auto _ : state) benchmark::DoNotOptimize(f.object->profileImage(nextId(cursor, span)));
  });
}

void profileBaseline(benchmark::State& state) {
  withFixture(state, [&](SizeFixture& f) {
    int64_t cursor = 0;
    for (auto _ : state) {
      benchmark::DoNotOptimize(baseline::profileImage(*f.guide, nextId(cursor, f.places)));
    }
  });
}

// --- Patch ----------------------------------------------------------------------------------

// The app applies only a patch of its own folder for patches (Application Support), where the
// downloader unpacks it.
std::string pendingPatchPath(const SizeFixture& f) {
  return f.patch.support() + "/" + guide::patchFileName(kVersionDate, kPatchedDate);
}

// Leaves the patch container as it was made: the guide alone in Documents, the patch pending
// in Application Support (without telling anyone yet).
void preparePatch(const SizeFixture& f) {
  std::error_code ignored;
  fs::remove(f.patch.documents() + "/zarbuto-" + kPatchedDate + ".db", ignored);
  fs::copy_file(f.patchFile, pendingPatchPath(f), fs::copy_options::overwrite_existing);
}

void patchObject(benchmark::State& state) {
  withFixture(state, [&](SizeFixture& f) {
    f.patch.enter();
    preparePatch(f);  // a patched guide left in Documents would be opened instead
    std::shared_ptr<Restaurants> object = Restaurants::create();
    const std::optional<platform::NSDate> date = object->databaseVersionDate();
    if (!date) {
      state.SkipWithError("the patch guide does not open");
      return;
    }
    for (auto _ : state) {
      state.PauseTiming();
      preparePatch(f);
      platform::NSUserDefaults::standardUserDefaults().setString(DefaultKeys::patchAvailable,
                                                                 pendingPatchPath(f));
      state.ResumeTiming();
      if (!object->applyPatches(*date, f.patch.guidePath)) {
        state.SkipWithError("the patch was not applied");
        break;
      }
    }
    preparePatch(f);
  });
}

void patchBaseline(benchmark::State& state) {
  withFixture(state, [&](SizeFixture& f) {
    for (auto _ : state) {
      state.PauseTiming();
      preparePatch(f);
      state.ResumeTiming();
      if (!baseline::applyPatch(f.patch, pendingPatchPath(f))) {
        state.SkipWithError("the patch was not applied");
        break;
      }
    }
    preparePatch(f);
  });
}

// --- Memory ---------------------------------------------------------------------------------

// Resident memory before and after reading every brief, then every profile picture, of the
// guide through a freshly opened object.
void memoryObject(benchmark::State& state) {
  withFixture(state, [&](SizeFixture& f) {
    for (auto _ : state) {
      state.PauseTiming();
      std::shared_ptr<Restaurants> object = Restaurants::create();
      object->setLang("en");
      const int64_t before = residentBytes();
      state.ResumeTiming();
      for (int id = 1; id <= f.places; ++id) benchmark::DoNotOptimize(object->brief(id));
      state.PauseTiming();
      const int64_t afterBriefs = residentBytes();
      state.ResumeTiming();
      int64_t pictureBytes = 0;
      for (int id = 1; id <= f.places; ++id) {
        pictureBytes += static_cast<int64_t>(object->profileImage(id).size());
      }
      state.PauseTiming();
      const int64_t after = residentBytes();
      const Restaurants::CacheSizes sizes = object->cacheSizes();
      state.counters["rss_before_MB"] = megabytes(before);
      state.counters["briefs_growth_MB"] = megabytes(afterBriefs - before);
      state.counters["pictures_growth_MB"] = megabytes(after - afterBriefs);
      state.counters["rss_after_MB"] = megabytes(after);
      state.counters["pictures_read_MB"] = megabytes(pictureBytes);
      state.counters["cached_briefs"] = static_cast<double>(sizes.briefs);
      state.counters["cached_pictures"] = static_cast<double>(sizes.profiles);
      object.reset();
      state.counters["rss_released_MB"] = megabytes(residentBytes());
      state.ResumeTiming();
    }
  });
}

void memoryBaseline(benchmark::State& state) {
  withFixture(state, [&](SizeFixture& f) {
    for (auto _ : state) {
      state.PauseTiming();
      RawDatabase db(f.query.guidePath, SQLITE_OPEN_READONLY, kBenchGuideKey);
      const int64_t before = residentBytes();
      state.ResumeTiming();
      for (int id = 1; id <= f.places; ++id) {
        benchmark::DoNotOptimize(baseline::brief(db, f.lookup, id));
      }
      state.PauseTiming();
      const int64_t afterBriefs = residentBytes();
      state.ResumeTiming();
      int64_t pictureBytes = 0;
      for (int id = 1; id <= f.places; ++id) {
        pictureBytes += static_cast<int64_t>(baseline::profileImage(db, id).size());
      }
      state.PauseTiming();
      const int64_t after = residentBytes();
      state.counters["rss_before_MB"] = megabytes(before);
      state.counters["briefs_growth_MB"] = megabytes(afterBriefs - before);
      state.counters["pictures_growth_MB"] = megabytes(after - afterBriefs);
      state.counters["rss_after_MB"] = megabytes(after);
      state.counters["pictures_read_MB"] = megabytes(pictureBytes);
      state.ResumeTiming();
    }
  });
}

// --- Registration ---------------------------------------------------------------------------

// Iterations of the slow benchmarks, fixed so that the whole run stays within minutes.
int64_t slowIterations(int places, int64_t small, int64_t medium, int64_t large) {
  return places <= 1000 ? small : places <= 10000 ? medium : large;
}

// Registers a benchmark whose first argument is the number of places.
template <typename Fn>
benchmark::internal::Benchmark* add(const std::string& name, std::vector<int64_t> args, Fn&& fn) {
  return benchmark::RegisterBenchmark(name.c_str(), std::forward<Fn>(fn))
      ->Args(args)
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond);
}

template <typename Fn>
benchmark::internal::Benchmark* add(const std::string& name, int places, Fn&& fn) {
  return add(name, std::vector<int64_t>{places}, std::forward<Fn>(fn));
}

void registerAll() {
  for (int n : kSizes) {
    const int64_t opens = slowIterations(n, 20, 8, 3);
    add("BM_OpenCold", n, [](auto& s) { openObject(s, true); })->Iterations(opens);
    add("BM_OpenCold_Baseline", n, [](auto& s) { openBaseline(s, true); })->Iterations(opens);
    add("BM_OpenWarm", n, [](auto& s) { openObject(s, false); })->Iterations(opens * 2);
    add("BM_OpenWarm_Baseline", n, [](auto& s) { openBaseline(s, false); })->Iterations(opens * 2);
    for (int letters : {1, 3, 6}) {
      add("BM_FullTextSearch", {n, letters}, fullTextObject)->MinTime(kMinTime);
      add("BM_FullTextSearch_Baseline", {n, letters}, fullTextBaseline)->MinTime(kMinTime);
    }
    add("BM_NameSearch", n, [](auto& s) { nameSearchObject(s, "", false); })->MinTime(kMinTime);
    add("BM_NameSearch_Baseline", n, [](auto& s) {
      nameSearchBaseline(s, "", false);
    })->MinTime(kMinTime);
    const int64_t firsts = slowIterations(n, 10, 5, 3);
    add("BM_NameSearch_First", n, [](auto& s) {
      nameSearchObject(s, "", true);
    })->Iterations(firsts);
    add("BM_NameSearch_First_Baseline", n, [](auto& s) {
      nameSearchBaseline(s, "", true);
    })->Iterations(firsts);
    add("BM_NameSearchTerm", n, [](auto& s) {
      nameSearchObject(s, kTerm, false);
    })->MinTime(kMinTime);
    add("BM_NameSearchTerm_Baseline", n, [](auto& s) {
      nameSearchBaseline(s, kTerm, false);
    })->MinTime(kMinTime);
    add("BM_NameSearchTerm_First", n, [](auto& s) {
      nameSearchObject(s, kTerm, true);
    })->Iterations(firsts);
    add("BM_NameSearchTerm_First_Baseline", n, [](auto& s) {
      nameSearchBaseline(s, kTerm, true);
    })->Iterations(firsts);
    add("BM_Filter", n, [](auto& s) { filterObject(s, false); })->MinTime(kMinTime);
    add("BM_Filter_Baseline", n, [](auto& s) { filterBaseline(s, false); })->MinTime(kMinTime);
    add("BM_FilterChoices", n, [](auto& s) { filterObject(s, true); })->MinTime(kMinTime);
    add("BM_FilterChoices_Baseline", n, [](auto& s) {
      filterBaseline(s, true);
    })->MinTime(kMinTime);
    add("BM_FilterAll", n, [](auto& s) { filterAllObject(s, false); })->MinTime(kMinTime);
    add("BM_FilterAll_Table", n, [](auto& s) { filterAllObject(s, true); })->MinTime(kMinTime);
    add("BM_FilterAll_Baseline", n, filterAllBaseline)->MinTime(kMinTime);
    add("BM_Info", n, infoObject)->MinTime(kMinTime);
    add("BM_Info_Baseline", n, infoBaseline)->MinTime(kMinTime);
    add("BM_Brief", n, [](auto& s) { briefObject(s, false); })->MinTime(kMinTime);
    add("BM_Brief_Cached", n, [](auto& s) { briefObject(s, true); })->MinTime(kMinTime);
    add("BM_Brief_Baseline", n, briefBaseline)->MinTime(kMinTime);
    add("BM_ProfileImage", n, [](auto& s) { profileObject(s, false); })->MinTime(kMinTime);
    add("BM_ProfileImage_Cached", n, [](auto& s) { profileObject(s, true); })->MinTime(kMinTime);
    add("BM_ProfileImage_Baseline", n, profileBaseline)->MinTime(kMinTime);
    const int64_t patches = slowIterations(n, 10, 5, 3);
    add("BM_Patch", n, patchObject)->Iterations(patches)->Unit(benchmark::kMillisecond);
    add("BM_Patch_Baseline", n, patchBaseline)->Iterations(patches)->Unit(benchmark::kMillisecond);
  }
  add("BM_KeyDerivation", 1000, keyedProbe)->Iterations(20);
  const int largest = kSizes[std::size(kSizes) - 1];
  add("BM_Memory", largest, memoryObject)->Iterations(1)->Unit(benchmark::kMillisecond);
  add("BM_Memory_Baseline", largest, memoryBaseline)->Iterations(1)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  // The benchmark guides are keyed with the benchmark key; the object reads it as its setting.
  setenv("ZARBUTO_GUIDE_KEY", kBenchGuideKey, 1);
  platform::makeCurrentThreadMain();
  if (const int status = runBenchmarks(argc, argv, 1.3, registerAll); status != 0) return status;
  // Objects still referenced by queued main-queue work (the reload a patch asks for) go too.
  fixtures().clear();
  platform::resetForTests();
  return 0;
}
