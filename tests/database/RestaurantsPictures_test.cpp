/*
 * Tests the Restaurants picture caches for gallery, profile, campaign and promotion images. Each
 * test builds a guide, opens it, reads pictures, and checks the returned bytes and the cache keys
 * in eviction order. An unchanged guideBlockCount between two reads is taken as a cache hit, and a
 * rise of one as a single read from the guide. Missing pictures come back empty and are cached as
 * well. A failing statement caches nothing, and reload picks up a rewritten guide.
 */
#include <gtest/gtest.h>

#include "database/Restaurants.h"
#include "support/GuideFixture.h"

namespace {

using test::GuideTest;
using Ids = std::vector<int64_t>;

// Two bytes: the low eight bits of id, then a fixed 0xAB marker.
guide::Bytes picture(int64_t id) {
  return guide::Bytes{static_cast<uint8_t>(id), 0xAB};
}

class RestaurantsPicturesTest : public GuideTest {
 protected:
  // The small guide with `count` gallery pictures of place 100 (identifiers 1…count).
  std::shared_ptr<Restaurants> withGallery(int count) {
    auto d = test::smallGuide();
    for (int64_t id = 1; id <= count; ++id) {
      d.gallery.push_back(
          {id, 100, "Foto " + std::to_string(id), "Photo " + std::to_string(id), picture(id)});
    }
    return openGuide(d);
  }
};

TEST_F(RestaurantsPicturesTest, GalleryCacheKeepsTheLastElevenFirstInFirstOut) {
  auto r = withGallery(12);
  for (int64_t id = 1; id <= 12; ++id) EXPECT_EQ(r->galleryImage(id), picture(id));
  // Twelve reads into an eleven-slot first-in-first-out cache push out 1, the oldest.
  EXPECT_EQ(r->galleryCacheKeys(), (Ids{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  const uint64_t blocks = r->guideBlockCount();
  EXPECT_EQ(r->galleryImage(1), picture(1));  // read again
  // Picture 1 was evicted, so rereading it costs exactly one read. It goes to the back, and 2, now
  // the oldest, drops out.
  EXPECT_EQ(r->guideBlockCount(), blocks + 1);
  EXPECT_EQ(r->galleryCacheKeys(), (Ids{3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1}));
}

TEST_F(RestaurantsPicturesTest, APictureAskedForTwiceIsReadOnce) {
  auto r = withGallery(2);
  const uint64_t blocks = r->guideBlockCount();
  r->galleryImage(2);
  r->galleryImage(2);
  // The second read is a hit, so both reads together cost one read.
  EXPECT_EQ(r->guideBlockCount(), blocks + 1);
  EXPECT_EQ(r->galleryCacheKeys(), (Ids{2}));
}

TEST_F(RestaurantsPicturesTest, AMissingPictureIsEmptyAndCached) {
  auto r = withGallery(1);
  EXPECT_TRUE(r->galleryImage(99).empty());
  EXPECT_TRUE(r->profileImage(100).empty());
  const uint64_t blocks = r->guideBlockCount();
  EXPECT_TRUE(r->galleryImage(99).empty());
  EXPECT_TRUE(r->profileImage(100).empty());
  // Absent pictures are cached as empty, so asking again reads nothing.
  EXPECT_EQ(r->guideBlockCount(), blocks);
}

TEST_F(RestaurantsPicturesTest, GalleryDescriptionsAndIdentifiers) {
  auto d = test::smallGuide();
  d.gallery = {{7, 100, "Sala", "Room", picture(7)},
               {3, 100, std::nullopt, "Terrace", picture(3)},
               {5, 101, "Bar", "Bar", picture(5)}};
  auto r = openGuide(d);
  // Only place 100's pictures are listed, in ascending id order even though 7 was inserted first.
  // An unknown place gives an empty list.
  EXPECT_EQ(r->galleryImageIds(100), (Ids{3, 7}));
  EXPECT_EQ(r->galleryImageIds(102), Ids{});
  r->setLang("es");
  EXPECT_EQ(r->galleryImageDescription(7), "Sala");
  // A null Spanish description comes back as an empty string.
  EXPECT_EQ(r->galleryImageDescription(3), "");
  r->setLang("en");
  EXPECT_EQ(r->galleryImageDescription(7), "Room");
  EXPECT_EQ(r->galleryImageDescription(3), "Terrace");
  EXPECT_EQ(r->galleryImageDescription(99), "");
}

// The profile-picture cache is bounded: least recently used, 256 pictures.
TEST_F(RestaurantsPicturesTest, ProfileCacheKeepsTheMostRecentlyUsed256) {
  auto d = test::smallGuide();
  for (int64_t rid = 1000; rid < 1300; ++rid) {
    d.restaurants.push_back(test::place(rid, 10, "P" + std::to_string(rid)));
    d.restaurants_profiles.push_back({rid, picture(rid)});
  }
  auto r = openGuide(d);
  for (int64_t rid = 1000; rid < 1256; ++rid) EXPECT_EQ(r->profileImage(rid), picture(rid));
  r->profileImage(1000);  // used again: now the most recent
  // The 256 reads fill the cache. Touching 1000 makes 1001 the least recent, so 1256 evicts it.
  r->profileImage(1256);  // drops 1001, the least recently used
  EXPECT_EQ(r->cacheSizes().profiles, 256u);
  const Ids keys = r->profileCacheKeys();
  EXPECT_EQ(keys.front(), 1256);
  EXPECT_EQ(keys[1], 1000);
  // Keys run from most to least recently used.
  EXPECT_EQ(keys.back(), 1002);
  const uint64_t blocks = r->guideBlockCount();
  r->profileImage(1000);
  EXPECT_EQ(r->guideBlockCount(), blocks);
  r->profileImage(1001);
  // 1001 was evicted, so reading it again costs one read.
  EXPECT_EQ(r->guideBlockCount(), blocks + 1);
}

TEST_F(RestaurantsPicturesTest, CampaignAndPromotionPicturesInBoundedCaches) {
  auto d = test::smallGuide();
  d.app_campaigns = {{1, "url", "http://a", "http://b", 1, "2030-01-01"}};
  for (int64_t id = 1; id <= 13; ++id) {
    d.app_campaign_images.push_back({id, 1, "any", picture(id)});
    d.restaurants_promoted.push_back({id, 100, "2030-01-01", picture(id + 20)});
  }
  auto r = openGuide(d);
  for (int64_t id = 1; id <= 13; ++id) {
    EXPECT_EQ(r->adImage(id), picture(id));
    EXPECT_EQ(r->promoImage(id), picture(id + 20));
  }
  // The ad cache keeps ten, so thirteen reads drop 1 to 3. The promotion cache keeps twelve and
  // drops only 1.
  EXPECT_EQ(r->adCacheKeys(), (Ids{4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
  EXPECT_EQ(r->promoCacheKeys(), (Ids{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
  EXPECT_TRUE(r->adImage(99).empty());
  // The missing ad 99 is cached as empty and becomes the newest key.
  EXPECT_EQ(r->adCacheKeys().back(), 99);
}

TEST_F(RestaurantsPicturesTest, AFailingCampaignOrPromotionStatementCachesNothing) {
  auto d = test::smallGuide();
  d.hasPromotionsTable = false;
  d.extraStatements = {"DROP TABLE app_campaign_images"};
  writeGuide(d);
  // With no promotions table and app_campaign_images dropped, both picture statements fail.
  auto r = openGuide();
  EXPECT_TRUE(r->adImage(1).empty());
  EXPECT_TRUE(r->promoImage(1).empty());
  EXPECT_TRUE(r->adCacheKeys().empty());
  EXPECT_TRUE(r->promoCacheKeys().empty());

  auto fixed = test::smallGuide();
  fixed.app_campaigns = {{1, "url", "http://a", "http://b", 1, "2030-01-01"}};
  fixed.app_campaign_images = {{1, 1, "any", picture(1)}};
  writeGuideDated(fixed, "20170302");
  // Reload reads the newly written guide, so the campaign picture is found and cached.
  r->reload();
  EXPECT_EQ(r->adImage(1), picture(1));
  EXPECT_EQ(r->adCacheKeys(), (Ids{1}));
}

}  // namespace
