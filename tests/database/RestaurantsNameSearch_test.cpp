/*
 * Checks searchByName, which turns a set of place ids into pairs of id and index letter, in the
 * order a list of places would show. Without a term, places are sorted by search name. With a
 * term, they are sorted by index letter, then by how close the name is to the term, then by search
 * name. Ids that are not places are left out, as are places without a search name, and those are
 * looked up again in the guide on the next search.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "database/Restaurants.h"
#include "support/GuideFixture.h"

namespace {

using test::GuideTest;
using test::place;
using Result = std::vector<std::pair<int64_t, std::string>>;

// Lets a place have a NULL name; the name given to place is only a placeholder until it is
// overwritten below.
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
  // Search names sort by bytes: "Alba" before "alba", and the two-byte "ñame" after "zeta". The
  // letter is the search name's first character in capitals, so "alba" gives A and "ñame" gives Ñ.
  // Id 99 is not a place and is left out.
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
  // Places 2 and 3, one with an empty and one with a NULL search name, are left out.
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
  // An empty set of ids returns at once, without reading the guide.
  EXPECT_TRUE(r->searchByName({}, "uno").empty());
  EXPECT_EQ(r->guideBlockCount(), blocks);
}

}  // namespace
