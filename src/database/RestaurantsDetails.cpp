// Place details: provinces of places, briefs, positions, phone numbers and card data.
#include "database/PlaceTable.h"
#include "database/Restaurants.h"
#include "database/RestaurantsInternal.h"
#include "database/SearchText.h"

using namespace restaurants_detail;

namespace {

// A phone text holds a number when something is left after trimming white space.
bool hasPhoneNumber(const std::optional<std::string>& phone) {
  return phone && !search_text::trim(*phone).empty();
}

}  // namespace

// Holds mutex_ for the whole read. With no guide open it returns an empty list without calling the
// reader; otherwise the reader runs inside inGuide on the guide's connection and fills the list it
// is given.
template <typename T>
std::vector<T> Restaurants::queryList(
    int64_t rid,
    const std::function<void(platform::Database&, int64_t, std::vector<T>&)>& reader) const {
  std::lock_guard lock(mutex_);
  std::vector<T> list;
  if (!dbq_) return list;
  inGuide([&](platform::Database& db) { reader(db, rid, list); });
  return list;
}

std::optional<int64_t> Restaurants::provinceOfMunicipality(int64_t municipality) const {
  std::lock_guard lock(mutex_);
  auto it = munToProv_.find(municipality);
  if (it == munToProv_.end()) return std::nullopt;
  return it->second;
}

// Two lookups: place to municipality through ridToMun_, then municipality to province. A place
// with no recorded municipality, or a municipality with no province, gives nullopt.
std::optional<int64_t> Restaurants::provinceOfRestaurant(int64_t rid) const {
  std::lock_guard lock(mutex_);
  const std::optional<int64_t> mun = ridToMun_.find(rid);
  if (!mun) return std::nullopt;
  return provinceOfMunicipality(*mun);
}

std::optional<Brief> Restaurants::brief(int64_t rid) {
  std::lock_guard lock(mutex_);
  if (!dbq_) return std::nullopt;
  // A cached brief is returned as a copy, so a second call for the same place runs no statements.
  if (const Brief* cached = briefCache_.find(rid)) return *cached;
  Brief brief;
  brief.id = rid;
  // Before the cuisines of every place are read (they come with the place table, in the
  // background), the place's own rows answer, in the same order: ascending, each once.
  std::vector<int64_t> own;
  // The place's own cuisine rows are read only while placeCuisines_ exists and is still loading.
  // Otherwise the ids come from placeCuisinesLocked() after the guide block.
  const bool ownRows = placeCuisines_ && !placeCuisines_->loaded();
  inGuide([&](platform::Database& db) {
    if (ownRows) {
      if (auto rows = db.executeQuery(guide_statements::kBriefCuisines, {rid})) {
        while (rows->next()) own.push_back(rows->longLongIntForColumn(0));
      }
    }
    auto rows = db.executeQuery(guide_statements::kBrief, {rid});
    // With no rows, the brief keeps an empty name and address and is still cached below. With
    // several rows, the last one wins.
    if (!rows) return;
    while (rows->next()) {
      brief.name = rows->stringForColumn("name").value_or("");
      brief.address = rows->stringForColumn("address").value_or("");
      brief.hasPhone = hasPhoneNumber(rows->stringForColumn("phone"));
      brief.outOfService = rows->intForColumn("oof") == 1;
    }
  });
  if (!ownRows) {
    const std::span<const int64_t> loaded = placeCuisinesLocked().of(rid);
    own.assign(loaded.begin(), loaded.end());
  }
  // The names are the cuisine table's, shared (not copied): a brief holds no text of its own
  // for them, however long they are.
  for (int64_t cuisine : own) {
    // A cuisine id the cuisine table does not name is skipped rather than shown blank.
    if (std::optional<LookupName> name = cuisines_.sharedName(cuisine)) {
      brief.cuisines.push_back(std::move(*name));
    }
  }
  // The brief is stored even when the place was not found, so a missing place is not queried again
  // until the cache is cleared.
  briefCache_.store(rid, brief);
  return brief;
}

std::vector<Location> Restaurants::locations() {
  std::lock_guard lock(mutex_);
  std::vector<Location> out;
  if (!dbq_) return out;
  // A loaded place table answers from memory, without a statement.
  if (placeTable_) return placeTable_->locations();
  inGuide([&](platform::Database& db) {
    auto rows = db.executeQuery(guide_statements::kLocations);
    if (!rows) return;
    // Column positions are looked up once, not on every row.
    const int idColumn = rows->columnIndex("id");
    const int latColumn = rows->columnIndex("latitud");
    const int lonColumn = rows->columnIndex("longitud");
    while (rows->next()) {
      out.push_back({rows->doubleForColumn(latColumn), rows->doubleForColumn(lonColumn),
                     rows->longLongIntForColumn(idColumn)});
    }
  });
  return out;
}

std::vector<std::string> Restaurants::phones(int64_t rid) {
  return queryList<std::string>(
      rid, [](platform::Database& db, int64_t id, std::vector<std::string>& list) {
        auto rows = db.executeQuery(guide_statements::kPhones, {id});
        if (!rows) return;
        while (rows->next()) {
          // The list is cleared on every row, so only the last row's numbers are kept.
          list.clear();
          const std::string phone = rows->stringForColumn("phone").value_or("");
          size_t start = 0;
          // Splits on commas without trimming and drops empty pieces. For "12,,34": start 0, comma
          // 2, "12" is kept, start 3; the comma at 3 gives nothing, start 4; no comma is left, so
          // the end 6 is used, "34" is kept, start 7 ends the loop. An empty text adds nothing.
          while (start <= phone.size()) {
            size_t comma = phone.find(',', start);
            if (comma == std::string::npos) comma = phone.size();
            if (comma > start) list.push_back(phone.substr(start, comma - start));
            start = comma + 1;
          }
        }
      });
}

std::optional<RestaurantInfo> Restaurants::info(int64_t rid) {
  std::lock_guard lock(mutex_);
  if (!dbq_) return std::nullopt;
  // Names are looked up inside the blocks below, so the tables are loaded before them.
  cuisines_.load();
  price_ranks_.load();
  std::string cuisineText;
  inGuide([&](platform::Database& db) {
    auto rows = db.executeQuery(guide_statements::kCuisines, {rid});
    if (!rows) return;
    while (rows->next()) {
      // The cuisine names are joined with ", " in row order, for example "Criolla, Italiana". Ids
      // without a name are left out.
      if (std::optional<std::string> name = cuisines_.loadedName(rows->longLongIntForColumn(0))) {
        if (!cuisineText.empty()) cuisineText += ", ";
        cuisineText += *name;
      }
    }
  });
  const std::string hoursColumn = languageColumn(lang_, "horario");
  const std::string descriptionColumn = languageColumn(lang_, "description");
  const std::string reasonColumn = languageColumn(lang_, "oof_reason");
  std::optional<RestaurantInfo> info;
  inGuide([&](platform::Database& db) {
    int64_t offers = 0;
    // The count stays 0 when the statement fails or returns no row.
    if (auto count = db.executeQuery(guide_statements::kOfferCount, {rid})) {
      while (count->next()) offers = count->longLongIntForColumn(0);
    }
    auto rows = db.executeQuery(guide_statements::info(lang_), {rid});
    if (!rows) return;
    // Each row overwrites info, so the last row wins. With no row, info stays nullopt.
    while (rows->next()) {
      RestaurantInfo value;
      value.id = rid;
      value.name = rows->stringForColumn("name").value_or("");
      value.priceRank =
          price_ranks_.loadedName(rows->longLongIntForColumn("price_rank_id")).value_or("");
      value.address = rows->stringForColumn("address").value_or("");
      value.hours = search_text::trim(rows->stringForColumn(hoursColumn).value_or(""));
      value.cuisines = cuisineText;
      value.description = search_text::trim(rows->stringForColumn(descriptionColumn).value_or(""));
      value.offers = offers;
      value.hasMenu = rows->intForColumn("has_menu") != 0;
      value.hasGallery = rows->intForColumn("has_gallery") != 0;
      value.hasPhone = hasPhoneNumber(rows->stringForColumn("phone"));
      value.outOfService = rows->intForColumn("oof") == 1;
      value.outOfServiceReason = rows->stringForColumn(reasonColumn).value_or("");
      // A position is set only when both coordinates are present, never half of one.
      if (!rows->columnIsNull("latitud") && !rows->columnIsNull("longitud")) {
        value.location =
            std::make_pair(rows->doubleForColumn("latitud"), rows->doubleForColumn("longitud"));
      }
      info = std::move(value);
    }
  });
  return info;
}

// The int64_t version is instantiated here, so other files that see only the declaration can link
// to it.
template std::vector<int64_t> Restaurants::queryList<int64_t>(
    int64_t, const std::function<void(platform::Database&, int64_t, std::vector<int64_t>&)>&) const;
