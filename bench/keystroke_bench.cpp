// The keystroke path of the search screen on synthetic guides of 10,000 and 50,000 places, beside
// the bare full-text query of the same prefix.
//
// One keystroke of the search mode does, in the app: the full-text query (the search screen's
// queue), the filter query of the current province and its intersection with the query's
// results (main thread, PlacesRefresh.h), then the name ranking and the sections (the places
// list's queue). "BM_Keystroke/N/L" runs that whole path for the first L letters of "cafete"
// through the database object with its place table loaded, as the app has it once the guide is
// open; "BM_Keystroke_Statements/N/L" runs it with the statements alone (no place table, the
// name caches warm); "BM_Keystroke_Baseline/N/L" is the bare full-text query of the same prefix
// on the engine. "BM_SectionBuild/N" groups N ranked places into sections (no database);
// "BM_PlaceTableLoad/N" loads the place table of an opened guide.
// Before timing a size the two objects' sections are compared and any difference is printed.
// Run: keystroke_bench [--benchmark_filter=REGEX] [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchGuides.h"
#include "DatabaseBaselines.h"
#include "RatioReporter.h"
#include "browse/LugaresTableViewController.h"
#include "browse/PlaceSections.h"
#include "browse/PlacesRefresh.h"
#include "database/Restaurants.h"
#include "database/SearchText.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"

namespace {

using namespace bench;

constexpr int kSizes[] = {10000, 50000};
constexpr const char* kWord = "cafete";
constexpr int64_t kProvince = 1;
constexpr double kMinTime = 0.3;

struct SizeFixture {
  Home home;
  std::shared_ptr<Restaurants> table;       // with its place table
  std::shared_ptr<Restaurants> statements;  // without
  std::unique_ptr<RawDatabase> index;
  std::vector<std::pair<int64_t, std::string>> allRanked;  // every place, by name
};

RunFolder& runFolder() {
  static RunFolder folder;
  return folder;
}

std::map<int, std::unique_ptr<SizeFixture>>& fixtures() {
  static std::map<int, std::unique_ptr<SizeFixture>> all;
  return all;
}

std::string prefixOf(int64_t letters) {
  return std::string(kWord).substr(0, static_cast<size_t>(letters));
}

// The keystroke path for one text, as the app runs it.
std::vector<Section> keystroke(Restaurants& restaurants, const std::string& text) {
  const IdSet found = restaurants.fullTextSearch(text);
  const PlacesRefresh refresh =
      refreshPlaces(restaurants, Filters(), kProvince, false, text, found);
  return LugaresTableViewController::sectionsFor(restaurants, refresh.ids, text);
}

SizeFixture& fixture(int places) {
  auto& all = fixtures();
  if (auto it = all.find(places); it != all.end()) return *it->second;
  auto f = std::make_unique<SizeFixture>();
  f->home = makeHome(runFolder().path() + "/" + std::to_string(places), cachedGuide(places));
  f->home.enter();
  f->table = Restaurants::create();
  f->statements = Restaurants::create();
  if (!f->table->ready() || !f->statements->ready())
    throw std::runtime_error("the benchmark guide does not open");
  f->table->setLang("en");
  f->statements->setLang("en");
  f->table->loadPlaceTable();
  if (!f->table->hasPlaceTable()) throw std::runtime_error("the place table did not load");
  f->index = std::make_unique<RawDatabase>(f->home.indexPath(), SQLITE_OPEN_READONLY);
  std::vector<int64_t> ids;
  for (int id = 1; id <= places; ++id) ids.push_back(id);
  f->allRanked = f->table->searchByName(IdSet::fromAscending(std::move(ids)), "");
  for (int letters : {1, 3, 6}) {
    const std::string text = prefixOf(letters);
    if (keystroke(*f->table, text) != keystroke(*f->statements, text)) {
      std::fprintf(stderr, "warning: the place table and the statements differ on \"%s\" (%d)\n",
                   text.c_str(), places);
    }
    const auto raw = baseline::fullTextSearch(*f->index, search_text::matchExpression(text));
    if (f->table->fullTextSearch(text) != IdSet::fromUnsorted(raw))
      std::fprintf(stderr, "warning: the full-text query differs on \"%s\"\n", text.c_str());
  }
  return *all.emplace(places, std::move(f)).first->second;
}

template <typename Body>
void withFixture(benchmark::State& state, Body&& body) {
  SizeFixture* f = fixtureOrSkip(
      state, [&]() -> SizeFixture& { return fixture(static_cast<int>(state.range(0))); });
  if (f == nullptr) return;
  f->home.enter();
  body(*f);
}

void keystrokeBench(benchmark::State& state, bool withTable) {
  withFixture(state, [&](SizeFixture& f) {
    Restaurants& restaurants = withTable ? *f.table : *f.statements;
    const std::string text = prefixOf(state.range(1));
    keystroke(restaurants, text);  // the statements' name caches filled
    size_t rows = 0;
    for (auto _ : state) {
      rows = 0;
      for (const Section& s : keystroke(restaurants, text)) rows += s.ids.size();
    }
    state.counters["rows"] = static_cast<double>(rows);
  });
}

void keystrokeBaseline(benchmark::State& state) {
  withFixture(state, [&](SizeFixture& f) {
    const std::string expression = search_text::matchExpression(prefixOf(state.range(1)));
    size_t found = 0;
    for (auto _ : state) found = baseline::fullTextSearch(*f.index, expression).size();
    state.counters["found"] = static_cast<double>(found);
  });
}

// Loading the place table of an opened guide (the app does it once per open, off the main
// thread); the object is reopened before each load, outside the timing.
void placeTableLoad(benchmark::State& state) {
  withFixture(state, [&](SizeFixture&) {
    auto restaurants = Restaurants::create();
    restaurants->setLang("en");
    for (auto _ : state) {
      state.PauseTiming();
      restaurants->reload();
      platform::runUntilIdle();  // the reload's notification
      state.ResumeTiming();
      restaurants->loadPlaceTable();
    }
    if (!restaurants->hasPlaceTable()) state.SkipWithError("the place table did not load");
  });
}

void sectionBuild(benchmark::State& state) {
  withFixture(state, [&](SizeFixture& f) {
    size_t sections = 0;
    for (auto _ : state) sections = buildSections(f.allRanked).size();
    state.counters["sections"] = static_cast<double>(sections);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.allRanked.size()));
  });
}

template <typename Fn>
void add(const std::string& name, std::vector<int64_t> args, Fn&& fn) {
  benchmark::RegisterBenchmark(name.c_str(), std::forward<Fn>(fn))
      ->Args(args)
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond)
      ->MinTime(kMinTime);
}

void registerAll() {
  for (int n : kSizes) {
    for (int letters : {1, 3, 6}) {
      add("BM_Keystroke", {n, letters}, [](auto& s) { keystrokeBench(s, true); });
      add("BM_Keystroke_Baseline", {n, letters}, keystrokeBaseline);
      add("BM_Keystroke_Statements", {n, letters}, [](auto& s) { keystrokeBench(s, false); });
    }
    add("BM_SectionBuild", {n}, sectionBuild);
    benchmark::RegisterBenchmark("BM_PlaceTableLoad", placeTableLoad)
        ->Args({n})
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("ZARBUTO_GUIDE_KEY", kBenchGuideKey, 1);
  platform::makeCurrentThreadMain();
  if (const int status = runBenchmarks(argc, argv, 2.0, registerAll); status != 0) return status;
  fixtures().clear();
  platform::resetForTests();
  return 0;
}
