/*
 * Tests two bounded picture caches keyed by int64 identifiers. The first drops keys in the order
 * they were first stored, whatever was read since. The second reorders on every find or store and
 * drops the key used longest ago. keys() lists what each cache holds, in its eviction order.
 */
#include "database/PictureCache.h"

#include <gtest/gtest.h>

namespace {

// Gives each key a distinct one-byte picture, so a find can show which store it came from.
PictureData bytes(uint8_t b) {
  return PictureData{b};
}

TEST(PictureCache, FifoDropsTheFirstStoredKeyBeyondItsBound) {
  FifoPictureCache cache(3);
  // Four keys into a bound of 3: storing 4 drops key 1.
  for (int64_t key = 1; key <= 4; ++key) cache.store(key, bytes(static_cast<uint8_t>(key)));
  EXPECT_EQ(cache.keys(), (std::vector<int64_t>{2, 3, 4}));
  EXPECT_EQ(cache.find(1), nullptr);
  ASSERT_NE(cache.find(2), nullptr);
  EXPECT_EQ(*cache.find(2), bytes(2));
  // Reading is no use: key 2 still goes first.
  cache.store(5, bytes(5));
  EXPECT_EQ(cache.keys(), (std::vector<int64_t>{3, 4, 5}));
}

TEST(PictureCache, FifoKeepsEmptyDataAndDoesNotQueueAKeyTwice) {
  FifoPictureCache cache(2);
  cache.store(7, {});
  ASSERT_NE(cache.find(7), nullptr);
  EXPECT_TRUE(cache.find(7)->empty());
  // A second store replaces the data in place, without queueing 7 again.
  cache.store(7, bytes(1));
  EXPECT_EQ(cache.keys(), (std::vector<int64_t>{7}));
  EXPECT_EQ(*cache.find(7), bytes(1));
  cache.clear();
  EXPECT_TRUE(cache.keys().empty());
  EXPECT_EQ(cache.find(7), nullptr);
}

TEST(PictureCache, LruDropsTheLeastRecentlyUsed) {
  LruPictureCache cache(3);
  cache.store(1, bytes(1));
  cache.store(2, bytes(2));
  cache.store(3, bytes(3));
  ASSERT_NE(cache.find(1), nullptr);  // 1 becomes the most recent
  cache.store(4, bytes(4));
  // Most recent first: [3,2,1], then find(1) gives [1,3,2], and store(4) drops 2, giving [4,1,3].
  EXPECT_EQ(cache.keys(), (std::vector<int64_t>{4, 1, 3}));
  EXPECT_EQ(cache.find(2), nullptr);
  cache.store(3, bytes(9));  // a store is a use
  EXPECT_EQ(cache.keys(), (std::vector<int64_t>{3, 4, 1}));
  EXPECT_EQ(*cache.find(3), bytes(9));
}

}  // namespace
