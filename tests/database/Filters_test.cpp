/*
 * Checks Filters, three sets of ids read from and written to a property-list dictionary.
 * setFromDictionary replaces all three sets. It keeps an array only if every element is an integer
 * or a whole real, and a numeric price_rank replaces prices. asDictionary writes every set, empty
 * ones included, so the two round-trip, and copy gives independent sets.
 */
#include "database/Filters.h"

#include <gtest/gtest.h>

namespace {

using platform::PlistArray;
using platform::PlistDictionary;
using Set = std::set<int64_t>;

struct FilterCase {
  const char* name;
  PlistDictionary dictionary;
  Set municipalities;
  Set cuisines;
  Set prices;
};

TEST(Filters, SetFromDictionaryReplacesAllThreeSets) {
  // Going by the cases, price_rank 5 gives {2,3,4}, 3 gives {2}, and 2 or 0 give nothing: the
  // ranks from 2 up to one below price_rank.
  const FilterCase cases[] = {
      {"empty", {}, {}, {}, {}},
      {"duplicates collapse", {{"municipalities", PlistArray{12, 12, 40}}}, {12, 40}, {}, {}},
      {"texts give an empty set", {{"municipalities", PlistArray{"12", "40"}}}, {}, {}, {}},
      {"one text spoils the array", {{"cuisines", PlistArray{1, "2"}}}, {}, {}, {}},
      {"whole reals count", {{"prices", PlistArray{2.0, 3}}}, {}, {}, {2, 3}},
      {"fractions do not", {{"prices", PlistArray{2.5}}}, {}, {}, {}},
      {"Booleans do not", {{"prices", PlistArray{true}}}, {}, {}, {}},
      {"not an array", {{"cuisines", 5}}, {}, {}, {}},
      {"all three",
       {{"municipalities", PlistArray{1}}, {"cuisines", PlistArray{2}}, {"prices", PlistArray{3}}},
       {1},
       {2},
       {3}},
      {"price_rank replaces prices",
       {{"prices", PlistArray{6}}, {"price_rank", 5}},
       {},
       {},
       {2, 3, 4}},
      {"price_rank 3", {{"price_rank", 3}}, {}, {}, {2}},
      {"price_rank 2", {{"price_rank", 2}}, {}, {}, {}},
      {"price_rank 0", {{"price_rank", 0}}, {}, {}, {}},
      {"price_rank as a text is ignored",
       {{"prices", PlistArray{6}}, {"price_rank", "5"}},
       {},
       {},
       {6}},
      {"other keys ignored", {{"other", PlistArray{1}}}, {}, {}, {}},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.name);
    Filters filters;
    // Each set starts non-empty, so a case proves that an absent key clears its set rather than
    // leaving it.
    filters.municipalities = {99};
    filters.cuisines = {98};
    filters.prices = {97};
    filters.setFromDictionary(c.dictionary);
    EXPECT_EQ(filters.municipalities, c.municipalities);
    EXPECT_EQ(filters.cuisines, c.cuisines);
    EXPECT_EQ(filters.prices, c.prices);
  }
}

TEST(Filters, DictionaryFormRoundTrips) {
  Filters filters;
  filters.municipalities = {12, 40};
  filters.prices = {3};
  const PlistDictionary dictionary = filters.asDictionary();
  // Three entries, one per set, with the empty cuisines written as an empty array rather than left
  // out.
  EXPECT_EQ(dictionary.size(), 3u);
  EXPECT_EQ(dictionary.at("cuisines"), platform::PlistValue(PlistArray{}));
  Filters other;
  other.setFromDictionary(dictionary);
  EXPECT_EQ(other.municipalities, filters.municipalities);
  EXPECT_EQ(other.cuisines, filters.cuisines);
  EXPECT_EQ(other.prices, filters.prices);
}

TEST(Filters, IsEmptyAndCopy) {
  auto filters = std::make_shared<Filters>();
  EXPECT_TRUE(filters->isEmpty());
  filters->prices = {2};
  EXPECT_FALSE(filters->isEmpty());
  auto copy = filters->copy();
  // Clearing the copy leaves the original's prices, so copy does not share the sets.
  copy->prices.clear();
  EXPECT_EQ(filters->prices, Set{2});
  EXPECT_TRUE(copy->isEmpty());
}

}  // namespace
