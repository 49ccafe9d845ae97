/*
 * Makes the 0 x 0 picture returned for pages without one.
 */
#include "card/PagedPicturesProvider.h"

std::shared_ptr<const platform::UIImage> emptyPicture() {
  return platform::UIImage::imageWithPixels(0, 0, 1, {});
}
