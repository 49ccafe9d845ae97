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
using Ids = IdSet;

class RestaurantsThreadsTest : public GuideTest {};

TEST_F(RestaurantsThreadsTest, SearchesFromWorkersSeeWholeGuidesWhileReloadsRun) {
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
  const IdSet all = IdSet::fromUnsorted(placeIds);
  const size_t named = r->searchByName(all, "").size();
  const Ids expectedText = r->fullTextSearch("a");
  ASSERT_FALSE(expectedText.empty());
  Filters filters;
  for (auto& [id, province] : r->provinces()) {
    for (auto& [municipality, name] : province->municipalities)
      filters.municipalities.insert(municipality);
  }
  const Ids expectedIds = r->restaurantIds(filters, false);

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
        r->brief(*all.begin() + rounds.load() % 50);
        r->profileImage(*all.begin());
        r->info(all.values().back());
        ++rounds;
      }
    });
  }
  std::thread reloader([&] {
    for (int i = 0; i < 6; ++i) {
      r->reload();
      r->openSearchIndex(true);
    }
  });
  for (int i = 0; i < 20; ++i) r->setLang(i % 2 ? "es" : "en");
  reloader.join();
  stop = true;
  for (std::thread& t : workers) t.join();
  platform::runUntilIdle();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_GT(rounds.load(), 0);
  EXPECT_TRUE(r->ready());
}

}  // namespace
