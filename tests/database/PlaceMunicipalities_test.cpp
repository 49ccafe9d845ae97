// Each place's municipality in a flat array: found by offset or by a binary search, whatever the
// order and the gaps of the identifiers, with a map's answers.
#include "database/PlaceMunicipalities.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace {

TEST(PlaceMunicipalitiesTest, FindsEveryPlaceAsAMapWouldWhateverTheOrderAndGaps) {
  using Rows = std::vector<std::pair<int64_t, int64_t>>;
  const struct {
    const char* what;
    Rows rows;
  } cases[] = {
      {"numbered from 1 without gaps", {{1, 10}, {2, 10}, {3, 11}, {4, 20}}},
      {"gaps and a first that is not 1", {{5, 10}, {6, 11}, {9, 20}, {300, 10}, {301, 11}}},
      {"negative and far apart", {{-7, 10}, {0, 11}, {1'000'000'000'000, 20}}},
      {"out of order, a place given twice", {{3, 10}, {1, 11}, {2, 20}, {1, 12}, {7, 13}}},
      {"one place", {{42, 10}}},
      {"none", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceMunicipalities places;
    std::map<int64_t, int64_t> expected;
    for (const auto& [place, municipality] : c.rows) {
      places.add(place, municipality);
      expected[place] = municipality;
    }
    places.finish();
    EXPECT_EQ(places.size(), expected.size());
    for (const auto& [place, municipality] : expected) EXPECT_EQ(places.find(place), municipality);
    for (int64_t missing : std::vector<int64_t>{-8, -1, 5, 8, 299, 302, 1'000'000'000'001}) {
      if (!expected.count(missing)) {
        EXPECT_EQ(places.find(missing), std::nullopt) << missing;
      }
    }
  }
}

}  // namespace
