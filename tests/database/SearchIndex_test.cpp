// The side index built apart from the database object: its size against the text it indexes,
// and a build cut short because the app is ending.
#include "database/SearchIndex.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "database/AppEnding.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Log.h"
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

// Reads the guide's places through a view that tells the app to end when the place `stopAt`
// is read, and counts the places read.
struct EndingRead {
  int64_t stopAt = 0;
  int reads = 0;
  int readsAfterTheEnd = 0;

  static void call(sqlite3_context* context, int, sqlite3_value** arguments) {
    auto* self = static_cast<EndingRead*>(sqlite3_user_data(context));
    if (AppEnding::hasBegun()) ++self->readsAfterTheEnd;
    ++self->reads;
    if (sqlite3_value_int64(arguments[0]) == self->stopAt) AppEnding::begin();
    sqlite3_result_int(context, 1);
  }

  void install(platform::DatabaseQueue& guide) {
    guide.inDatabase([&](platform::Database& db) {
      ASSERT_EQ(sqlite3_create_function(db.handle(), "read_place", 1, SQLITE_UTF8, this,
                                        &EndingRead::call, nullptr, nullptr),
                SQLITE_OK);
      // The temporary schema answers first for a name without a schema.
      ASSERT_TRUE(db.executeStatements(
          "CREATE TEMP VIEW restaurants AS SELECT id, name, address FROM main.restaurants "
          "WHERE read_place(id) ORDER BY id"));
    });
  }
};

// The app ending while the index is built stops the build at the next place, whatever is left
// to read: nothing is put in place, the index in use stays as it was, and nothing is left beside
// it. A build that starts once the app is ending stops at once.
TEST_F(SearchIndexTest, TheAppEndingStopsABuildAtTheNextPlace) {
  uint64_t seed = 7;
  const std::string path = writeGuideWith(500, [&](size_t) { return drawnWords(4, 8, seed); });
  auto guide = openGuideFile(path);
  ASSERT_TRUE(SearchIndex::build(*guide, target(), "20170301"));
  const auto before = fs::last_write_time(target());
  ASSERT_EQ(search("\"pepe*\""), (std::vector<int64_t>{100}));

  EndingRead read;
  read.stopAt = 1010;  // the 14th place read of 503
  read.install(*guide);
  platform::LogCapture console;
  EXPECT_FALSE(SearchIndex::build(*guide, target(), "20170302"));
  EXPECT_EQ(read.reads, 14);
  EXPECT_EQ(read.readsAfterTheEnd, 0);
  EXPECT_TRUE(console.lines().empty());
  EXPECT_EQ(fs::last_write_time(target()), before);
  EXPECT_EQ(search("\"pepe*\""), (std::vector<int64_t>{100}));
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(platform::cachesPath()),
                                  fs::directory_iterator()),
            (std::vector<fs::path>{target()}));

  // Begun already: the next build reads nothing and writes nothing.
  read.reads = 0;
  fs::remove(target());
  EXPECT_FALSE(SearchIndex::build(*guide, target(), "20170302"));
  EXPECT_EQ(read.reads, 0);
  EXPECT_TRUE(fs::is_empty(platform::cachesPath()));
}

}  // namespace
