// The gallery pictures of one place, as the gallery pages through them.
//
// The card makes one when its view loads for a place with gallery pictures and sets
// `imageIds` (the place's gallery picture identifiers, in gallery order) right after. Page p
// shows picture imageIds[p - 1], decoded from the database object's picture data (which caches
// gallery pictures), with its description in the current language as caption. No identifiers,
// a page outside 1…count, or data that is missing or does not decode give an empty picture
// (and outside the pages an empty caption).
// Ownership: shares the database object; the card and the gallery share the provider.
// Thread contract: as PagedPicturesProvider.h; `imageIds` is set on the main thread before the
// gallery asks for a picture, and never changed after.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "card/PagedPicturesProvider.h"

class Restaurants;

class RestaurantPicturesProvider final : public PagedPicturesProvider {
 public:
  // Takes the process-wide database object (created now when no screen created it before).
  RestaurantPicturesProvider();
  explicit RestaurantPicturesProvider(std::shared_ptr<Restaurants> restaurants);

  std::vector<int64_t> imageIds;

  int count() const override { return int(imageIds.size()); }
  std::shared_ptr<const platform::UIImage> imageAt(int page) override;
  std::string captionAt(int page) override;

 private:
  bool hasPage(int page) const { return page >= 1 && page <= count(); }

  const std::shared_ptr<Restaurants> restaurants_;
};
