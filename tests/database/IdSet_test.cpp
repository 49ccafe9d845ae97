/*
 * Checks that an IdSet keeps its identifiers ascending and without repeats however it is built (a
 * braced list, fromUnsorted or fromAscending), and that contains, intersection and the stream
 * output follow that order.
 */
#include "database/IdSet.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Values = std::vector<int64_t>;

TEST(IdSetTest, HoldsEachIdentifierOnceInAscendingOrder) {
  struct Case {
    const char* name;
    IdSet set;
    Values values;
  };
  const Case cases[] = {
      {"empty", IdSet{}, {}},
      {"list", IdSet{9, 1, 5, 1}, {1, 5, 9}},
      {"unsorted", IdSet::fromUnsorted({30, -2, 30, 7}), {-2, 7, 30}},
      {"ascending kept as is", IdSet::fromAscending({1, 2, 40}), {1, 2, 40}},
      // Input that is not strictly ascending after all is sorted, not trusted.
      {"ascending with a repeat", IdSet::fromAscending({1, 2, 2, 3}), {1, 2, 3}},
      {"ascending out of order", IdSet::fromAscending({5, 3, 4}), {3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.set.values(), c.values);
    // size() counts identifiers after repeats are dropped, so {9, 1, 5, 1} has size 3.
    EXPECT_EQ(c.set.size(), c.values.size());
  }
}

TEST(IdSetTest, MembershipAndIntersection) {
  const IdSet odd{1, 3, 5, 7, 9};
  const IdSet some{2, 3, 4, 9, 11};
  EXPECT_TRUE(odd.contains(1));
  EXPECT_TRUE(odd.contains(9));
  EXPECT_FALSE(odd.contains(4));
  EXPECT_FALSE(IdSet{}.contains(0));
  // {1, 3, 5, 7, 9} and {2, 3, 4, 9, 11} share only 3 and 9, whichever set asks, and either set
  // with the empty one gives the empty set.
  EXPECT_EQ(odd.intersection(some), (IdSet{3, 9}));
  EXPECT_EQ(some.intersection(odd), (IdSet{3, 9}));
  EXPECT_EQ(odd.intersection(IdSet{}), IdSet{});
  std::ostringstream text;
  text << odd.intersection(some);
  EXPECT_EQ(text.str(), "{3, 9}");
}

}  // namespace
