// The baseline of the app's first screen: every read the app makes before its first screen
// shows, as SQL texts with their arguments written in, for the bare engine in this process
// (firstScreen) and for the `sqlcipher` program (firstScreenScript).
//
// In the app's order: the guide's opening (version date, probe, the province, municipality and
// place maps, the offers' and promotions' flags, the province names, the version again), the
// side index's version, then the discover list of the province the app starts on (1): its
// promotions, the campaigns of the day in English, and for the rows on screen (three promotions
// and a campaign) each place's cuisines and row, the cuisine names, each picture. The app shows
// promotions in a random order; the baseline reads the three first of the province.
// Thread contract: main thread of the benchmark.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "BenchGuides.h"
#include "RawDatabase.h"

namespace bench::baseline {

struct FirstScreenReads {
  std::vector<std::string> guide;  // on the guide, keyed
  std::vector<std::string> index;  // on the side index
};

// Today as the campaign statement writes it, "yyyy-MM-dd" (local time).
inline std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

// The reads of the home's guide. The rows on screen are looked up first, on a connection of
// their own.
inline FirstScreenReads firstScreenReads(const Home& home) {
  std::vector<int64_t> municipalities;
  std::vector<std::pair<int64_t, int64_t>> promotions;  // (promotion, place) of province 1
  int64_t campaignPicture = -1;
  {
    RawDatabase db(home.guidePath, SQLITE_OPEN_READONLY, kBenchGuideKey);
    db.query("SELECT id FROM counties WHERE state_id = 1", {},
             [&](sqlite3_stmt* row) { municipalities.push_back(sqlite3_column_int64(row, 0)); });
    std::string places = "0";
    for (int64_t m : municipalities) places += "," + std::to_string(m);
    db.query(
        "SELECT p.id, p.restaurant_id FROM restaurants_promoted p JOIN restaurants r ON "
        "r.id = p.restaurant_id WHERE r.county_id IN (" +
            places + ") ORDER BY p.id LIMIT 3",
        {}, [&](sqlite3_stmt* row) {
          promotions.emplace_back(sqlite3_column_int64(row, 0), sqlite3_column_int64(row, 1));
        });
    db.query("SELECT id FROM app_campaign_images ORDER BY id LIMIT 1", {},
             [&](sqlite3_stmt* row) { campaignPicture = sqlite3_column_int64(row, 0); });
  }
  FirstScreenReads reads;
  reads.guide = {
      "SELECT val FROM extras WHERE key = 'version_date'",
      "PRAGMA cache_size = -8192",
      "SELECT id FROM price_ranks LIMIT 1",
      "SELECT * FROM counties",
      "SELECT id FROM states",
      "SELECT id,county_id FROM restaurants",
      "SELECT name FROM sqlite_master WHERE type = 'table'",
      "SELECT restaurant_id FROM offers",
      "SELECT name FROM sqlite_master WHERE type = 'table'",
      "SELECT restaurant_id FROM restaurants_promoted",
      "SELECT * FROM states",
      "SELECT val FROM extras WHERE key = 'version_date'",
      "SELECT id,restaurant_id FROM restaurants_promoted",
      "SELECT a.id, b.id as image_id, a.action, a.action_value_en as value, a.position from "
      "app_campaign_images b, app_campaigns a where b.campaign_id=a.id and a.valid_to >= '" +
          today() + "' and b.lang in ('any', 'en') order by a.position",
  };
  bool first = true;
  for (const auto& [promotion, place] : promotions) {
    const std::string rid = std::to_string(place);
    reads.guide.push_back(
        "SELECT DISTINCT cuisine_id FROM restaurants_cuisines WHERE "
        "restaurant_id = " +
        rid + " ORDER BY cuisine_id");
    reads.guide.push_back("SELECT name,oof,address,phone FROM restaurants WHERE id = " + rid +
                          " LIMIT 1");
    if (first) reads.guide.push_back("SELECT id,name_en,name FROM `cuisines`");
    first = false;
    reads.guide.push_back("SELECT data FROM restaurants_promoted WHERE id == " +
                          std::to_string(promotion) + " LIMIT 1");
  }
  reads.guide.push_back("SELECT data FROM app_campaign_images WHERE id=" +
                        std::to_string(campaignPicture));
  reads.index = {
      "SELECT name FROM sqlite_master WHERE type = 'table'",
      "SELECT val FROM extras WHERE key = 'version_date' LIMIT 1",
  };
  return reads;
}

// Runs the reads on the bare engine: the guide keyed (one key derivation), every column of
// every row read; returns a sum of what was read.
inline uint64_t firstScreen(const Home& home, const FirstScreenReads& reads) {
  uint64_t sum = 0;
  auto run = [&](RawDatabase& db, const std::vector<std::string>& statements) {
    for (const std::string& sql : statements) {
      db.query(sql, {}, [&](sqlite3_stmt* row) {
        for (int c = 0, n = sqlite3_column_count(row); c < n; ++c)
          sum += static_cast<uint64_t>(sqlite3_column_bytes(row, c));
      });
    }
  };
  RawDatabase guide(home.guidePath, SQLITE_OPEN_READONLY, kBenchGuideKey);
  run(guide, reads.guide);
  RawDatabase index(home.indexPath(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  run(index, reads.index);
  return sum;
}

// The same reads as a script of the `sqlcipher` program run on the home's guide: the key, the
// side index attached, each statement's rows printed to /dev/null.
inline std::string firstScreenScript(const Home& home, const FirstScreenReads& reads) {
  std::string script = std::string("PRAGMA key = '") + kBenchGuideKey + "';\n.output /dev/null\n";
  for (const std::string& sql : reads.guide) script += sql + ";\n";
  script += "ATTACH DATABASE '" + home.indexPath() + "' AS fts KEY '';\n";
  for (std::string sql : reads.index) {
    for (const char* table : {"sqlite_master", "extras"}) {
      const size_t at = sql.find(std::string("FROM ") + table);
      if (at != std::string::npos) sql.insert(at + 5, "fts.");
    }
    script += sql + ";\n";
  }
  return script;
}

}  // namespace bench::baseline
