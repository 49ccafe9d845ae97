// The discover and offers lists of one province on the synthetic guide of 50,000 places whose
// provinces each hold 500 promotions and 2,000 offers (one in five of them ended), beside the
// bare-engine statements that read the same rows, in the same run (see README.md).
//
// "BM_Discover/N" rebuilds the discover list's rows as the list does when it loads or reloads
// (DescubreTableViewController::loadRows): the province's promotions (the statement, the
// province of each promoted place, the shuffle), the current campaigns (one picture each,
// chosen at random) and the interleaved row order. "BM_Discover_Table/N" is the list's whole
// reload: the same, then the picture cache emptied, the title, the table reloaded and laid out,
// which builds the cells on the 320 x 568 screen (their pictures read and decoded).
// "BM_Offers/N" rebuilds the offers list's groups (OfertasTableViewController::loadOffers): the
// offers statement with the province test of each row, the dates read, then the current offers
// grouped by place; "BM_Offers_Table/N" the list's whole reload with its cells on screen.
// These run again and again on the shared object, so its page cache holds what they read.
// "BM_DiscoverCold/N" and "BM_OffersCold/N" build the same rows on a newly opened object (opened
// outside the timing), whose page cache is empty: the first load after the guide opens (the
// offers from the place table's offers, read when it loaded; "BM_OffersCold_Statement/N"
// without the table, through the statement). "BM_PlaceTableLoad/N" is that load.
// The baselines run the same statements through the bare engine, on a connection with the same
// page cache as the object's, and keep the rows of province 1 in plain values (the places' and
// municipalities' provinces looked up in maps loaded beforehand, as the object holds them):
// "BM_Discover_Baseline/N" the promotions and campaign statements, "BM_Offers_Baseline/N" the
// offers statement; their "Cold" forms on a new connection (keyed outside the timing).
// The lists are the search screen's tabs, from the storyboard "Buscar", in a window.
// Run: lists_bench [--benchmark_filter=REGEX] [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchGuides.h"
#include "RatioReporter.h"
#include "browse/BrowseKeys.h"
#include "browse/BuscarViewController.h"
#include "browse/DescubreTableViewController.h"
#include "browse/OfertasTableViewController.h"
#include "browse/OfferGroups.h"
#include "core/SharedQueue.h"
#include "database/DateFormatters.h"
#include "database/Restaurants.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UIWindow.h"
#include "storyboards/AppStoryboards.h"

namespace {

using namespace bench;

constexpr int kPlaces = 50000;
constexpr Commerce kCommerce{.offersPerProvince = 2000, .promotionsPerProvince = 500};
constexpr int64_t kProvince = 1;
constexpr double kMinTime = 0.5;

struct Fixture {
  RunFolder folder;
  Home home;
  std::shared_ptr<Restaurants> restaurants;
  std::shared_ptr<BuscarViewController> screen;
  std::shared_ptr<platform::UINavigationController> nav;
  std::shared_ptr<platform::UIWindow> window;
  std::unique_ptr<RawDatabase> guide;
  std::unordered_map<int64_t, int64_t> provinceOfPlace;
  std::unordered_map<int64_t, int64_t> provinceOfMunicipality;
  std::vector<int64_t> municipalities;  // the province's four
};

std::unique_ptr<Fixture>& fixtureSlot() {
  static std::unique_ptr<Fixture> slot;
  return slot;
}

// A keyed connection to the guide with the page cache the object's connection has (8 MiB), its
// key derived (by a first read).
std::unique_ptr<RawDatabase> connect(const Home& home) {
  auto db = std::make_unique<RawDatabase>(home.guidePath, SQLITE_OPEN_READONLY, kBenchGuideKey);
  db->exec("PRAGMA cache_size = -8192");
  db->query("SELECT id FROM price_ranks LIMIT 1", {}, [](sqlite3_stmt*) {});
  return db;
}

void finishWork() {
  sharedOperationQueue().waitUntilAllOperationsAreFinished();
  platform::runUntilIdle();
}

// --- Baselines ------------------------------------------------------------------------------

struct PlainPromo {
  int64_t id = 0;
  int64_t rid = 0;
};

struct PlainAd {
  int64_t id = 0;
  int64_t imageId = 0;
  std::string action;
  std::string value;
};

struct PlainOffer {
  int64_t rid = 0;
  std::string name;
  std::string place;
  std::string description;
  double price = 0;
  std::string validFrom;
  std::string validTo;
};

struct PlainDiscover {
  std::vector<PlainPromo> promos;
  std::vector<PlainAd> ads;  // one row per usable picture
};

PlainDiscover discoverBaseline(Fixture& f, RawDatabase& db, const std::string& today) {
  PlainDiscover out;
  db.query("SELECT id,restaurant_id FROM restaurants_promoted", {}, [&](sqlite3_stmt* row) {
    const int64_t rid = sqlite3_column_int64(row, 1);
    auto province = f.provinceOfPlace.find(rid);
    if (province == f.provinceOfPlace.end() || province->second != kProvince) return;
    out.promos.push_back({sqlite3_column_int64(row, 0), rid});
  });
  db.query(
      "SELECT a.id, b.id as image_id, a.action, a.action_value_en as value, a.position from "
      "app_campaign_images b, app_campaigns a where b.campaign_id=a.id and a.valid_to >= ? and "
      "b.lang in ('any', ?) order by a.position",
      {std::string_view(today), std::string_view("en")}, [&](sqlite3_stmt* row) {
        out.ads.push_back({sqlite3_column_int64(row, 0), sqlite3_column_int64(row, 1),
                           std::string(textColumn(row, 2)), std::string(textColumn(row, 3))});
      });
  return out;
}

std::vector<PlainOffer> offersBaseline(Fixture& f, RawDatabase& db) {
  std::vector<PlainOffer> out;
  db.query(
      "SELECT   restaurant_id,   restaurants.name AS rest_name,   offers.name_en AS name_col,   "
      "offers.description_en AS desc_col,    county_id,    price,    valid_from,    valid_to "
      "FROM offers JOIN restaurants ON restaurant_id = restaurants.id WHERE restaurants.county_id "
      "IN (?,?,?,?) ORDER BY restaurant_id, offers.rowid",
      {f.municipalities[0], f.municipalities[1], f.municipalities[2], f.municipalities[3]},
      [&](sqlite3_stmt* row) {
        auto province = f.provinceOfMunicipality.find(sqlite3_column_int64(row, 4));
        if (province == f.provinceOfMunicipality.end() || province->second != kProvince) return;
        out.push_back({sqlite3_column_int64(row, 0), std::string(textColumn(row, 2)),
                       std::string(textColumn(row, 1)), std::string(textColumn(row, 3)),
                       sqlite3_column_double(row, 5), std::string(textColumn(row, 6)),
                       std::string(textColumn(row, 7))});
      });
  return out;
}

// --- Fixture --------------------------------------------------------------------------------

// Checks that the lists and the baselines read the same rows; a difference is printed.
void checkAgreement(Fixture& f) {
  const std::string today = dateFormatterB().stringFromDate(platform::NSDate::now());
  const PlainDiscover plain = discoverBaseline(f, *f.guide, today);
  DescubreTableViewController& discover = *f.screen->descubreVC;
  discover.loadRows();
  size_t campaigns = 0;
  for (size_t i = 0; i < plain.ads.size(); ++i) {
    if (i == 0 || plain.ads[i].id != plain.ads[i - 1].id) ++campaigns;
  }
  if (discover.promos().size() != plain.promos.size() || discover.ads().size() != campaigns ||
      discover.rows().size() != plain.promos.size() + campaigns) {
    std::fprintf(stderr, "warning: the discover list and the baseline differ\n");
  }
  OfertasTableViewController& offers = *f.screen->ofertasVC;
  offers.loadOffers();
  size_t listed = 0;
  for (int s = 0; s < offers.numberOfSectionsInTableView(offers.tableView()); ++s) {
    listed += static_cast<size_t>(offers.numberOfRowsInSection(offers.tableView(), s));
  }
  size_t current = 0;
  for (const PlainOffer& o : offersBaseline(f, *f.guide)) current += o.validTo >= today ? 1 : 0;
  if (listed != current) {
    std::fprintf(stderr, "warning: the offers list shows %zu offers, the baseline %zu\n", listed,
                 current);
  }
}

Fixture& fixture() {
  auto& slot = fixtureSlot();
  if (slot) return *slot;
  auto f = std::make_unique<Fixture>();
  f->home = makeHome(f->folder.path(), cachedGuide(kPlaces, kCommerce));
  f->home.enter();
  platform::NSUserDefaults::standardUserDefaults().setInteger(browsekeys::kProvince, kProvince);
  f->restaurants = Restaurants::shared();
  if (!f->restaurants->ready()) throw std::runtime_error("the benchmark guide does not open");
  f->restaurants->setLang("en");
  auto board = platform::UIStoryboard::storyboardWithName("Buscar");
  f->screen = board ? board->instantiate<BuscarViewController>("search-view-controller") : nullptr;
  if (!f->screen) throw std::runtime_error("no search screen");
  f->nav = std::make_shared<platform::UINavigationController>(f->screen);
  f->window = std::make_shared<platform::UIWindow>(platform::UIScreen::mainScreen().bounds());
  f->window->setRootViewController(f->nav);
  f->window->makeKeyAndVisible();
  finishWork();
  if (!f->screen->descubreVC || !f->screen->ofertasVC || f->screen->viewControllers().size() != 3)
    throw std::runtime_error("the search screen shows no discover or offers tab");

  f->guide = connect(f->home);
  f->guide->query("SELECT id,state_id FROM counties", {}, [&](sqlite3_stmt* row) {
    f->provinceOfMunicipality[sqlite3_column_int64(row, 0)] = sqlite3_column_int64(row, 1);
    if (sqlite3_column_int64(row, 1) == kProvince)
      f->municipalities.push_back(sqlite3_column_int64(row, 0));
  });
  if (f->municipalities.size() != 4)
    throw std::runtime_error("province 1 has not 4 municipalities");
  f->guide->query("SELECT id,county_id FROM restaurants", {}, [&](sqlite3_stmt* row) {
    f->provinceOfPlace[sqlite3_column_int64(row, 0)] =
        f->provinceOfMunicipality[sqlite3_column_int64(row, 1)];
  });
  checkAgreement(*f);
  slot = std::move(f);
  return *slot;
}

template <typename Body>
void withFixture(benchmark::State& state, Body&& body) {
  Fixture* f = fixtureOrSkip(state, [&]() -> Fixture& { return fixture(); });
  if (f == nullptr) return;
  f->home.enter();
  body(*f);
}

// --- Benchmarks -----------------------------------------------------------------------------

// Shows the tab (0: discover, 2: offers) so that its table is in the window.
void selectTab(Fixture& f, int tab) {
  f.screen->setSelectedIndex(tab);
  finishWork();
}

void discoverObject(benchmark::State& state, bool table) {
  withFixture(state, [&](Fixture& f) {
    selectTab(f, 0);
    DescubreTableViewController& list = *f.screen->descubreVC;
    for (auto _ : state) {
      if (table) {
        list.reload();
        list.tableView().layoutIfNeeded();
      } else {
        list.loadRows();
      }
    }
    state.counters["promos"] = static_cast<double>(list.promos().size());
    state.counters["campaigns"] = static_cast<double>(list.ads().size());
    state.counters["rows"] = static_cast<double>(list.rows().size());
    if (table) {
      state.counters["on_screen"] =
          static_cast<double>(list.tableView().indexPathsForVisibleRows().size());
    }
  });
}

void discoverBaseline(benchmark::State& state) {
  withFixture(state, [&](Fixture& f) {
    const std::string today = dateFormatterB().stringFromDate(platform::NSDate::now());
    PlainDiscover rows;
    for (auto _ : state) rows = discoverBaseline(f, *f.guide, today);
    state.counters["promos"] = static_cast<double>(rows.promos.size());
    state.counters["campaign_pictures"] = static_cast<double>(rows.ads.size());
  });
}

// The first load after the guide is opened: a newly opened object, or connection, whose page
// cache is empty (opened outside the timing).
// With `table`, its place table is loaded too, as the search screen has it loaded (on the work
// queue) as soon as a guide opens; its load reads every place, through the same page cache.
std::shared_ptr<Restaurants> openedAgain(bool table) {
  auto fresh = Restaurants::create();
  fresh->setLang("en");
  if (table) fresh->loadPlaceTable();
  return fresh;
}

void discoverColdObject(benchmark::State& state) {
  withFixture(state, [&](Fixture&) {
    size_t rows = 0;
    for (auto _ : state) {
      state.PauseTiming();
      auto fresh = openedAgain(true);
      state.ResumeTiming();
      // DescubreTableViewController::loadRows on a new object.
      const std::vector<Promo> promos = fresh->promos(kProvince);
      const std::vector<Ad> ads = fresh->campaignQuery();
      rows = discoverRows(promos.size(), ads.size()).size();
      state.PauseTiming();
      fresh.reset();
      state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
  });
}

void discoverColdBaseline(benchmark::State& state) {
  withFixture(state, [&](Fixture& f) {
    const std::string today = dateFormatterB().stringFromDate(platform::NSDate::now());
    size_t promos = 0;
    for (auto _ : state) {
      state.PauseTiming();
      auto db = connect(f.home);
      state.ResumeTiming();
      promos = discoverBaseline(f, *db, today).promos.size();
      state.PauseTiming();
      db.reset();
      state.ResumeTiming();
    }
    state.counters["promos"] = static_cast<double>(promos);
  });
}

void offersColdObject(benchmark::State& state, bool table) {
  withFixture(state, [&](Fixture&) {
    size_t groups = 0;
    size_t offerBytes = 0;
    for (auto _ : state) {
      state.PauseTiming();
      auto fresh = openedAgain(table);
      state.ResumeTiming();
      // OfertasTableViewController::loadOffers on a new object.
      groups = groupCurrentOffers(fresh->offers(kProvince, -1), platform::NSDate::now()).size();
      state.PauseTiming();
      offerBytes = fresh->offerTableBytes();
      fresh.reset();
      state.ResumeTiming();
    }
    state.counters["groups"] = static_cast<double>(groups);
    // The memory the place table's offers hold (every offer of the guide).
    if (table) state.counters["offer_table_MB"] = static_cast<double>(offerBytes) / (1 << 20);
  });
}

// The place table's load on a newly opened object, the guide's offers read beside it: the
// work the search screen queues when a guide opens (off the main thread).
void placeTableLoad(benchmark::State& state) {
  withFixture(state, [&](Fixture&) {
    for (auto _ : state) {
      state.PauseTiming();
      auto fresh = openedAgain(false);
      state.ResumeTiming();
      fresh->loadPlaceTable();
      state.PauseTiming();
      if (!fresh->hasPlaceTable()) state.SkipWithError("the place table did not load");
      fresh.reset();
      state.ResumeTiming();
    }
  });
}

void offersColdBaseline(benchmark::State& state) {
  withFixture(state, [&](Fixture& f) {
    size_t read = 0;
    for (auto _ : state) {
      state.PauseTiming();
      auto db = connect(f.home);
      state.ResumeTiming();
      read = offersBaseline(f, *db).size();
      state.PauseTiming();
      db.reset();
      state.ResumeTiming();
    }
    state.counters["offers"] = static_cast<double>(read);
  });
}

void offersObject(benchmark::State& state, bool table) {
  withFixture(state, [&](Fixture& f) {
    selectTab(f, 2);
    OfertasTableViewController& list = *f.screen->ofertasVC;
    for (auto _ : state) {
      if (table) {
        list.reloadOffers();
        list.tableView().layoutIfNeeded();
      } else {
        list.loadOffers();
      }
    }
    size_t offers = 0;
    const int groups = list.numberOfSectionsInTableView(list.tableView());
    for (int s = 0; s < groups; ++s) {
      offers += static_cast<size_t>(list.numberOfRowsInSection(list.tableView(), s));
    }
    state.counters["groups"] = groups;
    state.counters["offers"] = static_cast<double>(offers);
    if (table) {
      state.counters["on_screen"] =
          static_cast<double>(list.tableView().indexPathsForVisibleRows().size());
    }
  });
}

void offersBaseline(benchmark::State& state) {
  withFixture(state, [&](Fixture& f) {
    size_t read = 0;
    for (auto _ : state) read = offersBaseline(f, *f.guide).size();
    state.counters["offers"] = static_cast<double>(read);
  });
}

template <typename Fn>
benchmark::internal::Benchmark* add(const std::string& name, Fn&& fn) {
  return benchmark::RegisterBenchmark(name.c_str(), std::forward<Fn>(fn))
      ->Args({kPlaces})
      ->UseRealTime()
      ->Unit(benchmark::kMicrosecond);
}

void registerAll() {
  add("BM_Discover", [](auto& s) { discoverObject(s, false); })->MinTime(kMinTime);
  add("BM_Discover_Table", [](auto& s) { discoverObject(s, true); })->MinTime(kMinTime);
  add("BM_Discover_Baseline", [](auto& s) { discoverBaseline(s); })->MinTime(kMinTime);
  add("BM_Offers", [](auto& s) { offersObject(s, false); })->MinTime(kMinTime);
  add("BM_Offers_Table", [](auto& s) { offersObject(s, true); })->MinTime(kMinTime);
  add("BM_Offers_Baseline", [](auto& s) { offersBaseline(s); })->MinTime(kMinTime);
  // Each cold load opens an object (about 60 ms, and 250 ms more for a place table, outside the
  // timing).
  add("BM_DiscoverCold", discoverColdObject)->Iterations(20);
  add("BM_DiscoverCold_Baseline", discoverColdBaseline)->Iterations(20);
  add("BM_OffersCold", [](auto& s) { offersColdObject(s, true); })->Iterations(20);
  add("BM_OffersCold_Statement", [](auto& s) { offersColdObject(s, false); })->Iterations(20);
  add("BM_OffersCold_Baseline", offersColdBaseline)->Iterations(20);
  add("BM_PlaceTableLoad", placeTableLoad)->Iterations(5);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("ZARBUTO_GUIDE_KEY", kBenchGuideKey, 1);
  platform::makeCurrentThreadMain();
  platform::useManualClock();
  registerAppStoryboards();
  // Ratios above 1.3 are marked; the lists' target is the frame (16.7 ms), not a ratio.
  if (const int status = runBenchmarks(argc, argv, 1.3, registerAll); status != 0) return status;
  fixtureSlot().reset();
  platform::resetForTests();
  return 0;
}
