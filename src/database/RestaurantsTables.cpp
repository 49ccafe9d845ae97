// Loading a guide: provinces, municipalities, restaurants by municipality, cuisines of every
// place, province names and the lookup tables.
#include <algorithm>
#include <span>

#include "database/AppEnding.h"
#include "database/DateFormatters.h"
#include "database/Restaurants.h"
#include "database/RestaurantsInternal.h"

using namespace restaurants_detail;

namespace {

// Province names that replace the guide's Spanish names in a given language.
const std::map<std::string, std::map<int64_t, std::string>>& localizedProvinceNames() {
  static const std::map<std::string, std::map<int64_t, std::string>> names = {
      {"en", {{1, "Havana"}}},
      {"fr", {{1, "La Havane"}}},
      {"it", {{1, "Avana"}}},
      {"ejemplo", {{1, "Habanorum"}, {19, "Provinciorum Ficticiourum"}}},
  };
  return names;
}

// Reads the province names of the guide in a language: the localized name when there is one,
// else the row's name; a province without either is not reported.
template <typename Fn>
void readProvinceNames(platform::Database& db, const std::string& lang, Fn&& apply) {
  const auto& all = localizedProvinceNames();
  auto table = all.find(lang);
  // The statements name the columns they read: another order of columns, or added ones (of any
  // size), change nothing they read.
  auto rows = db.executeQuery(guide_statements::kStateNames);
  if (!rows) return;
  const int idColumn = rows->columnIndex("id");
  const int nameColumn = rows->columnIndex("name");
  while (rows->next()) {
    const int64_t id = rows->longLongIntForColumn(idColumn);
    std::optional<std::string> name;
    if (table != all.end()) {
      auto localized = table->second.find(id);
      if (localized != table->second.end()) name = localized->second;
    }
    if (!name) name = rows->stringForColumn(nameColumn);
    if (name) apply(id, std::move(*name));
  }
}

// Every (place, cuisine) row of the guide at `path`, read on a connection of its own.
PlaceCuisines readPlaceCuisines(const std::string& path, const std::string& key) {
  std::vector<std::pair<int64_t, int64_t>> pairs;
  auto queue = platform::DatabaseQueue::open(path, platform::kOpenReadOnly);
  if (!queue) return {};
  queue->inDatabase([&](platform::Database& db) {
    if (!db.setKey(key)) return;
    auto rows = db.executeQuery(guide_statements::kPlaceCuisines);
    if (!rows) return;
    const int ridColumn = rows->columnIndex("restaurant_id");
    const int cuisineColumn = rows->columnIndex("cuisine_id");
    // Every row counts, wherever the rows of one place stand in the table.
    while (rows->next()) {
      pairs.emplace_back(rows->longLongIntForColumn(ridColumn),
                         rows->longLongIntForColumn(cuisineColumn));
    }
  });
  queue->close();
  return PlaceCuisines::fromPairs(std::move(pairs));
}

}  // namespace

bool Restaurants::loadGuide(Guide& guide) const {
  loadMaps(guide);
  nameProvinces(guide);
  bool versionRead = false;
  guide.dbq->inDatabase([&](platform::Database& db) {
    auto rows = db.executeQuery(kVersionDateQuery);
    if (!rows) return;
    versionRead = true;
    while (rows->next()) {
      std::optional<std::string> text = rows->stringForColumn("val");
      guide.versionDate = text ? dateFormatterA().dateFromString(*text) : std::nullopt;
    }
  });
  return versionRead;
}

void Restaurants::loadMaps(Guide& guide) const {
  guide.dbq->inDatabase([&](platform::Database& db) {
    std::unordered_map<int64_t, std::map<int64_t, std::string>> byProvince;
    if (auto rows = db.executeQuery(guide_statements::kCounties)) {
      const int idColumn = rows->columnIndex("id");
      const int stateColumn = rows->columnIndex("state_id");
      const int nameColumn = rows->columnIndex("name");
      while (rows->next()) {
        const int64_t id = rows->longLongIntForColumn(idColumn);
        const int64_t state = rows->longLongIntForColumn(stateColumn);
        guide.munToProv[id] = state;
        auto& municipalities = byProvince[state];
        if (std::optional<std::string> name = rows->stringForColumn(nameColumn)) {
          municipalities[id] = std::move(*name);
        } else {
          municipalities.erase(id);
        }
      }
    } else {
      return;
    }
    if (auto rows = db.executeQuery(guide_statements::kStateIds)) {
      while (rows->next()) {
        const int64_t id = rows->longLongIntForColumn(0);
        auto province = std::make_shared<Province>();
        if (auto it = byProvince.find(id); it != byProvince.end()) {
          province->municipalities = it->second;
        }
        guide.provinces[id] = std::move(province);
      }
    } else {
      return;
    }
    if (auto rows = db.executeQuery(guide_statements::kPlaceCounties)) {
      while (rows->next()) {
        // The app is ending: the guide is not taken (Restaurants::findGuide).
        if (AppEnding::hasBegun()) return;
        const int64_t id = rows->longLongIntForColumn(0);
        const int64_t county = rows->longLongIntForColumn(1);
        auto prov = guide.munToProv.find(county);
        if (prov == guide.munToProv.end()) continue;
        auto province = guide.provinces.find(prov->second);
        if (province == guide.provinces.end()) continue;
        province->second->restaurants.push_back(id);
        guide.ridToMun.add(id, county);
      }
      guide.ridToMun.finish();
    } else {
      return;
    }
    // Flags the provinces of the places the statement names, when the table exists.
    auto flag = [&](const char* table, const char* statement, bool Province::*field) {
      if (!db.tableExists(table)) return true;
      auto rows = db.executeQuery(statement);
      if (!rows) return false;
      while (rows->next()) {
        const std::optional<int64_t> mun = guide.ridToMun.find(rows->longLongIntForColumn(0));
        if (!mun) continue;
        auto prov = guide.munToProv.find(*mun);
        if (prov == guide.munToProv.end()) continue;
        auto province = guide.provinces.find(prov->second);
        if (province != guide.provinces.end()) (*province->second).*field = true;
      }
      return true;
    };
    if (!flag("offers", guide_statements::kOfferPlaces, &Province::has_offers)) return;
    // The promotions, kept by province: the discover list reads a province's from here rather
    // than the whole table from the guide (tens of milliseconds at 200,000 places, on the main
    // thread, right after every reload).
    if (!db.tableExists("restaurants_promoted")) return;
    auto rows = db.executeQuery(guide_statements::kPromotions);
    if (!rows) return;
    while (rows->next()) {
      const int64_t rid = rows->longLongIntForColumn(1);
      const std::optional<int64_t> mun = guide.ridToMun.find(rid);
      if (!mun) continue;
      auto prov = guide.munToProv.find(*mun);
      if (prov == guide.munToProv.end()) continue;
      guide.promoted[prov->second].push_back({rows->longLongIntForColumn(0), rid});
      auto province = guide.provinces.find(prov->second);
      if (province != guide.provinces.end()) province->second->has_promos = true;
    }
    // The table's order (the index gives the rows by place), so that a seeded shuffle draws the
    // same order whatever way the engine read them.
    for (auto& [province, list] : guide.promoted) {
      std::stable_sort(
          list.begin(), list.end(),
          [](const PromotedPlace& a, const PromotedPlace& b) { return a.promoId < b.promoId; });
    }
  });
}

void Restaurants::nameProvinces(Guide& guide) const {
  guide.lang = lang();
  guide.dbq->inDatabase([&](platform::Database& db) {
    readProvinceNames(db, guide.lang, [&](int64_t id, std::string name) {
      auto it = guide.provinces.find(id);
      if (it != guide.provinces.end()) it->second->name = std::move(name);
    });
  });
}

void Restaurants::install(Guide guide, Retired& retired) {
  std::lock_guard lock(mutex_);
  retired.keep(std::exchange(dbq_, std::move(guide.dbq)));
  databasePath_ = std::move(guide.path);
  databaseVersionDate_ = guide.versionDate;
  retired.keep(std::exchange(provinces_, {}));
  for (auto& [id, province] : guide.provinces) provinces_[id] = std::move(province);
  retired.keep(std::exchange(munToProv_, std::move(guide.munToProv)));
  retired.keep(std::exchange(ridToMun_, std::move(guide.ridToMun)));
  retired.keep(std::exchange(promoted_, std::move(guide.promoted)));
  // Read when first needed, from the file as it is now: the place table's load in the
  // background reads them for every screen; the first screen does without them.
  retired.keep(std::exchange(placeCuisines_, std::make_shared<const LazyPlaceCuisines>(
                                                 [path = databasePath_, key = dbkey_] {
                                                   return readPlaceCuisines(path, key);
                                                 })));
  // The side index of the guide before is not read for this one.
  retired.keep(std::exchange(fts_dbq_, nullptr));
  indexBuild_ = {};
  const bool renamed = guide.lang != lang_;
  for (LocalizableTable* table : {&price_ranks_, &cuisines_, &restaurant_groups_, &service_types_,
                                  &place_options_, &payment_options_}) {
    table->setLang(lang_);
    table->setDbq(dbq_);
  }
  clearDataCaches(retired);
  // The language changed while the guide was being opened: its provinces take the new names.
  if (renamed) attachTables();
}

void Restaurants::attachTables() {
  std::lock_guard lock(mutex_);
  if (!dbq_) return;
  for (LocalizableTable* table : {&price_ranks_, &cuisines_, &restaurant_groups_, &service_types_,
                                  &place_options_, &payment_options_}) {
    table->setLang(lang_);
    table->setDbq(dbq_);
  }
  // Provinces are immutable once handed out: a renamed province is a new object.
  inGuide([&](platform::Database& db) {
    readProvinceNames(db, lang_, [&](int64_t id, std::string name) {
      auto it = provinces_.find(id);
      if (it == provinces_.end()) return;
      auto renamed = std::make_shared<Province>(*it->second);
      renamed->name = std::move(name);
      it->second = std::move(renamed);
    });
  });
}

std::map<int64_t, std::shared_ptr<const Province>> Restaurants::provinces() const {
  std::lock_guard lock(mutex_);
  return provinces_;
}

std::shared_ptr<const Province> Restaurants::province(int64_t id) const {
  std::lock_guard lock(mutex_);
  auto it = provinces_.find(id);
  return it == provinces_.end() ? nullptr : it->second;
}

std::map<int64_t, std::string> Restaurants::cuisineNames() {
  std::lock_guard lock(mutex_);
  cuisines_.load();
  return cuisines_.contents();
}

std::map<int64_t, std::string> Restaurants::priceRankNames() {
  std::lock_guard lock(mutex_);
  price_ranks_.load();
  return price_ranks_.contents();
}

const PlaceCuisines& Restaurants::placeCuisinesLocked() const {
  static const PlaceCuisines none;
  return placeCuisines_ ? placeCuisines_->get() : none;
}

std::vector<int64_t> Restaurants::cuisinesOf(int64_t rid) const {
  std::lock_guard lock(mutex_);
  const std::span<const int64_t> own = placeCuisinesLocked().of(rid);
  return {own.begin(), own.end()};
}
