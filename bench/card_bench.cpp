// Opening the place card on the synthetic guide of 50,000 places, beside the bare-engine queries
// the card needs, in the same run (see README.md).
//
// "BM_OpenCard/N" opens the card as the places list does: the place's card data from the
// database object (`info`), the card from the storyboard "Lugar" (makePlaceCard), pushed on a
// navigation controller in a window, the run loop run until idle and the table laid out, which
// loads the view (rows chosen, gallery identifiers or a campaign) and builds the cells of the
// rows on the 320 x 568 screen (the header picture decoded, and re-rendered for a place without
// gallery pictures). The blur of that re-rendered picture runs on the work queue and is waited
// for outside the timing. "BM_OpenCard_Baseline/N" runs, through the bare engine, the statements
// the card needs for the same place: the three card-data statements, then either the gallery
// identifiers and the first gallery picture, or the campaign query, the profile picture and,
// when the campaign row is on screen, the campaign picture.
//
// Cold ("…/N/0"): before each card (outside the timing) the database object reloads its guide,
// which empties its caches and opens a new connection, and the card's picture cache is emptied;
// the baseline opens a new connection (key derivation and the lookup tables outside the timing).
// Warm ("…/N/1"): 6 places (3 with gallery pictures, 3 without) opened again and again, so
// every cache the card uses and both page caches hold what they need.
// In turn ("…/N/2"): 64 places opened one after the other, again and again: the page caches
// are warm, but the card's header-picture cache (6 pictures) misses for every place without
// gallery pictures, which then has its profile picture re-rendered and blurred again.
// Cold and in-turn places: 64 each, spread evenly over the guide, about half with gallery
// pictures.
// Run: card_bench [--benchmark_repetitions=N]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchGuides.h"
#include "DatabaseBaselines.h"
#include "RatioReporter.h"
#include "app/ShellServices.h"
#include "browse/CardScreens.h"
#include "card/LugarTableViewController.h"
#include "core/SharedQueue.h"
#include "database/DateFormatters.h"
#include "database/Restaurants.h"
#include "database/UIImageCache.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewAnimation.h"
#include "platform/uikit/UIWindow.h"
#include "storyboards/AppStoryboards.h"

namespace {

using namespace bench;

constexpr int kPlaces = 50000;
constexpr int kCardPlaces = 64;
// The modes, the benchmarks' second argument.
constexpr int64_t kCold = 0;
constexpr int64_t kWarm = 1;
constexpr int64_t kRotation = 2;

// One place's card as the baseline needs it: whether the campaign row is on screen.
struct CardPlace {
  int64_t id = 0;
  bool hasGallery = false;
  bool campaignOnScreen = false;
};

struct Fixture {
  RunFolder folder;
  Home home;
  std::shared_ptr<Restaurants> restaurants;
  std::shared_ptr<platform::UINavigationController> nav;
  std::shared_ptr<platform::UIWindow> window;
  std::vector<CardPlace> cold;      // each opened once in a run, after a reload
  std::vector<CardPlace> warm;      // 6 places opened again and again
  std::vector<CardPlace> rotation;  // 64 places opened in turn

  const std::vector<CardPlace>& places(int64_t mode) const {
    return mode == kCold ? cold : mode == kWarm ? warm : rotation;
  }
};

std::unique_ptr<Fixture>& fixtureSlot() {
  static std::unique_ptr<Fixture> slot;
  return slot;
}

// Lets the blur the card started finish and its result reach the picture view.
void settle() {
  sharedOperationQueue().waitUntilAllOperationsAreFinished();
  platform::runUntilIdle();
}

std::shared_ptr<LugarTableViewController> openCard(Fixture& f, int64_t rid) {
  auto card = makePlaceCard(f.restaurants->info(rid));
  f.nav->pushViewController(card, false);
  platform::runUntilIdle();
  auto lugar = std::static_pointer_cast<LugarTableViewController>(card);
  lugar->tableView().layoutIfNeeded();
  return lugar;
}

// Pops the card and lets its animations (the header picture's fade) end, so that each card
// starts from the same state; the recorded animations are forgotten.
void closeCard(Fixture& f) {
  f.nav->popViewControllerAnimated(false);
  platform::runUntilIdle();
  settle();
  platform::advance(1);
  platform::clearRecordedAnimations();
}

Fixture& fixture() {
  auto& slot = fixtureSlot();
  if (slot) return *slot;
  auto f = std::make_unique<Fixture>();
  f->home = makeHome(f->folder.path(), cachedGuide(kPlaces));
  f->home.enter();
  f->restaurants = Restaurants::shared();
  if (!f->restaurants->ready()) throw std::runtime_error("the benchmark guide does not open");
  f->restaurants->setLang("en");
  f->nav = std::make_shared<platform::UINavigationController>(
      std::make_shared<platform::UIViewController>());
  f->window = std::make_shared<platform::UIWindow>(platform::UIScreen::mainScreen().bounds());
  f->window->setRootViewController(f->nav);
  f->window->makeKeyAndVisible();
  platform::runUntilIdle();
  // Each place once, to learn what its card shows (and to check that it opens). The cold
  // places lie between the warm ones.
  constexpr int64_t kStride = kPlaces / kCardPlaces;
  for (int64_t k = 0; k < 2 * kCardPlaces; ++k) {
    CardPlace place;
    place.id = 1 + (k / 2) * kStride + (k % 2) * (kStride / 2);
    auto card = openCard(*f, place.id);
    if (!card->restInfo) throw std::runtime_error("a place of the guide has no card");
    place.hasGallery = card->restInfo->hasGallery;
    for (const auto& path : card->tableView().indexPathsForVisibleRows()) {
      if (card->cells[size_t(path.row)] == LugaresCellType::advertising)
        place.campaignOnScreen = true;
    }
    closeCard(*f);
    (k % 2 ? f->cold : f->rotation).push_back(place);
  }
  // The warm set: 3 places with gallery pictures and 3 without; the smallest cache the card
  // uses (the header pictures', 6 pictures: a profile picture and its blur per place) holds
  // them all.
  for (bool gallery : {true, false}) {
    int taken = 0;
    for (const CardPlace& p : f->rotation) {
      if (p.hasGallery == gallery && taken < 3) {
        f->warm.push_back(p);
        ++taken;
      }
    }
  }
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

void cardObject(benchmark::State& state) {
  const int64_t mode = state.range(1);
  withFixture(state, [&](Fixture& f) {
    const std::vector<CardPlace>& places = f.places(mode);
    size_t k = 0;
    size_t rows = 0;
    for (auto _ : state) {
      const int64_t rid = places[k++ % places.size()].id;
      if (mode == kCold) {
        state.PauseTiming();
        f.restaurants->reload();
        imageCache().removeAllForTests();
        platform::runUntilIdle();
        state.ResumeTiming();
      }
      auto card = openCard(f, rid);
      state.PauseTiming();
      rows += card->tableView().indexPathsForVisibleRows().size();
      card.reset();
      closeCard(f);
      state.ResumeTiming();
    }
    state.counters["rows_on_screen"] = double(rows) / double(state.iterations());
  });
}

uint64_t baselineCard(RawDatabase& db, const baseline::LookupData& lookup, const CardPlace& c,
                      const std::string& today) {
  baseline::Sink sink;
  const std::optional<RestaurantInfo> info = baseline::info(db, lookup, c.id);
  if (!info) return 0;
  sink.add(info->name);
  if (info->hasGallery) {
    std::vector<int64_t> ids;
    db.query("SELECT id FROM gallery WHERE restaurant_id = ?", {c.id},
             [&](sqlite3_stmt* row) { ids.push_back(sqlite3_column_int64(row, 0)); });
    if (!ids.empty()) {
      db.query("SELECT data FROM gallery WHERE id = ? LIMIT 1", {ids.front()},
               [&](sqlite3_stmt* row) { sink.add(sqlite3_column_bytes(row, 0)); });
    }
    return sink.value;
  }
  int64_t adImage = -1;
  db.query(
      "SELECT a.id, b.id as image_id, a.action, a.action_value_en as value, a.position from "
      "app_campaign_images b, app_campaigns a where b.campaign_id=a.id and a.valid_to >= ? and "
      "b.lang in ('any', ?) order by a.position",
      {std::string_view(today), std::string_view("en")}, [&](sqlite3_stmt* row) {
        if (adImage < 0) adImage = sqlite3_column_int64(row, 1);
        sink.add(textColumn(row, 3));
      });
  sink.add(int64_t(baseline::profileImage(db, c.id).size()));
  if (c.campaignOnScreen && adImage >= 0) {
    db.query("SELECT data FROM app_campaign_images WHERE id=?", {adImage},
             [&](sqlite3_stmt* row) { sink.add(sqlite3_column_bytes(row, 0)); });
  }
  return sink.value;
}

void cardBaseline(benchmark::State& state) {
  const int64_t mode = state.range(1);
  withFixture(state, [&](Fixture& f) {
    const std::string today = dateFormatterB().stringFromDate(platform::NSDate::now());
    auto db = std::make_unique<RawDatabase>(f.home.guidePath, SQLITE_OPEN_READONLY, kBenchGuideKey);
    baseline::LookupData lookup = baseline::loadLookupData(*db);
    const std::vector<CardPlace>& places = f.places(mode);
    size_t k = 0;
    for (auto _ : state) {
      const CardPlace& card = places[k++ % places.size()];
      if (mode == kCold) {
        state.PauseTiming();
        db = std::make_unique<RawDatabase>(f.home.guidePath, SQLITE_OPEN_READONLY, kBenchGuideKey);
        lookup = baseline::loadLookupData(*db);
        state.ResumeTiming();
      }
      benchmark::DoNotOptimize(baselineCard(*db, lookup, card, today));
    }
  });
}

void registerAll() {
  for (int64_t mode : {kCold, kWarm, kRotation}) {
    auto* object = benchmark::RegisterBenchmark("BM_OpenCard", cardObject);
    auto* plain = benchmark::RegisterBenchmark("BM_OpenCard_Baseline", cardBaseline);
    for (auto* b : {object, plain}) {
      b->Args({kPlaces, mode})->UseRealTime()->Unit(benchmark::kMicrosecond);
      if (mode == kCold) {
        b->Iterations(100);  // each one reloads the guide (a key derivation) outside the timing
      } else {
        b->MinTime(0.5);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("ZARBUTO_GUIDE_KEY", kBenchGuideKey, 1);
  platform::makeCurrentThreadMain();
  // Animations end when the benchmark says (closeCard), not in real time.
  platform::useManualClock();
  registerAppStoryboards();
  if (const int status = runBenchmarks(argc, argv, 1.5, registerAll); status != 0) return status;
  fixtureSlot().reset();
  platform::resetForTests();
  return 0;
}
