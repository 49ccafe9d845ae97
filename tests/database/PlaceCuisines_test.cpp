/*
 * Checks that a place's cuisines come back as given, whether identifiers are close together or
 * scattered. Identifiers that are absent, and tables that are empty or default-built, answer with
 * no cuisines.
 */
#include "database/PlaceCuisines.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Copies the range of() returns so it compares directly with the input list.
std::vector<int64_t> cuisinesOf(const PlaceCuisines& table, int64_t place) {
  const auto own = table.of(place);
  return {own.begin(), own.end()};
}

TEST(PlaceCuisinesTest, FindsEachPlacesCuisinesByIdentifier) {
  // Close identifiers (found by offset), with gaps, and scattered ones (by a binary search).
  const std::unordered_map<int64_t, std::vector<int64_t>> close = {
      {3, {1, 4}}, {4, {2}}, {7, {1, 2, 3}}, {8, {}}};
  const std::unordered_map<int64_t, std::vector<int64_t>> scattered = {
      {3, {1, 4}}, {4, {2}}, {7, {1, 2, 3}}, {8, {}}, {-5, {9}}, {1'000'000'000'000, {6}}};
  for (const auto* byPlace : {&close, &scattered}) {
    const PlaceCuisines table(*byPlace);
    for (const auto& [place, cuisines] : *byPlace) EXPECT_EQ(cuisinesOf(table, place), cuisines);
    // The probes fall below the smallest identifier, into gaps, and just past the largest.
    for (int64_t absent : std::vector<int64_t>{-6, 0, 2, 5, 6, 9, 1'000'000'000'001}) {
      EXPECT_TRUE(table.of(absent).empty()) << absent;
    }
  }
  EXPECT_TRUE(PlaceCuisines().of(1).empty());
  EXPECT_TRUE(PlaceCuisines(std::unordered_map<int64_t, std::vector<int64_t>>{}).of(1).empty());
}

}  // namespace
