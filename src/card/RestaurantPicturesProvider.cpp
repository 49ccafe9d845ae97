/*
 * Maps one-based gallery pages onto `imageIds` and asks the database object for each picture's
 * data and description.
 */
#include "card/RestaurantPicturesProvider.h"

#include "database/Restaurants.h"

RestaurantPicturesProvider::RestaurantPicturesProvider()
    : RestaurantPicturesProvider(Restaurants::shared()) {}

RestaurantPicturesProvider::RestaurantPicturesProvider(std::shared_ptr<Restaurants> restaurants)
    : restaurants_(std::move(restaurants)) {}

std::shared_ptr<const platform::UIImage> RestaurantPicturesProvider::imageAt(int page) {
  // Page 1 is imageIds[0]; with three identifiers, pages 0 and 4 fail this check and get the empty
  // picture instead of indexing outside the vector.
  if (!hasPage(page)) return emptyPicture();
  auto image =
      platform::UIImage::imageWithData(restaurants_->galleryImage(imageIds[size_t(page - 1)]));
  // A decode that yields no image falls back to the same empty picture.
  return image ? image : emptyPicture();
}

std::string RestaurantPicturesProvider::captionAt(int page) {
  if (!hasPage(page)) return "";
  return restaurants_->galleryImageDescription(imageIds[size_t(page - 1)]);
}
