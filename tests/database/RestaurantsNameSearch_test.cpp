#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>

#include "database/Restaurants.h"
#include "support/GuideFixture.h"

namespace {

using test::GuideTest;
using test::place;
using Result = std::vector<std::pair<int64_t, std::string>>;

guide::Restaurant named(int64_t id, guide::Text name, guide::Text searchName) {
  guide::Restaurant r = place(id, 10, name.value_or("x"));
  r.name = std::move(name);
  r.search_name = std::move(searchName);
  return r;
}

class RestaurantsNameSearchTest : public GuideTest {
 protected:
  std::shared_ptr<Restaurants> withPlaces(std::vector<guide::Restaurant> places) {
    auto d = test::smallGuide();
    d.restaurants = std::move(places);
    d.restaurants_cuisines.clear();
    return openGuide(d);
  }
};

TEST_F(RestaurantsNameSearchTest, WithoutATermBySearchName) {
  auto r = withPlaces({named(1, "Zeta", "zeta"), named(2, "alba", "alba"), named(3, "Alba", "Alba"),
                       named(4, "Ñame", "ñame"), named(5, "Bar", "bar")});
  EXPECT_EQ(r->searchByName({1, 2, 3, 4, 5, 99}, ""),
            (Result{{3, "A"}, {2, "A"}, {5, "B"}, {1, "Z"}, {4, "Ñ"}}));
}

TEST_F(RestaurantsNameSearchTest, WithATermByInitialThenClosenessThenSearchName) {
  auto r = withPlaces({
      named(1, "Casa Pepe", "casa pepe"),
      named(2, "Casa Blanca", "casa blanca"),
      named(3, "Cafe Pepito", "cafe pepito"),
      named(4, std::nullopt, "casa sin nombre"),
      named(5, "PEPE Chico", "pepe chico"),
      named(6, "Paladar", "paladar"),
      named(7, "Capitan", "capitan"),
  });
  // Scores for "pepe": 1 and 5 contain it in some case (0); 7 is 9, 3 is 11 and 2 is 15 away;
  // 4 has no name (worst).
  EXPECT_EQ(r->searchByName({1, 2, 3, 4, 5, 6, 7}, "pepe"),
            (Result{{1, "C"}, {7, "C"}, {3, "C"}, {2, "C"}, {4, "C"}, {5, "P"}, {6, "P"}}));
}

TEST_F(RestaurantsNameSearchTest, PlacesWithoutASearchNameAreLeftOutAndAskedForAgain) {
  auto r =
      withPlaces({named(1, "Uno", "uno"), named(2, "Dos", ""), named(3, "Tres", std::nullopt)});
  EXPECT_EQ(r->searchByName({1, 2, 3}, ""), (Result{{1, "U"}}));
  uint64_t blocks = r->guideBlockCount();
  EXPECT_EQ(r->searchByName({1, 2, 3}, "o"), (Result{{1, "U"}}));
  EXPECT_EQ(r->guideBlockCount(), blocks + 1);  // 2 and 3 are looked up again
  blocks = r->guideBlockCount();
  EXPECT_EQ(r->searchByName({1}, "o"), (Result{{1, "U"}}));
  EXPECT_EQ(r->guideBlockCount(), blocks);  // all from the maps
}

TEST_F(RestaurantsNameSearchTest, AnEmptySetTouchesNothing) {
  auto r = withPlaces({named(1, "Uno", "uno")});
  const uint64_t blocks = r->guideBlockCount();
  EXPECT_TRUE(r->searchByName({}, "uno").empty());
  EXPECT_EQ(r->guideBlockCount(), blocks);
}

// CPU time of the calling thread, in milliseconds (not disturbed by other busy processes).
double threadMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

TEST_F(RestaurantsNameSearchTest, TenThousandPlacesWellInsideAFrame) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "timing means nothing in a sanitizer build";
#endif
  guide::SyntheticOptions options;
  options.places = 10000;
  options.pictureBytes = 16;
  ASSERT_TRUE(guide::buildSyntheticGuide(options, documentsFile("zarbuto-20170301.db"),
                                         std::string(test::kTestGuideKey)));
  auto r = openGuide();
  ASSERT_TRUE(r->ready());
  std::vector<int64_t> placeIds;
  for (auto& [id, province] : r->provinces())
    placeIds.insert(placeIds.end(), province->restaurants.begin(), province->restaurants.end());
  const IdSet all = IdSet::fromUnsorted(placeIds);
  ASSERT_GE(all.size(), 9000u);
  ASSERT_EQ(r->searchByName(all, "").size(), all.size());  // fills the maps
  double best = 1e9;
  for (int i = 0; i < 5; ++i) {
    const double start = threadMilliseconds();
    auto result = r->searchByName(all, "casa");
    best = std::min(best, threadMilliseconds() - start);
    ASSERT_EQ(result.size(), all.size());
  }
  // A 60 Hz frame lasts 16.7 ms; the search takes a few on a quiet machine (bench/README.md has
  // the figures), and must stay inside the frame on a busy one.
  EXPECT_LT(best, 16.7);
}

}  // namespace
