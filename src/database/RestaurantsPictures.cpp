// Pictures: profile, gallery, campaign and promotion pictures with their caches.
#include "database/Restaurants.h"
#include "database/RestaurantsInternal.h"

using namespace restaurants_detail;

namespace {

// Runs a picture statement with one identifier. The data of its row (empty data without a
// row), or nothing when the statement cannot be run.
std::optional<PictureData> readPicture(platform::Database& db, const char* sql, int64_t id) {
  // The data of the last row is kept. No row gives empty data, which differs from nullopt, the
  // sign that the statement failed.
  auto rows = db.executeQuery(sql, {id});
  if (!rows) return std::nullopt;
  PictureData data;
  while (rows->next()) data = rows->dataForColumn("data");
  return data;
}

}  // namespace

PictureData Restaurants::profileImage(int64_t rid) {
  std::lock_guard lock(mutex_);
  if (!dbq_) return {};
  // A cached picture, even empty data, is returned without a query.
  if (const PictureData* cached = profileImageCache_.find(rid)) return *cached;
  std::optional<PictureData> data;
  inGuide([&](platform::Database& db) {
    data = readPicture(db, guide_statements::kProfilePicture, rid);
  });
  // A failed statement stores nothing, so the next call tries again.
  if (!data) return {};
  profileImageCache_.store(rid, *data);
  return std::move(*data);
}

// Used by the gallery, campaign and promotion pictures; `key` is both the cache key and the
// statement's parameter.
PictureData Restaurants::fifoPicture(FifoPictureCache& cache, int64_t key, const char* sql) {
  std::lock_guard lock(mutex_);
  if (!dbq_) return {};
  if (const PictureData* cached = cache.find(key)) return *cached;
  std::optional<PictureData> data;
  inGuide([&](platform::Database& db) { data = readPicture(db, sql, key); });
  // A statement that cannot run stores nothing, so the next call tries again.
  if (!data) return {};
  cache.store(key, *data);
  return std::move(*data);
}

PictureData Restaurants::galleryImage(int64_t galleryId) {
  return fifoPicture(galleryImageCache_, galleryId, guide_statements::kGalleryPicture);
}

PictureData Restaurants::adImage(int64_t imageId) {
  return fifoPicture(adImageCache_, imageId, guide_statements::kCampaignPicture);
}

PictureData Restaurants::promoImage(int64_t promoId) {
  return fifoPicture(promoImageCache_, promoId, guide_statements::kPromotionPicture);
}

std::string Restaurants::galleryImageDescription(int64_t galleryId) {
  std::lock_guard lock(mutex_);
  if (!dbq_) return "";
  // The caption column follows lang_. Without a row, or when the statement fails, the result is
  // empty; with several rows, the last one's caption is used.
  const std::string sql = guide_statements::galleryCaption(lang_);
  std::string text;
  inGuide([&](platform::Database& db) {
    auto rows = db.executeQuery(sql, {galleryId});
    if (!rows) return;
    while (rows->next()) text = rows->stringForColumn(0).value_or("");
  });
  return text;
}

std::vector<int64_t> Restaurants::galleryImageIds(int64_t rid) {
  return queryList<int64_t>(rid,
                            [](platform::Database& db, int64_t id, std::vector<int64_t>& list) {
                              // The gallery ids of the place, in the statement's row order; a
                              // statement that cannot run leaves the list empty.
                              auto rows = db.executeQuery(guide_statements::kGalleryIds, {id});
                              if (!rows) return;
                              while (rows->next()) list.push_back(rows->longLongIntForColumn("id"));
                            });
}
