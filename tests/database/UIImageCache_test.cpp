/*
 * Tests for the cache's eviction queue, read through UIImageCacheInspector: each set appends its
 * key to the queue, and once the queue holds more than capacity plus one, the key at the front is
 * dropped from the map. A key stored twice is queued twice, so an older copy can evict a newer
 * image.
 */
#include "database/UIImageCache.h"

#include <gtest/gtest.h>

#include "support/UIImageCacheInspector.h"

namespace {

// A one-pixel image whose four bytes are all 255; the tests check only whether a key returns an
// image and which one.
UIImageCache::Image image() {
  return platform::UIImage::imageWithPixels(1, 1, 1, std::vector<uint8_t>(4, 255));
}

std::vector<std::string> keys(std::initializer_list<const char*> names) {
  return {names.begin(), names.end()};
}

// With capacity 6, seven keys all stay; the eighth evicts k1, so the queue holds seven keys.
TEST(UIImageCache, HoldsCapacityPlusOneBeforeDroppingTheOldest) {
  UIImageCache cache(6);
  for (int i = 1; i <= 7; ++i) cache.set(image(), "k" + std::to_string(i));
  for (int i = 1; i <= 7; ++i) EXPECT_NE(cache.get("k" + std::to_string(i)), nullptr) << i;
  cache.set(image(), "k8");
  EXPECT_EQ(cache.get("k1"), nullptr);
  EXPECT_EQ(UIImageCacheInspector::queue(cache), keys({"k2", "k3", "k4", "k5", "k6", "k7", "k8"}));
}

TEST(UIImageCache, AKeyStoredTwiceIsQueuedTwice) {
  UIImageCache cache(2);
  auto first = image();
  auto second = image();
  cache.set(first, "a");
  cache.set(image(), "b");
  cache.set(second, "a");
  EXPECT_EQ(cache.get("a"), second);
  EXPECT_EQ(UIImageCacheInspector::queue(cache), keys({"a", "b", "a"}));
  // The first copy of "a" reaches the front: "a" goes although it was stored again.
  cache.set(image(), "c");
  EXPECT_EQ(cache.get("a"), nullptr);
  EXPECT_EQ(UIImageCacheInspector::queue(cache), keys({"b", "a", "c"}));
  cache.set(image(), "d");  // drops "b"
  cache.set(image(), "e");  // the second copy of "a" finds nothing to drop
  EXPECT_EQ(UIImageCacheInspector::queue(cache), keys({"c", "d", "e"}));
  EXPECT_NE(cache.get("c"), nullptr);
}

// A miss on get leaves the queue empty; only set adds a key.
TEST(UIImageCache, GetOfAnUnknownKeyIsNothingAndChangesNothing) {
  UIImageCache cache(6);
  EXPECT_EQ(cache.get("prof1"), nullptr);
  cache.set(image(), "prof1");
  EXPECT_NE(cache.get("prof1"), nullptr);
  EXPECT_EQ(UIImageCacheInspector::queue(cache), keys({"prof1"}));
}

// Both calls return the same object, so every caller shares one cache.
TEST(UIImageCache, SharedInstanceHasCapacitySix) {
  EXPECT_EQ(imageCache().capacity(), 6u);
  EXPECT_EQ(&imageCache(), &imageCache());
}

}  // namespace
