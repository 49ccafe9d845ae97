/*
 * Builds bitmaps after checking that the byte count is exactly width × height × 4, raising
 * otherwise. The vector form first moves its bytes into shared storage.
 */
#include "platform/uikit/CGImage.h"

#include "platform/uikit/UIKitErrors.h"

namespace platform {

std::shared_ptr<const CGImage> CGImage::make(int width, int height, std::vector<uint8_t> rgba) {
  return make(width, height, std::make_shared<const std::vector<uint8_t>>(std::move(rgba)));
}

std::shared_ptr<const CGImage> CGImage::make(int width, int height, Pixels rgba) {
  if (width < 0 || height < 0 || !rgba || rgba->size() != size_t(width) * size_t(height) * 4) {
    raiseException(kNSInvalidArgumentException, "bitmap pixels do not match the bitmap size");
  }
  // The constructor is private, so make_shared cannot reach it.
  return std::shared_ptr<const CGImage>(new CGImage(width, height, std::move(rgba)));
}

}  // namespace platform
