// The baselines of the database benchmarks: each operation of the database object done again
// with the bare engine (RawDatabase.h): the same SQL texts and arguments, no object, no wrapper,
// no lock and no cache. Rows are read into plain values or local containers; text helpers
// (trimming, index text, initials, lower-casing, edit distance) are the library's own free
// functions, so a ratio shows what the object adds, not a different text algorithm.
//
// Connections: a baseline keys each guide file once (one keyed connection per file per
// operation); where the object keys a file more often, that shows in the ratio.
// Thread contract: main thread. Ownership: results are values; `OpenedGuide` owns its
// connections.
#pragma once

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "BenchGuides.h"
#include "RawDatabase.h"
#include "database/EditDistance.h"
#include "database/GuideStatements.h"
#include "database/SearchText.h"
#include "database/ValueTypes.h"

namespace bench::baseline {

// Lookup data a screen would hold anyway: cuisine and price-rank names (English) and the
// cuisines of every place. Loaded once, outside the timed part.
struct LookupData {
  std::map<int64_t, std::string> cuisineNames;
  std::map<int64_t, std::string> priceRankNames;
  std::unordered_map<int64_t, std::vector<int64_t>> cuisinesOf;
};

inline LookupData loadLookupData(RawDatabase& db) {
  LookupData data;
  db.query("SELECT id,name_en,name FROM `cuisines`", {}, [&](sqlite3_stmt* row) {
    if (!isNullColumn(row, 1))
      data.cuisineNames[sqlite3_column_int64(row, 0)] = std::string(textColumn(row, 1));
  });
  db.query("SELECT id,name_en,name FROM `price_ranks`", {}, [&](sqlite3_stmt* row) {
    if (!isNullColumn(row, 1))
      data.priceRankNames[sqlite3_column_int64(row, 0)] = std::string(textColumn(row, 1));
  });
  db.query("SELECT * FROM restaurants_cuisines", {}, [&](sqlite3_stmt* row) {
    auto& set = data.cuisinesOf[sqlite3_column_int64(row, 0)];
    const int64_t cuisine = sqlite3_column_int64(row, 1);
    auto at = std::lower_bound(set.begin(), set.end(), cuisine);
    if (at == set.end() || *at != cuisine) set.insert(at, cuisine);
  });
  return data;
}

// Sums what it is given, so that reading a column cannot be optimised away.
struct Sink {
  uint64_t value = 0;
  void add(int64_t n) { value += static_cast<uint64_t>(n); }
  void add(std::string_view text) { value += text.size(); }
};

// The connections an opened guide keeps: the keyed guide and the side index.
struct OpenedGuide {
  std::unique_ptr<RawDatabase> guide;
  std::unique_ptr<RawDatabase> index;
  uint64_t checksum = 0;
};

// Opening a guide: verification, probe, the province, municipality, place and cuisine maps'
// queries, the version, then the side index: its version check and, when it is missing or
// stale, its rebuild in one transaction.
inline OpenedGuide openGuide(const Home& home) {
  OpenedGuide out;
  Sink sink;
  out.guide = std::make_unique<RawDatabase>(home.guidePath, SQLITE_OPEN_READONLY, kBenchGuideKey);
  RawDatabase& db = *out.guide;
  std::string version;
  db.query("SELECT val FROM extras WHERE key = 'version_date'", {},
           [&](sqlite3_stmt* row) { version = std::string(textColumn(row, 0)); });
  db.query("SELECT id FROM price_ranks LIMIT 1", {},
           [&](sqlite3_stmt* row) { sink.add(sqlite3_column_int64(row, 0)); });
  db.query("SELECT * FROM counties", {}, [&](sqlite3_stmt* row) {
    sink.add(sqlite3_column_int64(row, 0));
    sink.add(sqlite3_column_int64(row, 1));
    sink.add(textColumn(row, 2));
  });
  db.query("SELECT id FROM states", {},
           [&](sqlite3_stmt* row) { sink.add(sqlite3_column_int64(row, 0)); });
  db.query("SELECT id,county_id FROM restaurants", {}, [&](sqlite3_stmt* row) {
    sink.add(sqlite3_column_int64(row, 0));
    sink.add(sqlite3_column_int64(row, 1));
  });
  for (const char* table : {"offers", "restaurants_promoted"}) {
    db.query("SELECT name FROM sqlite_master WHERE type = 'table'", {},
             [&](sqlite3_stmt* row) { sink.add(textColumn(row, 0)); });
    db.query(std::string("SELECT restaurant_id FROM ") + table, {},
             [&](sqlite3_stmt* row) { sink.add(sqlite3_column_int64(row, 0)); });
  }
  db.query("SELECT * FROM states", {}, [&](sqlite3_stmt* row) {
    sink.add(sqlite3_column_int64(row, 0));
    sink.add(textColumn(row, 1));
  });
  db.query("SELECT * FROM restaurants_cuisines", {}, [&](sqlite3_stmt* row) {
    sink.add(sqlite3_column_int64(row, 0));
    sink.add(sqlite3_column_int64(row, 1));
  });
  db.query("SELECT val FROM extras WHERE key = 'version_date'", {},
           [&](sqlite3_stmt* row) { version = std::string(textColumn(row, 0)); });

  out.index =
      std::make_unique<RawDatabase>(home.indexPath(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  RawDatabase& index = *out.index;
  sqlite3_busy_timeout(index.handle(), 100);
  bool hasExtras = false;
  index.query("SELECT name FROM sqlite_master WHERE type = 'table'", {},
              [&](sqlite3_stmt* row) { hasExtras = hasExtras || textColumn(row, 0) == "extras"; });
  std::string stored;
  if (hasExtras) {
    index.query("SELECT val FROM extras WHERE key = ? LIMIT 1", {std::string_view("version_date")},
                [&](sqlite3_stmt* row) { stored = std::string(textColumn(row, 0)); });
  }
  if (stored != version) {
    index.exec(
        "DROP TABLE IF EXISTS extras; DROP TABLE IF EXISTS fts; "
        "CREATE TABLE extras(key TEXT, val TEXT); "
        "CREATE VIRTUAL TABLE IF NOT EXISTS fts USING fts4(terms, tokenize=unicode61, "
        "prefix=\"1,2,3\", content=\"\")");
    index.exec("BEGIN EXCLUSIVE TRANSACTION");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(index.handle(), "INSERT INTO fts(docid, terms) VALUES(?, ?)", -1, &insert,
                       nullptr);
    std::string text;
    db.query("SELECT id,name,address FROM restaurants", {}, [&](sqlite3_stmt* row) {
      text = search_text::indexText(textColumn(row, 1), textColumn(row, 2));
      sqlite3_reset(insert);
      sqlite3_bind_int64(insert, 1, sqlite3_column_int64(row, 0));
      sqlite3_bind_text(insert, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
      sqlite3_step(insert);
    });
    sqlite3_finalize(insert);
    index.query("INSERT INTO extras VALUES(?, ?)",
                {std::string_view("version_date"), std::string_view(version)},
                [](sqlite3_stmt*) {});
    index.exec("COMMIT TRANSACTION");
  }
  out.checksum = sink.value;
  return out;
}

inline bool hasPhoneNumber(sqlite3_stmt* row, int column) {
  return !isNullColumn(row, column) && !search_text::trim(textColumn(row, column)).empty();
}

inline Brief brief(RawDatabase& db, const LookupData& lookup, int64_t rid) {
  Brief out;
  out.id = rid;
  db.query("SELECT name,oof,address,phone FROM restaurants WHERE id = ? LIMIT 1", {rid},
           [&](sqlite3_stmt* row) {
             out.name = std::string(textColumn(row, 0));
             out.outOfService = sqlite3_column_int(row, 1) == 1;
             out.address = std::string(textColumn(row, 2));
             out.hasPhone = hasPhoneNumber(row, 3);
           });
  if (auto own = lookup.cuisinesOf.find(rid); own != lookup.cuisinesOf.end()) {
    for (int64_t cuisine : own->second) {
      if (auto name = lookup.cuisineNames.find(cuisine); name != lookup.cuisineNames.end()) {
        out.cuisines.push_back(LookupName(name->second));
      }
    }
  }
  return out;
}

inline std::optional<RestaurantInfo> info(RawDatabase& db, const LookupData& lookup, int64_t rid) {
  std::string cuisines;
  db.query("SELECT cuisine_id FROM restaurants_cuisines WHERE restaurant_id = ?", {rid},
           [&](sqlite3_stmt* row) {
             auto name = lookup.cuisineNames.find(sqlite3_column_int64(row, 0));
             if (name == lookup.cuisineNames.end()) return;
             if (!cuisines.empty()) cuisines += ", ";
             cuisines += name->second;
           });
  int64_t offers = 0;
  db.query("SELECT count(*) FROM offers WHERE restaurant_id = ?", {rid},
           [&](sqlite3_stmt* row) { offers = sqlite3_column_int64(row, 0); });
  std::optional<RestaurantInfo> out;
  db.query(
      "SELECT price_rank_id,name,address,oof,has_menu,has_gallery,phone,latitud,longitud,"
      "horario_en,description_en,oof_reason_en FROM restaurants WHERE id = ?",
      {rid}, [&](sqlite3_stmt* row) {
        RestaurantInfo value;
        value.id = rid;
        auto rank = lookup.priceRankNames.find(sqlite3_column_int64(row, 0));
        value.priceRank = rank == lookup.priceRankNames.end() ? "" : rank->second;
        value.name = std::string(textColumn(row, 1));
        value.address = std::string(textColumn(row, 2));
        value.outOfService = sqlite3_column_int(row, 3) == 1;
        value.hasMenu = sqlite3_column_int(row, 4) != 0;
        value.hasGallery = sqlite3_column_int(row, 5) != 0;
        value.hasPhone = hasPhoneNumber(row, 6);
        if (!isNullColumn(row, 7) && !isNullColumn(row, 8)) {
          value.location =
              std::make_pair(sqlite3_column_double(row, 7), sqlite3_column_double(row, 8));
        }
        value.hours = search_text::trim(textColumn(row, 9));
        value.description = search_text::trim(textColumn(row, 10));
        value.outOfServiceReason = std::string(textColumn(row, 11));
        value.cuisines = cuisines;
        value.offers = offers;
        out = std::move(value);
      });
  return out;
}

inline std::vector<uint8_t> profileImage(RawDatabase& db, int64_t rid) {
  std::vector<uint8_t> data;
  db.query("SELECT data FROM restaurants_profiles WHERE restaurant_id = ? LIMIT 1", {rid},
           [&](sqlite3_stmt* row) {
             const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(row, 0));
             data.assign(bytes, bytes + sqlite3_column_bytes(row, 0));
           });
  return data;
}

// The match expression is made by the caller (the library's own function).
inline std::vector<int64_t> fullTextSearch(RawDatabase& index, std::string_view expression) {
  std::vector<int64_t> ids;
  index.query("SELECT docid FROM fts WHERE terms MATCH (?)", {expression},
              [&](sqlite3_stmt* row) { ids.push_back(sqlite3_column_int64(row, 0)); });
  return ids;
}

inline std::vector<int64_t> filter(RawDatabase& db, const LookupData& lookup,
                                   const std::set<int64_t>& municipalities,
                                   const std::set<int64_t>& prices,
                                   const std::set<int64_t>& cuisines) {
  // The app's statement text; the engine alone runs it.
  const std::string sql = guide_statements::filteredPlaces(municipalities, prices, true);
  std::vector<int64_t> ids;
  db.query(sql, {}, [&](sqlite3_stmt* row) {
    const int64_t id = sqlite3_column_int64(row, 0);
    if (!cuisines.empty()) {
      auto own = lookup.cuisinesOf.find(id);
      if (own == lookup.cuisinesOf.end()) return;
      if (std::none_of(own->second.begin(), own->second.end(),
                       [&](int64_t c) { return cuisines.contains(c); }))
        return;
    }
    ids.push_back(id);
  });
  return ids;
}

// Name search with nothing kept between calls: every name is read, its initial made and, with
// a term, its score computed on each call.
template <typename Ids>
inline std::vector<std::pair<int64_t, std::string>> searchByName(RawDatabase& db, const Ids& ids,
                                                                 std::string_view term) {
  struct Item {
    int64_t id;
    std::string searchName;
    std::string initial;
    std::optional<std::string> name;
    double score = 0;
  };
  std::vector<Item> items;
  items.reserve(ids.size());
  db.query(guide_statements::placeNames(ids), {}, [&](sqlite3_stmt* row) {
    std::string_view searchName = textColumn(row, 1);
    if (searchName.empty()) return;
    Item item{sqlite3_column_int64(row, 0), std::string(searchName),
              search_text::initialOf(searchName), std::nullopt};
    if (!isNullColumn(row, 2)) item.name = std::string(textColumn(row, 2));
    items.push_back(std::move(item));
  });
  if (term.empty()) {
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.searchName < b.searchName; });
  } else {
    const std::string lowerTerm = search_text::lowercased(term);
    for (Item& item : items) {
      if (!item.name) {
        item.score = std::numeric_limits<double>::infinity();
      } else if (search_text::lowercased(*item.name).find(lowerTerm) != std::string::npos) {
        item.score = 0;
      } else {
        item.score = levenshteinDistance(term, *item.name);
      }
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
      if (int c = a.initial.compare(b.initial); c != 0) return c < 0;
      if (a.score != b.score) return a.score < b.score;
      return a.searchName < b.searchName;
    });
  }
  std::vector<std::pair<int64_t, std::string>> out;
  out.reserve(items.size());
  for (Item& item : items) out.emplace_back(item.id, std::move(item.initial));
  return out;
}

// Applying the patch at `patchPath` to a copy of the guide and installing the result in
// Documents: copy, key, one transaction running every patch row, then the patched copy's
// version, probe and quick check on one keyed connection, and the move. True on success.
inline bool applyPatch(const Home& home, const std::string& patchPath) {
  namespace fs = std::filesystem;
  const std::string working = home.support() + "/zarbuto-" + kVersionDate + ".db";
  std::error_code ignored;
  fs::remove(working, ignored);
  fs::copy_file(home.guidePath, working);
  fs::permissions(working, fs::perms(0644));
  bool success = true;
  std::string newDate;
  bool sound = false;
  {
    RawDatabase patch(patchPath, SQLITE_OPEN_READONLY);
    RawDatabase copy(working, SQLITE_OPEN_READWRITE, kBenchGuideKey);
    if (!patch.ok() || !copy.ok() || !copy.exec("BEGIN EXCLUSIVE TRANSACTION")) return false;
    int64_t total = 0;
    int64_t done = 0;
    patch.query("SELECT count(*) FROM updates", {},
                [&](sqlite3_stmt* row) { total = sqlite3_column_int64(row, 0); });
    patch.query("SELECT patch FROM updates ORDER BY number", {}, [&](sqlite3_stmt* row) {
      if (!success) return;
      if (!isNullColumn(row, 0)) {
        success =
            sqlite3_exec(copy.handle(), reinterpret_cast<const char*>(sqlite3_column_text(row, 0)),
                         nullptr, nullptr, nullptr) == SQLITE_OK;
      }
      ++done;
    });
    success = success && done == total && copy.exec("COMMIT TRANSACTION");
    if (!success) copy.exec("ROLLBACK TRANSACTION");
    if (success) {
      copy.query("SELECT val FROM main.extras WHERE key = 'version_date'", {},
                 [&](sqlite3_stmt* row) {
                   if (newDate.empty()) newDate = std::string(textColumn(row, 0));
                 });
      bool probed = false;
      copy.query("SELECT id FROM main.price_ranks LIMIT 1", {},
                 [&](sqlite3_stmt*) { probed = true; });
      copy.query("PRAGMA main.quick_check", {},
                 [&](sqlite3_stmt* row) { sound = probed && textColumn(row, 0) == "ok"; });
    }
  }
  fs::remove(patchPath, ignored);
  if (!success) return false;
  if (newDate.empty() || !sound) return false;
  const std::string target = home.documents() + "/zarbuto-" + newDate + ".db";
  if (fs::exists(target)) return false;
  fs::rename(working, target);
  return true;
}

}  // namespace bench::baseline
