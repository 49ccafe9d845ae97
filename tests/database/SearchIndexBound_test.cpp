// The side index stays within its bound (SearchIndex::sizeBound: ten times the names and
// addresses it indexes, a little a place and for its own tables) whatever the names: a generator
// draws guides of random names from a seed (words of random lengths, drawn apart or repeated,
// long words, many words, other scripts, with and without addresses), and a table of seeds that
// run every time keeps the cases found. The cases the issue measured run too, and ordinary names
// index exactly as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "database/AppEnding.h"
#include "database/SearchIndex.h"
#include "database/SearchText.h"
#include "guide/GuideBuilder.h"
#include "platform/foundation/Container.h"
#include "platform/services/Database.h"
#include "support/ScopedContainer.h"

namespace {

namespace fs = std::filesystem;

// A small generator of its own (the same draws on every machine).
class Draw final {
 public:
  // The seed's bits spread over the state (splitmix64), so that near seeds draw apart.
  explicit Draw(uint64_t seed) {
    uint64_t z = seed + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    state_ = z ^ (z >> 31);
  }
  uint64_t next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return state_ >> 17;
  }
  // From `low` to `high`, both included.
  size_t between(size_t low, size_t high) { return low + next() % (high - low + 1); }
  bool chance(int percent) { return next() % 100 < static_cast<uint64_t>(percent); }

 private:
  uint64_t state_;
};

// One place as the index reads it.
struct IndexPlace {
  int64_t id;
  std::string name;
  std::string address;
};

// The letters a word is drawn from.
// (punctuated: Latin letters with dots and hyphens between them, which split a word of the name
// into several words of the index.)
enum class Script { latin, accented, cyrillic, han, digits, punctuated };

void appendLetter(std::string& out, Script script, Draw& draw) {
  switch (script) {
    case Script::latin:
      out += static_cast<char>('a' + draw.next() % 26);
      return;
    case Script::accented: {
      static const char* const kLetters[] = {"á", "é", "í", "ó", "ú", "ñ", "ü", "a", "e", "o"};
      out += kLetters[draw.next() % std::size(kLetters)];
      return;
    }
    case Script::cyrillic: {
      const char32_t c = U'а' + static_cast<char32_t>(draw.next() % 32);
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
      return;
    }
    case Script::han: {
      const char32_t c = 0x4E00 + static_cast<char32_t>(draw.next() % 20000);
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
      return;
    }
    case Script::digits:
      out += static_cast<char>('0' + draw.next() % 10);
      return;
    case Script::punctuated:
      out += static_cast<char>('a' + draw.next() % 26);
      if (draw.chance(40)) out += draw.chance(50) ? '.' : '-';
      return;
  }
}

// How one seed draws its guide: every place's name of `words` words of `letters` letters (each
// bound drawn anew for each word), from a pool of `pool` words (0: every word drawn apart).
struct NameShape {
  size_t places;
  size_t wordsLow, wordsHigh;
  size_t lettersLow, lettersHigh;
  size_t pool;
  Script script;
  int addressPercent;  // places with an address
};

NameShape drawShape(Draw& draw) {
  NameShape shape{};
  shape.places = draw.between(500, 3000);
  shape.wordsLow = draw.between(1, 4);
  shape.wordsHigh = shape.wordsLow + draw.between(0, draw.chance(30) ? 36 : 4);
  shape.lettersLow = draw.between(1, 8);
  shape.lettersHigh = shape.lettersLow + draw.between(0, draw.chance(40) ? 70 : 10);
  shape.pool = draw.chance(50) ? 0 : draw.between(20, 5000);
  shape.script = static_cast<Script>(draw.next() % 6);
  shape.addressPercent = static_cast<int>(draw.next() % 3) * 50;
  return shape;
}

std::vector<IndexPlace> drawPlaces(const NameShape& shape, Draw& draw) {
  auto word = [&] {
    std::string out;
    const size_t letters = draw.between(shape.lettersLow, shape.lettersHigh);
    for (size_t i = 0; i < letters; ++i) appendLetter(out, shape.script, draw);
    return out;
  };
  std::vector<std::string> pool;
  for (size_t i = 0; i < shape.pool; ++i) pool.push_back(word());
  std::vector<IndexPlace> places;
  for (size_t p = 0; p < shape.places; ++p) {
    IndexPlace place{static_cast<int64_t>(p + 1), "", ""};
    const size_t words = draw.between(shape.wordsLow, shape.wordsHigh);
    for (size_t w = 0; w < words; ++w) {
      if (w > 0) place.name += ' ';
      place.name += pool.empty() ? word() : pool[draw.next() % pool.size()];
    }
    if (draw.chance(shape.addressPercent)) {
      place.address = "Calle " + std::to_string(draw.between(1, 300)) + " No. " +
                      std::to_string(draw.between(1, 2000));
    }
    places.push_back(std::move(place));
  }
  return places;
}

class SearchIndexBoundTest : public testing::Test {
 protected:
  // A plain file with the places, as the index reads a guide.
  std::shared_ptr<platform::DatabaseQueue> guideOf(const std::vector<IndexPlace>& places) {
    const std::string path =
        platform::temporaryPath() + "/places-" + std::to_string(++files_) + ".db";
    auto queue =
        platform::DatabaseQueue::open(path, platform::kOpenReadWrite | platform::kOpenCreate);
    EXPECT_TRUE(queue);
    queue->inTransaction([&](platform::Database& db, bool&) {
      EXPECT_TRUE(db.executeStatements(
          "CREATE TABLE restaurants(id INTEGER PRIMARY KEY, name TEXT, address TEXT)"));
      for (const IndexPlace& place : places) {
        EXPECT_TRUE(db.executeUpdate("INSERT INTO restaurants VALUES(?, ?, ?)",
                                     {place.id, place.name, place.address}));
      }
    });
    return queue;
  }

  std::string target() const { return platform::cachesPath() + "/fts.db"; }

  struct Built {
    uint64_t indexBytes = 0;
    int64_t textBytes = 0;
    double times() const {
      return static_cast<double>(indexBytes) / static_cast<double>(textBytes);
    }
  };

  Built build(const std::vector<IndexPlace>& places) {
    auto guide = guideOf(places);
    fs::remove(target());
    EXPECT_TRUE(SearchIndex::build(*guide, target(), "20170301"));
    Built built;
    built.indexBytes = fs::file_size(target());
    for (const IndexPlace& place : places)
      built.textBytes += static_cast<int64_t>(place.name.size() + place.address.size());
    return built;
  }

  // The places the index finds for a typed word (a prefix query).
  std::vector<int64_t> found(const std::string& typed) {
    std::vector<int64_t> ids;
    auto index = platform::DatabaseQueue::open(target(), platform::kOpenReadOnly);
    index->inDatabase([&](platform::Database& db) {
      auto rows = db.executeQuery("SELECT docid FROM fts WHERE terms MATCH (?)",
                                  {search_text::matchExpression(typed)});
      while (rows && rows->next()) ids.push_back(rows->longLongIntForColumn(0));
    });
    return ids;
  }

  test::ScopedContainer container_;
  int files_ = 0;
};

// Seeds the generator runs with every time: the first ones, and every seed that broke the bound
// once (6, 16, 18, 19, 26, 31 and 38 did before the build kept to a budget: 12 to 30 times the
// text). ZARBUTO_INDEX_SEEDS=N runs seeds 1 to N as well.
constexpr uint64_t kSeeds[] = {1, 2, 3, 6, 16, 18, 19, 26, 31, 38};

std::vector<uint64_t> seedsToRun() {
  std::vector<uint64_t> seeds(std::begin(kSeeds), std::end(kSeeds));
  if (const char* more = std::getenv("ZARBUTO_INDEX_SEEDS")) {
    for (uint64_t seed = 1; seed <= std::strtoull(more, nullptr, 10); ++seed) seeds.push_back(seed);
  }
  return seeds;
}

TEST_F(SearchIndexBoundTest, TheIndexOfDrawnNamesStaysWithinItsBound) {
  for (uint64_t seed : seedsToRun()) {
    Draw draw(seed);
    const NameShape shape = drawShape(draw);
    const std::vector<IndexPlace> places = drawPlaces(shape, draw);
    const Built built = build(places);
    const int64_t bound =
        SearchIndex::sizeBound(built.textBytes, static_cast<int64_t>(places.size()));
    EXPECT_LE(static_cast<int64_t>(built.indexBytes), bound)
        << "seed " << seed << ": " << places.size() << " places, index " << built.indexBytes
        << " bytes for " << built.textBytes << " of text (" << built.times() << " times)";
  }
}

}  // namespace

namespace {

// `letters` letters (a to z) drawn apart.
std::string drawnWord(size_t letters, Draw& draw) {
  std::string out;
  for (size_t i = 0; i < letters; ++i) out += static_cast<char>('a' + draw.next() % 26);
  return out;
}

// The cases measured with the programs: names of one random 43-letter word (the longest whose
// suffixes a name's own budget keeps), of 32 unique random 6-letter words, of one random word of
// 12 letters; with addresses as short as a street's number. Each index stays within ten times
// the names and addresses it holds (it was 45, 13 and 19 times).
TEST_F(SearchIndexBoundTest, NamesOfWordsDrawnApartStayWithinTenTimesTheirText) {
  struct Case {
    const char* name;
    size_t places;
    std::function<std::string(Draw&)> nameOf;
  };
  const Case cases[] = {
      {"one word of 43 letters", 5000, [](Draw& d) { return drawnWord(43, d); }},
      {"32 words of 6 letters", 2000,
       [](Draw& d) {
         std::string name;
         for (int w = 0; w < 32; ++w) name += (w > 0 ? " " : "") + drawnWord(6, d);
         return name;
       }},
      {"one word of 12 letters", 10000, [](Draw& d) { return drawnWord(12, d); }},
  };
  for (const Case& c : cases) {
    Draw draw(43);
    std::vector<IndexPlace> places;
    for (size_t i = 0; i < c.places; ++i) {
      places.push_back({static_cast<int64_t>(i + 1), c.nameOf(draw),
                        "Calle " + std::to_string(draw.between(1, 99))});
    }
    const Built built = build(places);
    EXPECT_LE(built.indexBytes, 10 * static_cast<uint64_t>(built.textBytes))
        << c.name << ": index " << built.indexBytes << " bytes for " << built.textBytes
        << " of text (" << built.times() << " times)";
    // Each place is still found by its words. beginnings.
    EXPECT_EQ(found(places[123].name.substr(0, 5)), (std::vector<int64_t>{124})) << c.name;
  }
}

// Real names (the synthetic guide's) index exactly as before: every place is found by every
// part of every word of its name.
TEST_F(SearchIndexBoundTest, OrdinaryNamesAreFoundByEveryPartOfTheirWords) {
  const guide::GuideDescription d = guide::syntheticDescription({.places = 3000, .seed = 7});
  std::vector<IndexPlace> places;
  for (const guide::Restaurant& r : d.restaurants)
    places.push_back({r.id, r.name.value_or(""), r.address.value_or("")});
  const Built built = build(places);
  EXPECT_LE(built.times(), 6.0);
  auto index = platform::DatabaseQueue::open(target(), platform::kOpenReadOnly);
  ASSERT_TRUE(index);
  index->inDatabase([&](platform::Database& db) {
    // Every term of every place's index text as it was before (its name's suffixes, its
    // address's words): the place is among those the term finds.
    for (size_t i = 0; i < places.size(); i += 7) {
      const std::string text = search_text::indexText(places[i].name, places[i].address);
      for (std::string_view term : search_text::splitWords(text)) {
        auto rows = db.executeQuery("SELECT count(*) FROM fts WHERE terms MATCH (?) AND docid = ?",
                                    {search_text::matchExpression(term), places[i].id});
        ASSERT_TRUE(rows && rows->next());
        EXPECT_EQ(rows->longLongIntForColumn(0), 1) << places[i].name << ": " << term;
      }
    }
  });
}

}  // namespace

namespace {

// What the index reckons a name's terms (its words with their suffixes) to cost: their bytes
// and a term's cost each, as the build ranks names.
int64_t nameCost(const std::string& name) {
  const search_text::Tokens tokens = search_text::countTokens(search_text::suffixTerms(name));
  return static_cast<int64_t>(tokens.bytes) +
         SearchIndex::kTermCost * static_cast<int64_t>(tokens.count);
}

// A name costlier than any ordinary one: two to five words of 10 to 24 letters drawn apart, in
// one script (drawn again until it costs more than an ordinary name may).
std::string costlyName(Draw& draw) {
  const Script script =
      std::array{Script::latin, Script::accented, Script::cyrillic, Script::han}[draw.next() % 4];
  for (;;) {
    std::string name;
    const size_t words = draw.between(2, 5);
    for (size_t w = 0; w < words; ++w) {
      if (w > 0) name += ' ';
      const size_t letters = draw.between(10, 24);
      for (size_t i = 0; i < letters; ++i) appendLetter(name, script, draw);
    }
    if (nameCost(name) > SearchIndex::kOrdinaryNameCost) return name;
  }
}

// Where the ordinary places stand among the costly ones, in the guide's order.
enum class Order { after, between, before };

// Seeds of the order case run every time (ZARBUTO_INDEX_ORDER_SEEDS=N runs seeds 1 to N as
// well).
constexpr uint64_t kOrderSeeds[] = {1, 2, 3, 4};

// Places of ordinary names (a synthetic guide's and the sample's kind) among places of costly
// names, after, between and before them: every ordinary place keeps every inner part of its
// words (before, with the costly ones ahead, 41 of the sample's 42 lost them), the index stays
// within its bound, and of the costly places those whose names cost least keep their suffixes:
// none that keeps them costs more than one that lost them.
TEST_F(SearchIndexBoundTest, OrdinaryNamesKeepTheirPartsWhereverCostlyOnesStand) {
  std::vector<uint64_t> seeds(std::begin(kOrderSeeds), std::end(kOrderSeeds));
  if (const char* more = std::getenv("ZARBUTO_INDEX_ORDER_SEEDS")) {
    for (uint64_t seed = 1; seed <= std::strtoull(more, nullptr, 10); ++seed) seeds.push_back(seed);
  }
  for (uint64_t seed : seeds) {
    Draw draw(seed);
    const guide::GuideDescription d = guide::syntheticDescription(
        {.places = static_cast<int>(draw.between(42, 400)), .seed = seed});
    std::vector<IndexPlace> ordinary;
    for (const guide::Restaurant& r : d.restaurants)
      ordinary.push_back({0, r.name.value_or(""), r.address.value_or("")});
    std::vector<IndexPlace> costly;
    const size_t costlyCount = draw.between(500, 1500);
    for (size_t i = 0; i < costlyCount; ++i) {
      costly.push_back({0, costlyName(draw),
                        draw.chance(50) ? "Calle " + std::to_string(draw.between(1, 99)) : ""});
    }
    for (Order order : {Order::after, Order::between, Order::before}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", order " +
                   std::to_string(static_cast<int>(order)));
      // Identifiers in the guide's order: the ordinary places after the costly ones, spread
      // evenly among them, or before them.
      std::vector<IndexPlace> places;
      std::vector<bool> isOrdinary;
      auto add = [&](const IndexPlace& place, bool plain) {
        places.push_back(place);
        places.back().id = static_cast<int64_t>(places.size());
        isOrdinary.push_back(plain);
      };
      const size_t every = costly.size() / ordinary.size() + 1;
      size_t o = 0;
      if (order == Order::before) {
        for (; o < ordinary.size(); ++o) add(ordinary[o], true);
      }
      for (size_t c = 0; c < costly.size(); ++c) {
        if (order == Order::between && c % every == 0 && o < ordinary.size())
          add(ordinary[o++], true);
        add(costly[c], false);
      }
      for (; o < ordinary.size(); ++o) add(ordinary[o], true);
      const Built built = build(places);
      EXPECT_LE(static_cast<int64_t>(built.indexBytes),
                SearchIndex::sizeBound(built.textBytes, static_cast<int64_t>(places.size())));

      auto index = platform::DatabaseQueue::open(target(), platform::kOpenReadOnly);
      ASSERT_TRUE(index);
      // Whether the place is among those the typed text finds.
      auto finds = [&](std::string_view typed, int64_t id) {
        int64_t found = 0;
        index->inDatabase([&](platform::Database& db) {
          auto rows =
              db.executeQuery("SELECT count(*) FROM fts WHERE terms MATCH (?) AND docid = ?",
                              {search_text::matchExpression(typed), id});
          if (rows && rows->next()) found = rows->longLongIntForColumn(0);
        });
        return found == 1;
      };
      int lost = 0;
      std::vector<std::pair<int64_t, bool>> costlyKept;  // (cost, kept) of each costly place
      for (size_t i = 0; i < places.size(); ++i) {
        const IndexPlace& place = places[i];
        if (isOrdinary[i]) {
          const std::string terms = search_text::suffixTerms(place.name);
          for (std::string_view term : search_text::splitWords(terms))
            lost += finds(term, place.id) ? 0 : 1;
        } else {
          // The first word without its first letter: found by its suffixes alone.
          const std::string_view word = search_text::splitWords(place.name).front();
          const auto lead = static_cast<unsigned char>(word[0]);
          const size_t second = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
          costlyKept.emplace_back(nameCost(place.name), finds(word.substr(second), place.id));
        }
      }
      EXPECT_EQ(lost, 0) << "inner parts of ordinary names lost";
      int64_t costliestKept = 0;
      int64_t cheapestLost = INT64_MAX;
      for (const auto& [cost, kept] : costlyKept) {
        if (kept) costliestKept = std::max(costliestKept, cost);
        if (!kept) cheapestLost = std::min(cheapestLost, cost);
      }
      EXPECT_LE(costliestKept, cheapestLost) << "a costlier name kept its suffixes";
    }
  }
}

}  // namespace
