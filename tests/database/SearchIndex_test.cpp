// The side index built apart from the database object: its size against the text it indexes,
// and a build cut short because the app is ending.
#include "database/SearchIndex.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "database/AppEnding.h"
#include "database/SearchIndexShape.h"
#include "database/SearchText.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TestHooks.h"
#include "platform/services/Database.h"
#include "support/GuideFixture.h"

namespace {

namespace fs = std::filesystem;

// `count` words of `letters` letters (a to z) drawn apart, the same for the same seed.
std::string drawnWords(size_t count, size_t letters, uint64_t& seed) {
  std::string out;
  for (size_t w = 0; w < count; ++w) {
    if (w > 0) out += ' ';
    for (size_t i = 0; i < letters; ++i) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      out += static_cast<char>('a' + (seed >> 33) % 26);
    }
  }
  return out;
}

class SearchIndexTest : public test::GuideTest {
 protected:
  // The small guide with `count` more places (ids from 1000), each named by `nameOf(i)`.
  std::string writeGuideWith(size_t count, const std::function<std::string(size_t)>& nameOf) {
    guide::GuideDescription d = test::smallGuide();
    for (size_t i = 0; i < count; ++i) {
      guide::Restaurant r =
          test::place(static_cast<int64_t>(1000 + i), 10 + static_cast<int64_t>(i % 2), nameOf(i));
      r.address = "Calle " + std::to_string(i % 300) + " No. " + std::to_string(i) + " e/ Línea";
      d.restaurants.push_back(std::move(r));
    }
    return writeGuide(d);
  }

  // A keyed connection to the guide, as the database object hands one to a build.
  std::shared_ptr<platform::DatabaseQueue> openGuideFile(const std::string& path) {
    auto queue = platform::DatabaseQueue::open(path, platform::kOpenReadOnly);
    EXPECT_TRUE(queue);
    queue->inDatabase([](platform::Database& db) { EXPECT_TRUE(db.setKey(test::kTestGuideKey)); });
    return queue;
  }

  // The bytes of the names and addresses of the guide's places.
  static uint64_t textBytes(platform::DatabaseQueue& guide) {
    uint64_t bytes = 0;
    guide.inDatabase([&](platform::Database& db) {
      auto rows = db.executeQuery("SELECT name, address FROM restaurants");
      ASSERT_TRUE(rows);
      while (rows->next()) {
        bytes += rows->stringForColumn(0).value_or("").size();
        bytes += rows->stringForColumn(1).value_or("").size();
      }
    });
    return bytes;
  }

  std::string target() const { return platform::cachesPath() + "/fts.db"; }

  // The places a text search of the built index finds.
  std::vector<int64_t> search(const std::string& expression) {
    std::vector<int64_t> found;
    auto index = platform::DatabaseQueue::open(target(), platform::kOpenReadOnly);
    EXPECT_TRUE(index);
    if (!index) return found;
    index->inDatabase([&](platform::Database& db) {
      auto rows = db.executeQuery("SELECT docid FROM fts WHERE terms MATCH (?)", {expression});
      ASSERT_TRUE(rows);
      while (rows->next()) found.push_back(rows->longLongIntForColumn(0));
    });
    return found;
  }
};

// Places whose names are 32 words of 64 letters drawn apart: the index stays within 10 times
// the names and addresses it holds (it was 50 times), and each place is found by its words'
// beginnings and by the inner parts of its first words.
TEST_F(SearchIndexTest, TheIndexOfLongWordsStaysWithinASmallMultipleOfTheirText) {
  uint64_t seed = 41;
  std::vector<std::string> names;
  const std::string path = writeGuideWith(300, [&](size_t) {
    names.push_back(drawnWords(32, 64, seed));
    return names.back();
  });
  auto guide = openGuideFile(path);
  ASSERT_TRUE(SearchIndex::build(*guide, target(), "20170301"));
  const uint64_t text = textBytes(*guide);
  const uint64_t index = fs::file_size(target());
  EXPECT_LE(index, 10 * text) << "index " << index << " bytes, text " << text << " bytes";
  EXPECT_EQ(search("\"" + names[7].substr(0, 20) + "*\""), (std::vector<int64_t>{1007}));
  EXPECT_EQ(search("\"" + names[7].substr(20, 20) + "*\""), (std::vector<int64_t>{1007}));
  EXPECT_EQ(search("\"" + names[7].substr(names[7].size() - 64, 20) + "*\""),
            (std::vector<int64_t>{1007}));
  // Ordinary names as before: "Casa Pepe" and "La Bodeguita" by inner parts of their words.
  const std::vector<int64_t> pepe = search("\"EPE*\"");
  EXPECT_TRUE(!pepe.empty() && pepe.front() == 100);
  EXPECT_EQ(search("\"odeguit*\""), (std::vector<int64_t>{101}));
}

// What this process has written so far (files, pipes and sockets: its "wchar").
uint64_t bytesWrittenSoFar() {
  std::ifstream io("/proc/self/io");
  std::string line;
  while (std::getline(io, line)) {
    if (line.starts_with("wchar:")) return std::stoull(line.substr(6));
  }
  return 0;
}

// The segments of the search table in the index file at `path`: all of them, or the most that
// one of its indexes (the terms, and their beginnings of 1, 2 and 3 letters) holds at its first
// level.
int64_t segmentsIn(const std::string& path, bool mostAtTheFirstLevel = false) {
  int64_t segments = -1;
  auto index = platform::DatabaseQueue::open(path, platform::kOpenReadOnly);
  EXPECT_TRUE(index);
  if (!index) return segments;
  index->inDatabase([&](platform::Database& db) {
    auto rows = db.executeQuery(mostAtTheFirstLevel
                                    ? "SELECT ifnull(max(n), 0) FROM (SELECT count(*) AS n FROM "
                                      "fts_segdir WHERE level % 1024 = 0 GROUP BY level)"
                                    : "SELECT count(*) FROM fts_segdir");
    if (rows && rows->next()) segments = rows->longLongIntForColumn(0);
  });
  return segments;
}

// The index of ordinary names, large enough for the search table to write its terms a few times
// of its own accord, is written about once: the build's measures and commits make the search
// table write no more segments than it writes alone (every place in one transaction), so that it
// merges them no more often, and a journal holds next to nothing. (It wrote 8 more segments than
// alone, and twice its size once they made it merge: at 50,000 places.)
TEST_F(SearchIndexTest, TheIndexOfOrdinaryNamesIsWrittenAboutOnce) {
  const guide::GuideDescription ordinary =
      guide::syntheticDescription({.places = 16000, .seed = 5});
  const std::string path =
      writeGuideWith(16000, [&](size_t i) { return *ordinary.restaurants[i].name; });
  auto guide = openGuideFile(path);
  const uint64_t before = bytesWrittenSoFar();
  ASSERT_TRUE(SearchIndex::build(*guide, target(), "20170301"));
  const uint64_t written = bytesWrittenSoFar() - before;
  const uint64_t index = fs::file_size(target());
  EXPECT_GT(index, 2'000'000u);
  EXPECT_LE(written, index + index / 8) << "written " << written << " bytes, index " << index;

  // Alone: the same texts, in one transaction.
  const std::string alone = platform::cachesPath() + "/alone.db";
  auto aloneIndex =
      platform::DatabaseQueue::open(alone, platform::kOpenReadWrite | platform::kOpenCreate);
  ASSERT_TRUE(aloneIndex);
  guide->inDatabase([&](platform::Database& source) {
    aloneIndex->inDatabase([&](platform::Database& db) {
      ASSERT_TRUE(db.executeStatements(search_index_shape::kCreateTables));
      ASSERT_TRUE(db.beginTransaction());
      auto rows = source.executeQuery("SELECT id, name, address FROM restaurants ORDER BY rowid");
      ASSERT_TRUE(rows);
      while (rows->next()) {
        ASSERT_TRUE(
            db.executeUpdate("INSERT INTO fts(docid, terms) VALUES(?, ?)",
                             {rows->longLongIntForColumn(0),
                              search_text::indexText(rows->stringForColumn(1).value_or(""),
                                                     rows->stringForColumn(2).value_or(""))}));
      }
      ASSERT_TRUE(db.commit());
    });
  });
  aloneIndex->close();
  const int64_t segments = segmentsIn(target());
  const int64_t segmentsAlone = segmentsIn(alone);
  EXPECT_GE(segmentsAlone, 8);  // the search table wrote its terms of its own accord
  EXPECT_LE(segments, segmentsAlone);
}

// Reads the guide's places through a view whose names tell the app to end at the `stopAtRead`-th
// name read, and counts the names read. The build reads each place's name once in the guide's
// order, and the name of each place it set aside once more as it indexes it.
struct EndingRead {
  int stopAtRead = 0;
  int reads = 0;
  int readsAfterTheEnd = 0;

  static void call(sqlite3_context* context, int, sqlite3_value** arguments) {
    auto* self = static_cast<EndingRead*>(sqlite3_user_data(context));
    if (AppEnding::hasBegun()) ++self->readsAfterTheEnd;
    if (++self->reads == self->stopAtRead) AppEnding::begin();
    sqlite3_result_value(context, arguments[0]);
  }

  void install(platform::DatabaseQueue& guide) {
    guide.inDatabase([&](platform::Database& db) {
      ASSERT_EQ(sqlite3_create_function(db.handle(), "read_name", 1, SQLITE_UTF8, this,
                                        &EndingRead::call, nullptr, nullptr),
                SQLITE_OK);
      // The temporary schema answers first for a name without a schema.
      ASSERT_TRUE(db.executeStatements(
          "CREATE TEMP VIEW restaurants AS SELECT rowid AS rowid, id, read_name(name) AS name, "
          "address FROM main.restaurants"));
    });
  }
};

// What the next launch starts from: the app is not ending, the same container.
void nextLaunch() {
  const std::string home = platform::containerHome();
  platform::resetForTests();
  platform::setContainerHome(home);
  platform::overrideDeploymentSettingForTests("GuideKey", test::kTestGuideKey);
}

// The value of one key of the extras of the index file at `path` ("" when it has none).
std::string extra(const std::string& path, const std::string& key) {
  std::string value;
  auto file = platform::DatabaseQueue::open(path, platform::kOpenReadOnly);
  if (!file) return value;
  file->inDatabase([&](platform::Database& db) {
    if (auto rows = db.executeQuery("SELECT val FROM extras WHERE key = ?", {key});
        rows && rows->next())
      value = rows->stringForColumn(0).value_or("");
  });
  return value;
}

// The app ending while the index is built stops the build at the next place, whatever is left
// to read: nothing is put in place and the index in use stays as it was; beside it stays only
// what the build committed so far, which holds no version row (it never looks like a
// complete index). A build that starts once the app is ending stops at once.
TEST_F(SearchIndexTest, TheAppEndingStopsABuildAtTheNextPlace) {
  uint64_t seed = 7;
  const std::string path = writeGuideWith(500, [&](size_t) { return drawnWords(4, 8, seed); });
  auto guide = openGuideFile(path);
  ASSERT_TRUE(SearchIndex::build(*guide, target(), "20170301"));
  const auto before = fs::last_write_time(target());
  ASSERT_EQ(search("\"pepe*\""), (std::vector<int64_t>{100}));

  EndingRead read;
  read.stopAtRead = 14;  // the 14th place of 503
  read.install(*guide);
  platform::LogCapture console;
  EXPECT_FALSE(SearchIndex::build(*guide, target(), "20170302"));
  EXPECT_EQ(read.reads, 14);
  EXPECT_EQ(read.readsAfterTheEnd, 0);
  EXPECT_TRUE(console.lines().empty());
  EXPECT_EQ(fs::last_write_time(target()), before);
  EXPECT_EQ(search("\"pepe*\""), (std::vector<int64_t>{100}));
  const std::string part = target() + ".part";
  EXPECT_EQ(
      std::set<fs::path>(fs::directory_iterator(platform::cachesPath()), fs::directory_iterator()),
      (std::set<fs::path>{target(), part}));
  EXPECT_EQ(extra(part, "version_date"), "");
  EXPECT_EQ(extra(part, "build_version"), "20170302");

  // Begun already: the next build reads nothing and writes nothing.
  read.reads = 0;
  const auto partBefore = fs::last_write_time(part);
  fs::remove(target());
  EXPECT_FALSE(SearchIndex::build(*guide, target(), "20170302"));
  EXPECT_EQ(read.reads, 0);
  EXPECT_EQ(fs::last_write_time(part), partBefore);
  EXPECT_FALSE(fs::exists(target()));
}

// A build the app's end stopped goes on, at the next launch, from the last rows it committed:
// it reads only the places after them, and the index it puts in place holds every place once,
// found as a build in one go finds them. So for ordinary names (all indexed in the guide's
// order) and for names that cost more than any ordinary one (each set aside, then indexed in a
// second pass; the build stopped in the middle of that pass does not read the guide again). What
// a build left for another version is not gone on with: that build starts afresh.
TEST_F(SearchIndexTest, ABuildStoppedByTheAppsEndGoesOnWhereItStopped) {
  const guide::GuideDescription ordinary = guide::syntheticDescription({.places = 1200, .seed = 3});
  struct Case {
    const char* names;
    std::function<std::string(size_t, uint64_t&)> nameOf;
    int setAside;  // places indexed in the second pass
    int stopAt;    // the name read at which the app ends
  };
  const Case cases[] = {
      {"ordinary", [&](size_t i, uint64_t&) { return *ordinary.restaurants[i].name; }, 0, 900},
      {"4 words of 8 letters drawn apart",
       [](size_t, uint64_t& seed) { return drawnWords(4, 8, seed); }, 1200, 1203 + 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names);
    fs::remove_all(platform::cachesPath());
    fs::create_directories(platform::cachesPath());
    uint64_t seed = 11;
    std::vector<std::string> names;
    const std::string path = writeGuideWith(1200, [&](size_t i) {
      names.push_back(c.nameOf(i, seed));
      return names.back();
    });
    const int places = 1203;
    const int reads = places + c.setAside;  // by a build in one go
    auto guide = openGuideFile(path);
    EndingRead read;
    read.stopAtRead = c.stopAt;
    read.install(*guide);
    EXPECT_FALSE(SearchIndex::build(*guide, target(), "20170301"));
    const std::string part = target() + ".part";
    // The places read again: those after the last one committed, in the pass it was in.
    const int64_t after = std::atoll(extra(part, "build_after").c_str());
    const bool second = extra(part, "build_phase") == "2";
    const int committed =
        second ? places + static_cast<int>(after - 999) : static_cast<int>(after - 999) + 3;
    EXPECT_GT(committed, c.stopAt / 4);
    EXPECT_LT(committed, c.stopAt);
    EXPECT_EQ(second, c.stopAt > places);

    nextLaunch();
    read = EndingRead{};
    ASSERT_TRUE(SearchIndex::build(*guide, target(), "20170301"));
    EXPECT_EQ(read.reads, reads - committed);
    EXPECT_FALSE(fs::exists(part));
    EXPECT_EQ(search("\"calle*\"").size(), static_cast<size_t>(places));
    // The same answers as the index built in one go.
    std::vector<std::string> queries;
    for (size_t i = 0; i < names.size(); i += 61) {
      queries.push_back("\"" + names[i].substr(0, 4) + "*\"");
      queries.push_back("\"" + names[i].substr(2, 4) + "*\"");
    }
    std::vector<std::vector<int64_t>> resumed;
    for (const std::string& query : queries) resumed.push_back(search(query));
    ASSERT_TRUE(SearchIndex::build(*guide, target(), "20170304"));
    for (size_t q = 0; q < queries.size(); ++q)
      EXPECT_EQ(search(queries[q]), resumed[q]) << queries[q];

    // Stopped for one version, built for another: afresh.
    read = EndingRead{};
    read.stopAtRead = c.stopAt;
    EXPECT_FALSE(SearchIndex::build(*guide, target(), "20170302"));
    nextLaunch();
    read = EndingRead{};
    ASSERT_TRUE(SearchIndex::build(*guide, target(), "20170303"));
    EXPECT_EQ(read.reads, reads);
    EXPECT_EQ(search("\"calle*\"").size(), static_cast<size_t>(places));
  }
}

// A build the app's end stops when the search table holds 16 segments at its first level keeps
// what it committed before: its commit would make the search table merge them (up to the whole
// index written again, which the app's end would wait for). Each stop before commits, and adds
// a segment at least.
TEST_F(SearchIndexTest, AStopThatWouldMergeTheSearchTablesSegmentsKeepsTheLastCommit) {
  const guide::GuideDescription ordinary = guide::syntheticDescription({.places = 1200, .seed = 3});
  const std::string path =
      writeGuideWith(1200, [&](size_t i) { return *ordinary.restaurants[i].name; });
  auto guide = openGuideFile(path);
  EndingRead read;
  read.install(*guide);
  const std::string part = target() + ".part";
  int stops = 0;
  std::string after;
  do {
    read = EndingRead{};
    read.stopAtRead = 40;
    EXPECT_FALSE(SearchIndex::build(*guide, target(), "20170301"));
    EXPECT_NE(extra(part, "build_after"), after);
    after = extra(part, "build_after");
    nextLaunch();
    ASSERT_LE(++stops, 16);
  } while (segmentsIn(part, true) < 16);

  read = EndingRead{};
  read.stopAtRead = 40;
  EXPECT_FALSE(SearchIndex::build(*guide, target(), "20170301"));
  EXPECT_EQ(extra(part, "build_after"), after);
  EXPECT_EQ(segmentsIn(part, true), 16);
  nextLaunch();
  read = EndingRead{};
  ASSERT_TRUE(SearchIndex::build(*guide, target(), "20170301"));
  EXPECT_EQ(search("\"calle*\"").size(), 1203u);
}

}  // namespace
