// The filter query and the full-text side index.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <span>

#include "database/AppEnding.h"
#include "database/DateFormatters.h"
#include "database/Restaurants.h"
#include "database/RestaurantsInternal.h"
#include "database/SearchIndex.h"
#include "database/SearchText.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSFileManager.h"

using namespace restaurants_detail;

namespace {

bool isBuilding(const std::shared_future<void>& build) {
  return build.valid() && build.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

}  // namespace

IdSet Restaurants::restaurantIds(const Filters& filters, bool hideClosed) {
  if (auto table = currentPlaceTable()) return table->restaurantIds(filters, hideClosed);
  // Before the place table is loaded the filter is a statement over the province's places. It
  // runs on the workers' read connection, outside the exclusion, so that the screens' statements
  // and the main thread's reads of the object do not wait behind it.
  uint64_t generation = 0;
  std::string path;
  std::shared_ptr<platform::DatabaseQueue> reader;
  std::shared_ptr<const LazyPlaceCuisines> cuisines;
  {
    std::lock_guard lock(mutex_);
    if (!dbq_) return {};
    generation = generation_;
    path = databasePath_;
    reader = workerReader_;
    cuisines = placeCuisines_;
  }
  std::vector<int64_t> out;
  const std::string sql =
      guide_statements::filteredPlaces(filters.municipalities, filters.prices, hideClosed);
  const std::vector<int64_t> wanted(filters.cuisines.begin(), filters.cuisines.end());
  static const PlaceCuisines kNone;
  const PlaceCuisines& placeCuisines = wanted.empty() || !cuisines ? kNone : cuisines->get();
  auto read = [&](platform::Database& db) {
    auto rows = db.executeQuery(sql);
    if (!rows) return;
    while (rows->next()) {
      const int64_t id = rows->longLongIntForColumn(0);
      if (!wanted.empty()) {
        // A place without cuisines shares none.
        const std::span<const int64_t> own = placeCuisines.of(id);
        const bool shares = std::any_of(own.begin(), own.end(), [&](int64_t c) {
          return std::binary_search(wanted.begin(), wanted.end(), c);
        });
        if (!shares) continue;
      }
      out.push_back(id);
    }
    if (rows->failed()) out.clear();
  };
  inWorkerReader(generation, path, std::move(reader), read);
  // Rows come in the order of the index used, municipality by municipality.
  return IdSet::fromUnsorted(std::move(out));
}

void Restaurants::openSearchIndex(bool force) {
  std::lock_guard lock(mutex_);
  if (!dbq_ || !databaseVersionDate_) return;
  const std::string caches = platform::cachesPath();
  if (caches.empty()) return;
  const std::string path = caches + "/" + kIndexName;
  if (force) platform::NSFileManager::defaultManager().removeItem(path);
  SearchIndex::removeEngineFiles(path);
  const std::string versionText = dateFormatterA().stringFromDate(*databaseVersionDate_);
  if (!force) {
    auto queue =
        platform::DatabaseQueue::open(path, platform::kOpenReadWrite | platform::kOpenCreate);
    if (queue && SearchIndex::isWhole(*queue, versionText, guidePlaces_)) {
      // What a build left beside a whole index (its part file, its journal: found in Caches,
      // maybe of another guide or of no index at all) is of no further use.
      SearchIndex::removeLeftovers(path);
      fts_dbq_ = std::move(queue);
      indexBuild_ = {};
      return;
    }
  }
  buildIndexInBackground(path, versionText);
}

void Restaurants::buildIndexInBackground(const std::string& path, const std::string& versionText) {
  // Searches of the guide in use wait for this build; the index of another guide is not read.
  auto done = std::make_shared<std::promise<void>>();
  indexBuild_ = done->get_future().share();
  fts_dbq_.reset();
  background_->run([self = shared_from_this(), generation = generation_, guide = databasePath_,
                    path, versionText, done] {
    {
      std::lock_guard building(self->indexBuildMutex_);
      bool current = false;
      {
        std::lock_guard lock(self->mutex_);
        current = self->generation_ == generation;
      }
      if (current) {
        std::shared_ptr<platform::DatabaseQueue> reader = self->openReader(guide);
        const bool built = reader && SearchIndex::build(*reader, path, versionText);
        if (reader) reader->close();
        std::lock_guard lock(self->mutex_);
        if (self->generation_ == generation && built) {
          self->fts_dbq_ = platform::DatabaseQueue::open(path, platform::kOpenReadWrite);
        }
      }
    }
    done->set_value();
  });
}

std::optional<std::string> Restaurants::buildPreparedIndex(Guide& guide) const {
  const std::string caches = platform::cachesPath();
  if (caches.empty() || !guide.versionDate || !guide.dbq) return std::nullopt;
  const std::string path = caches + "/" + kPreparedIndexName;
  std::lock_guard building(indexBuildMutex_);
  if (!SearchIndex::build(*guide.dbq, path, dateFormatterA().stringFromDate(*guide.versionDate)))
    return std::nullopt;
  return path;
}

IdSet Restaurants::fullTextSearch(std::string_view text) {
  const std::string expression = search_text::matchExpression(text);
  if (expression.empty()) return {};
  // While the index of the guide in use is being built, the answer waits for it to be whole (a
  // reload meanwhile may start another build: that one is waited for too).
  std::shared_ptr<platform::DatabaseQueue> index;
  for (;;) {
    std::shared_future<void> building;
    {
      std::lock_guard lock(mutex_);
      if (!isBuilding(indexBuild_)) {
        index = fts_dbq_;
        break;
      }
      building = indexBuild_;
    }
    building.wait();
  }
  if (!index) return {};
  std::vector<int64_t> out;
  index->inDatabase([&](platform::Database& db) {
    auto rows = db.executeQuery("SELECT docid FROM fts WHERE terms MATCH (?)", {expression});
    if (!rows) return;
    while (rows->next()) out.push_back(rows->longLongIntForColumn(0));
    if (rows->failed()) out.clear();
  });
  // The index hands back docids in ascending order.
  return IdSet::fromAscending(std::move(out));
}

std::shared_ptr<const PlaceTable> Restaurants::currentPlaceTable() const {
  std::lock_guard lock(mutex_);
  return dbq_ ? placeTable_ : nullptr;
}

size_t Restaurants::offerTableBytes() const {
  const std::shared_ptr<const PlaceTable> table = currentPlaceTable();
  return table && table->offers() ? table->offers()->memoryBytes() : 0;
}

bool Restaurants::hasPlaceTable() const {
  return currentPlaceTable() != nullptr;
}

std::shared_ptr<const PlaceTable> Restaurants::placeTable() const {
  return currentPlaceTable();
}

namespace {

// Every offer whose place is among `places`, as the offers statement reads them (both
// languages, the place's municipality), in its order (by place, then the offer's row); nothing
// when the read fails (the statement then answers the offers). The offers are read in the order
// of their rows, one pass over the table, and joined to the places read just before.
std::optional<OfferTable> readOffers(platform::Database& db,
                                     const std::vector<PlaceTable::Source>& places) {
  std::vector<std::pair<int64_t, std::optional<int64_t>>> municipalities;
  municipalities.reserve(places.size());
  for (const PlaceTable::Source& place : places)
    municipalities.emplace_back(place.id, place.municipality);
  std::sort(municipalities.begin(), municipalities.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  auto rows = db.executeQuery(guide_statements::kOffersInOrder);
  if (!rows) return std::nullopt;
  // One offer's texts at a time: the table keeps its own copy (OfferTable.h).
  OfferTable::Builder table;
  OfferTable::Source offer;
  while (rows->next()) {
    if (rows->columnIsNull(0)) continue;
    offer.rid = rows->longLongIntForColumn(0);
    auto place = std::lower_bound(municipalities.begin(), municipalities.end(), offer.rid,
                                  [](const auto& entry, int64_t id) { return entry.first < id; });
    if (place == municipalities.end() || place->first != offer.rid) continue;
    offer.municipality = place->second;
    offer.name = rows->stringForColumn(1).value_or("");
    offer.nameEn = rows->stringForColumn(2).value_or("");
    offer.description = rows->stringForColumn(3).value_or("");
    offer.descriptionEn = rows->stringForColumn(4).value_or("");
    offer.price = rows->doubleForColumn(5);
    offer.validFrom = rows->stringForColumn(6);
    offer.validTo = rows->stringForColumn(7);
    table.add(offer);
  }
  if (rows->failed()) return std::nullopt;
  return std::move(table).finish();
}

}  // namespace

void Restaurants::loadPlaceTable() {
  std::shared_future<void> running;
  std::shared_ptr<std::promise<void>> mine;
  std::string path;
  uint64_t generation = 0;
  std::shared_ptr<const LazyPlaceCuisines> cuisines;
  {
    std::lock_guard lock(mutex_);
    if (!dbq_ || placeTable_) return;
    if (placeTableLoad_.valid() && placeTableLoadGeneration_ == generation_) {
      running = placeTableLoad_;
    } else {
      mine = std::make_shared<std::promise<void>>();
      placeTableLoad_ = mine->get_future().share();
      placeTableLoadGeneration_ = generation_;
      path = databasePath_;
      generation = generation_;
      cuisines = placeCuisines_;  // read below, outside the exclusion, when first needed
    }
  }
  // One table per guide: a load under way serves every caller.
  if (running.valid()) {
    running.wait();
    return;
  }
  // The read runs on a connection of its own, outside the exclusion, and the table is built
  // outside it too, so the queries of the screens go on meanwhile. A guide installed in between
  // makes this table stale: it is dropped.
  std::vector<PlaceTable::Source> places;
  std::optional<OfferTable> offers;
  bool failed = true;
  if (std::shared_ptr<platform::DatabaseQueue> reader = openReader(path)) {
    guideBlocks_.fetch_add(1);
    reader->inDatabase([&](platform::Database& db) {
      auto rows = db.executeQuery(guide_statements::kPlaceTable);
      if (!rows) return;
      auto optionalInteger = [&](int column) -> std::optional<int64_t> {
        if (rows->columnIsNull(column)) return std::nullopt;
        return rows->longLongIntForColumn(column);
      };
      auto optionalReal = [&](int column) -> std::optional<double> {
        if (rows->columnIsNull(column)) return std::nullopt;
        return rows->doubleForColumn(column);
      };
      while (rows->next()) {
        // The app is ending: the table would serve nothing (a guide of long texts takes a
        // while to read and prepare).
        if (AppEnding::hasBegun()) return;
        PlaceTable::Source place;
        place.id = rows->longLongIntForColumn(0);
        place.municipality = optionalInteger(1);
        place.priceRank = optionalInteger(2);
        place.inService = rows->longLongIntForColumn(3) != 0;
        place.searchName = rows->stringForColumn(4);
        place.name = rows->stringForColumn(5);
        place.latitude = optionalReal(6);
        place.longitude = optionalReal(7);
        places.push_back(std::move(place));
      }
      failed = rows->failed();
      if (!failed) offers = readOffers(db, places);
    });
    reader->close();
  }
  std::shared_ptr<const PlaceTable> table;
  if (!failed && !AppEnding::hasBegun()) {
    static const PlaceCuisines kNone;
    table = PlaceTable::build(std::move(places), cuisines ? cuisines->get() : kNone, generation,
                              std::move(offers));
  }
  {
    std::lock_guard lock(mutex_);
    if (table && generation_ == generation && !placeTable_) placeTable_ = std::move(table);
    if (placeTableLoadGeneration_ == generation) placeTableLoad_ = {};
  }
  mine->set_value();
}
