// A bitmap: the pixels behind an image, without a scale or an orientation.
//
// Models the platform's CGImage as an immutable grid of 8-bit RGBA pixels (not premultiplied,
// rows from the top), the form UIImage keeps its pixels in; an image and its bitmap share the
// same storage (UIImage::CGImage, UIImage::imageWithCGImage).
// Not modelled: colour spaces, bit depths and byte orders other than 8-bit RGBA, masks,
// decoding on demand.
// Ownership: bitmaps are shared (std::shared_ptr<const CGImage>); the pixel storage is shared
// with the images made of it.
// Thread contract: immutable; any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class CGImage final {
 public:
  using Pixels = std::shared_ptr<const std::vector<uint8_t>>;

  // REQUIRES: rgba holds width * height * 4 bytes (NSInvalidArgumentException otherwise).
  static std::shared_ptr<const CGImage> make(int width, int height, std::vector<uint8_t> rgba);
  static std::shared_ptr<const CGImage> make(int width, int height, Pixels rgba);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<uint8_t>& rgba() const { return *pixels_; }
  const Pixels& pixelStorage() const { return pixels_; }

 private:
  CGImage(int width, int height, Pixels pixels)
      : width_(width), height_(height), pixels_(std::move(pixels)) {}

  const int width_;
  const int height_;
  const Pixels pixels_;
};

}  // namespace platform
