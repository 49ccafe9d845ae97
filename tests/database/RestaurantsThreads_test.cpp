// Genuinely threaded: queries from worker threads while reloads, forced index rebuilds and
// language changes run. Run it under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "database/Restaurants.h"
#include "platform/foundation/RunLoop.h"
#include "support/GuideFixture.h"

namespace {

using test::GuideTest;
using ThreadIds = IdSet;

class RestaurantsThreadsTest : public GuideTest {};

// Four workers repeat name search, full-text search and filtering, and compare each result with
// the values taken here before any thread starts. Meanwhile one thread reloads the guide and
// rebuilds the index, and the main thread switches language. Any difference counts as a mismatch,
// so a query that saw a half-loaded guide fails the test.
TEST_F(RestaurantsThreadsTest, SearchesFromWorkersSeeWholeGuidesWhileReloadsRun) {
  // Three hundred places with 16-byte pictures go into the documents file that openGuide() then
  // opens.
  guide::SyntheticOptions options;
  options.places = 300;
  options.pictureBytes = 16;
  ASSERT_TRUE(guide::buildSyntheticGuide(options, documentsFile("zarbuto-20170301.db"),
                                         std::string(test::kTestGuideKey)));
  auto r = openGuide();
  ASSERT_TRUE(r->ready());
  std::vector<int64_t> placeIds;
  for (auto& [id, province] : r->provinces()) {
    placeIds.insert(placeIds.end(), province->restaurants.begin(), province->restaurants.end());
  }
  // Every place id of every province goes into one set, which is built from the unsorted list
  // gathered above.
  const IdSet all = IdSet::fromUnsorted(placeIds);
  const size_t named = r->searchByName(all, "").size();
  const ThreadIds expectedText = r->fullTextSearch("a");
  ASSERT_FALSE(expectedText.empty());
  Filters filters;
  for (auto& [id, province] : r->provinces()) {
    for (auto& [municipality, name] : province->municipalities)
      filters.municipalities.insert(municipality);
  }
  // The filter names every municipality of every province, so the expected ids cover the whole
  // guide.
  const ThreadIds expectedIds = r->restaurantIds(filters, false);

  std::atomic<bool> stop{false};
  std::atomic<int> mismatches{0};
  std::atomic<int> rounds{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&, w] {
      while (!stop.load()) {
        if (r->searchByName(all, w % 2 ? "casa" : "").size() != named) ++mismatches;
        if (r->fullTextSearch("a") != expectedText) ++mismatches;
        if (r->restaurantIds(filters, false) != expectedIds) ++mismatches;
        // The place asked for shifts with the round count: round 73 reads the first id plus 23.
        // Only the calls are exercised here; their results are not checked.
        r->brief(*all.begin() + rounds.load() % 50);
        r->profileImage(*all.begin());
        r->info(all.values().back());
        ++rounds;
      }
    });
  }
  // Each of the six rounds reloads the guide and then forces a rebuild of the search index.
  std::thread reloader([&] {
    for (int i = 0; i < 6; ++i) {
      r->reload();
      r->openSearchIndex(true);
    }
  });
  // Even rounds set "en" and odd rounds set "es", so twenty rounds end on "es".
  for (int i = 0; i < 20; ++i) r->setLang(i % 2 ? "es" : "en");
  reloader.join();
  // Workers stop only after the reloader has joined, so their queries overlap every reload.
  stop = true;
  for (std::thread& t : workers) t.join();
  // The run loop runs until it is idle, so work queued during the reloads ends before the checks.
  platform::runUntilIdle();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_GT(rounds.load(), 0);
  EXPECT_TRUE(r->ready());
}

// While the place table loads (off the main thread, on a connection of its own), the queries
// answer from the statements, exactly as the table answers once it is in.
TEST_F(RestaurantsThreadsTest, QueriesWhileThePlaceTableLoadsAnswerAsTheStatementsDo) {
  guide::SyntheticOptions options;
  options.places = 2000;
  options.pictureBytes = 16;
  ASSERT_TRUE(guide::buildSyntheticGuide(options, documentsFile("zarbuto-20170301.db"),
                                         std::string(test::kTestGuideKey)));
  // This instance never loads the place table, so its answers come from the statements and serve
  // as the reference.
  auto statements = openGuide();
  Filters filters;
  std::vector<int64_t> placeIds;
  for (auto& [id, province] : statements->provinces()) {
    placeIds.insert(placeIds.end(), province->restaurants.begin(), province->restaurants.end());
    // Every province adds its places, but only province 1 adds its municipalities to the filter.
    if (id != 1) continue;
    for (auto& [municipality, name] : province->municipalities)
      filters.municipalities.insert(municipality);
  }
  const IdSet all = IdSet::fromUnsorted(placeIds);
  const auto byName = statements->searchByName(all, "ca");
  const IdSet ids = statements->restaurantIds(filters, true);
  const std::vector<Location> locations = statements->locations();
  const std::vector<Oferta> offers = statements->offers(1, -1);
  ASSERT_FALSE(byName.empty());
  ASSERT_FALSE(ids.empty());

  auto r = openGuide();
  std::atomic<bool> loaded{false};
  std::atomic<int> mismatches{0};
  std::atomic<int> rounds{0};
  // The place table loads on its own thread while the readers below query the same instance.
  std::thread loader([&] {
    r->loadPlaceTable();
    loaded = true;
  });
  std::vector<std::thread> readers;
  for (int w = 0; w < 3; ++w) {
    readers.emplace_back([&] {
      int after = 0;
      // A reader keeps going for three rounds after it sees the load finished, so answers from the
      // loaded table are checked too.
      while (after < 3) {
        if (loaded.load()) ++after;
        if (r->searchByName(all, "ca") != byName) ++mismatches;
        if (r->restaurantIds(filters, true) != ids) ++mismatches;
        if (r->locations() != locations) ++mismatches;
        if (r->offers(1, -1) != offers) ++mismatches;
        ++rounds;
      }
    });
  }
  loader.join();
  for (std::thread& t : readers) t.join();
  EXPECT_TRUE(r->hasPlaceTable());
  EXPECT_EQ(mismatches.load(), 0);
  // Three readers with at least three rounds each give the minimum of 9.
  EXPECT_GE(rounds.load(), 9);
}

}  // namespace
