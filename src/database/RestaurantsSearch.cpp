// The filter query and the full-text side index.
#include <sqlite3.h>

#include <algorithm>
#include <span>

#include "database/DateFormatters.h"
#include "database/Restaurants.h"
#include "database/RestaurantsInternal.h"
#include "database/SearchText.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSFileManager.h"

using namespace restaurants_detail;

namespace {

constexpr const char* kCreateIndexTables =
    "DROP TABLE IF EXISTS extras; DROP TABLE IF EXISTS fts; "
    "CREATE TABLE extras(key TEXT, val TEXT); "
    "CREATE VIRTUAL TABLE IF NOT EXISTS fts USING fts4(terms, tokenize=unicode61, "
    "prefix=\"1,2,3\", content=\"\")";

template <typename Ids>
void appendIds(std::string& sql, const Ids& ids) {
  bool first = true;
  for (int64_t id : ids) {
    if (!first) sql += ',';
    first = false;
    sql += std::to_string(id);
  }
}

// One prepared statement reused for every row (the wrapper prepares per call).
class Statement final {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (db_ != nullptr) sqlite3_prepare_v2(db_, sql, -1, &statement_, nullptr);
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool valid() const { return statement_ != nullptr; }
  bool insert(int64_t docid, const std::string& text) {
    sqlite3_reset(statement_);
    sqlite3_bind_int64(statement_, 1, docid);
    sqlite3_bind_text(statement_, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    return sqlite3_step(statement_) == SQLITE_DONE;
  }
  std::string error() const { return db_ != nullptr ? sqlite3_errmsg(db_) : "no connection"; }

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace

IdSet Restaurants::restaurantIds(const Filters& filters, bool hideClosed) {
  if (auto table = currentPlaceTable()) return table->restaurantIds(filters, hideClosed);
  std::lock_guard lock(mutex_);
  std::vector<int64_t> out;
  if (!dbq_) return {};
  std::string sql = "SELECT id FROM restaurants WHERE (county_id IN (";
  appendIds(sql, filters.municipalities);
  sql += "))";
  if (!filters.prices.empty()) {
    sql += " AND (price_rank_id IN (";
    appendIds(sql, filters.prices);
    sql += "))";
  }
  // A place whose oof is NULL is in service, as every reader of oof takes it.
  if (hideClosed) sql += " AND IFNULL(oof,0) != 1";
  const std::vector<int64_t> wanted(filters.cuisines.begin(), filters.cuisines.end());
  inGuide([&](platform::Database& db) {
    auto rows = db.executeQuery(sql);
    if (!rows) return;
    while (rows->next()) {
      const int64_t id = rows->longLongIntForColumn(0);
      if (!wanted.empty()) {
        // A place without cuisines shares none.
        const std::span<const int64_t> own = placeCuisines_.of(id);
        const bool shares = std::any_of(own.begin(), own.end(), [&](int64_t c) {
          return std::binary_search(wanted.begin(), wanted.end(), c);
        });
        if (!shares) continue;
      }
      out.push_back(id);
    }
    if (rows->failed()) out.clear();
  });
  // Rows come in the order of the index used, municipality by municipality.
  return IdSet::fromUnsorted(std::move(out));
}

void Restaurants::openSearchIndex(bool force) {
  std::lock_guard lock(mutex_);
  if (!dbq_ || !databaseVersionDate_) return;
  const std::string caches = platform::cachesPath();
  if (caches.empty()) return;
  const std::string path = caches + "/fts.db";
  if (force) platform::NSFileManager::defaultManager().removeItem(path);
  const std::string versionText = dateFormatterA().stringFromDate(*databaseVersionDate_);
  // A file that is not a database, or whose tables cannot be made, is deleted and built again,
  // once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt > 0) {
      fts_dbq_->close();
      platform::NSFileManager::defaultManager().removeItem(path);
    }
    auto queue =
        platform::DatabaseQueue::open(path, platform::kOpenReadWrite | platform::kOpenCreate);
    if (!queue) return;
    fts_dbq_ = queue;

    std::optional<std::string> stored;
    queue->inDatabase([&](platform::Database& db) {
      db.setBusyTimeout(100);
      if (!db.tableExists("extras")) return;
      auto rows = db.executeQuery("SELECT val FROM extras WHERE key = ? LIMIT 1",
                                  {std::string("version_date")});
      if (!rows) return;
      while (rows->next()) {
        std::optional<std::string> text = rows->stringForColumn("val");
        std::optional<platform::NSDate> date =
            text ? dateFormatterA().dateFromString(*text) : std::nullopt;
        stored = date ? std::optional(dateFormatterA().stringFromDate(*date)) : std::nullopt;
      }
    });
    if (stored == versionText) return;

    bool created = false;
    queue->inDatabase([&](platform::Database& db) {
      created = db.executeStatements(kCreateIndexTables);
      if (!created) platform::debugLog("Error creating tables in fts db: " + db.lastErrorMessage());
    });
    if (created) {
      buildSearchIndex(queue, versionText);
      return;
    }
  }
}

void Restaurants::buildSearchIndex(const std::shared_ptr<platform::DatabaseQueue>& fts,
                                   const std::string& versionText) {
  // Rows and, last, the version row go in one transaction: a build that fails or is cut short
  // leaves no version row, so the next open builds again.
  inGuide([&](platform::Database& guide) {
    fts->inTransaction([&](platform::Database& index, bool& rollback) {
      auto rows = guide.executeQuery("SELECT id,name,address FROM restaurants");
      if (!rows) {
        platform::debugLog("ERROR inserting into fts db: " + guide.lastErrorMessage());
        rollback = true;
        return;
      }
      Statement insert(index.handle(), "INSERT INTO fts(docid, terms) VALUES(?, ?)");
      if (!insert.valid()) {
        platform::debugLog("ERROR inserting into fts db: " + insert.error());
        rollback = true;
        return;
      }
      std::string text;
      while (rows->next()) {
        text = search_text::indexText(rows->stringForColumn(1).value_or(""),
                                      rows->stringForColumn(2).value_or(""));
        if (!insert.insert(rows->longLongIntForColumn(0), text)) {
          platform::debugLog("ERROR inserting into fts db: " + insert.error());
          rollback = true;
          return;
        }
      }
      if (rows->failed()) {
        platform::debugLog("ERROR inserting into fts db: " + guide.lastErrorMessage());
        rollback = true;
        return;
      }
      if (!index.executeUpdate("INSERT INTO extras VALUES(?, ?)",
                               {std::string("version_date"), versionText})) {
        platform::debugLog("Error creating tables in fts db: " + index.lastErrorMessage());
        rollback = true;
      }
    });
  });
}

IdSet Restaurants::fullTextSearch(std::string_view text) {
  std::lock_guard lock(mutex_);
  std::vector<int64_t> out;
  if (!fts_dbq_) return {};
  const std::string expression = search_text::matchExpression(text);
  if (expression.empty()) return {};
  fts_dbq_->inDatabase([&](platform::Database& db) {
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
  auto rows = db.executeQuery(
      "SELECT restaurant_id, name, name_en, description, description_en, price, valid_from, "
      "valid_to FROM offers ORDER BY rowid");
  if (!rows) return std::nullopt;
  std::vector<OfferTable::Source> offers;
  while (rows->next()) {
    if (rows->columnIsNull(0)) continue;
    OfferTable::Source offer;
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
    offers.push_back(std::move(offer));
  }
  if (rows->failed()) return std::nullopt;
  std::stable_sort(offers.begin(), offers.end(),
                   [](const auto& a, const auto& b) { return a.rid < b.rid; });
  return OfferTable(offers);
}

}  // namespace

void Restaurants::loadPlaceTable() {
  std::shared_ptr<platform::DatabaseQueue> guide;
  uint64_t generation = 0;
  std::unordered_map<int64_t, std::vector<int64_t>> cuisines;
  {
    std::lock_guard lock(mutex_);
    if (!dbq_ || placeTable_) return;
    guide = dbq_;
    generation = generation_;
    cuisines = restCuisines_;
  }
  // The read runs on the connection (whose queue orders it among the other statements) but
  // outside the exclusion, and the table is built outside it too, so the queries of the screens
  // go on meanwhile. A guide installed in between makes this table stale: it is dropped.
  std::vector<PlaceTable::Source> places;
  std::optional<OfferTable> offers;
  bool failed = true;
  guideBlocks_.fetch_add(1);
  guide->inDatabase([&](platform::Database& db) {
    auto rows = db.executeQuery(
        "SELECT id,county_id,price_rank_id,IFNULL(oof,0) != 1,search_name,name,latitud,longitud "
        "FROM restaurants");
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
  if (failed) return;  // the statements go on answering
  auto table = PlaceTable::build(std::move(places), cuisines, generation, std::move(offers));
  std::lock_guard lock(mutex_);
  if (generation_ == generation && dbq_ == guide && !placeTable_) placeTable_ = std::move(table);
}
