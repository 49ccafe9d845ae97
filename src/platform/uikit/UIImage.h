// An image: decoded pixels with a size in points and a scale.
//
// Models the platform's UIImage: images decoded from data through ImageDecoding.h (PNG and JPEG
// from outside data such as a guide's pictures; the app's own bytes may also be its uncompressed
// 32-bit BMPs) and named images of the bundle's resources/images/ folder ("name" finds
// "name@2x.png", "name.png", "name.jpg", … preferring the main screen's scale; the scale comes
// from the "@2x"/"@3x" suffix). Named images are cached for the process, as on the platform. The
// pixels are kept as 8-bit RGBA rows so that image processing (scaling, blurring) can work on
// them; they are shared with the bitmap (CGImage.h) an image is made of or hands out, and image
// processing works on bitmaps (CoreImage.h).
// Ownership: images are immutable and shared (std::shared_ptr<const UIImage>).
// Not modelled: animated images, resizable caps beyond recording them, image assets catalogues,
// drawing.
// Thread contract: decoding on any thread; the named-image cache is locked.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/CGImage.h"

namespace platform {

enum class UIImageRenderingMode : int { automatic = 0, alwaysOriginal = 1, alwaysTemplate = 2 };

// Only `up` is drawn as it is; the others are recorded.
enum class UIImageOrientation : int {
  up = 0,
  down = 1,
  left = 2,
  right = 3,
  upMirrored = 4,
  downMirrored = 5,
  leftMirrored = 6,
  rightMirrored = 7,
};

class UIImage final {
 public:
  // Outside data (a guide's picture): nullptr when it is not a PNG or JPEG that ImageDecoding.h
  // decodes within its bounds. The size in points is the pixels divided by `scale`. A scale that
  // is not a positive finite number would make an image of no or infinite size on the platform:
  // the stand-in refuses it (NSInvalidArgumentException).
  static std::shared_ptr<const UIImage> imageWithData(const std::vector<uint8_t>& data,
                                                      double scale = 1);
  // The same for bytes the app made itself (or carries in its bundle), which may also be the
  // strict BMP form (ImageSource::app). Never for a guide's bytes.
  static std::shared_ptr<const UIImage> imageWithAppData(const std::vector<uint8_t>& data,
                                                         double scale = 1);
  // A file of the app's own (its bundle): read as imageWithAppData.
  static std::shared_ptr<const UIImage> imageWithContentsOfFile(const std::string& path);
  // A bundle image by name; nullptr (no console line, as on the platform) when there is none.
  static std::shared_ptr<const UIImage> imageNamed(const std::string& name);
  // An image from RGBA pixels (width * height * 4 bytes). REQUIRES: sizes match; a positive
  // finite scale.
  static std::shared_ptr<const UIImage> imageWithPixels(int pixelWidth, int pixelHeight,
                                                        double scale, std::vector<uint8_t> rgba);
  // An image of the bitmap's pixels (shared, not copied); nullptr without a bitmap.
  static std::shared_ptr<const UIImage> imageWithCGImage(
      std::shared_ptr<const platform::CGImage> bitmap, double scale = 1,
      UIImageOrientation orientation = UIImageOrientation::up);

  // Size in points: pixels divided by the scale.
  CGSize size() const { return {pixelWidth_ / scale_, pixelHeight_ / scale_}; }
  double scale() const { return scale_; }
  int pixelWidth() const { return pixelWidth_; }
  int pixelHeight() const { return pixelHeight_; }
  const std::vector<uint8_t>& rgba() const { return *pixels_; }
  // The bitmap of the image's pixels (sharing them).
  std::shared_ptr<const platform::CGImage> CGImage() const;
  UIImageOrientation imageOrientation() const { return orientation_; }
  // The bundle name for named images, the file path for files, "" otherwise.
  const std::string& name() const { return name_; }
  UIImageRenderingMode renderingMode() const { return renderingMode_; }
  std::shared_ptr<const UIImage> imageWithRenderingMode(UIImageRenderingMode mode) const;
  const std::optional<UIEdgeInsets>& capInsets() const { return capInsets_; }
  std::shared_ptr<const UIImage> resizableImageWithCapInsets(UIEdgeInsets insets) const;

  // "name 100x50@2" (or "image 100x50@2" without a name), sizes in points.
  std::string toString() const;

 private:
  UIImage() = default;
  std::string name_;
  int pixelWidth_ = 0;
  int pixelHeight_ = 0;
  double scale_ = 1;
  std::shared_ptr<const std::vector<uint8_t>> pixels_;
  UIImageRenderingMode renderingMode_ = UIImageRenderingMode::automatic;
  UIImageOrientation orientation_ = UIImageOrientation::up;
  std::optional<UIEdgeInsets> capInsets_;
};

}  // namespace platform
