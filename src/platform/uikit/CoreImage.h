// Core Image as far as the app uses it: images made of bitmaps, pictures or data, clamped to
// their extent, filtered with a Gaussian blur or a Lanczos scale, and rendered into bitmaps by
// a context.
//
// Models the platform's CIImage, CIFilter and CIContext as recipes that a context renders:
// - CIImage: what it starts from (a bitmap, or the pixels a scale computed; rows from the top,
//   at an origin in pixels) and the steps applied to it: clamping to its extent (what lies
//   around it is then the nearest edge pixel without end, and the extent CGRectInfinite; else
//   transparent black) and blurs. Rendering works in premultiplied floating-point RGBA
//   (ImageKernels.h); a clamped bitmap blurred once and rendered over its own extent, the card's
//   header blur, goes through the kernel that works down the picture a row at a time, with the
//   same result.
// - Filters (by name, with numeric input parameters; others raise NSInvalidArgumentException):
//   "CIGaussianBlur" with "inputRadius" (default 10), taken as the Gaussian's standard deviation
//   and cut off at three of them: a clamped image keeps its pixels' extent, an unclamped one
//   grows by the kernel's radius and fades into its transparent surroundings;
//   "CILanczosScaleTransform" with "inputScale" (default 1) and "inputAspectRatio" (default 1):
//   the width scales by scale × aspect ratio and the height by scale (rounded to whole pixels);
//   the defaults give the same pixels.
// - CIContext: renders a rectangle of an image into a bitmap (createCGImage), whole pixels,
//   sampling around the extent as the image says; nothing for an empty or infinite rectangle,
//   or one of more than 2^26 pixels.
//   A Lanczos scale other than the identity is worked out when it is applied (its pixels stay in
//   floating point).
// Not modelled: colour management, the flipped coordinate system (rows count from the top
//   here), tiling, GPU contexts, context options, other filters, filter attributes and vector
//   or image parameters.
// Ownership: images are values sharing immutable bitmaps and pixels; filters and contexts are
//   shared.
// Thread contract: images and contexts on any thread (a context holds no state, so one context
//   serves several threads at once); a filter on one thread at a time.
#pragma once

#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/CGImage.h"
#include "platform/uikit/ImageKernels.h"
#include "platform/uikit/UIImage.h"

namespace platform {

// The extent of an image without bounds.
inline constexpr CGRect CGRectInfinite{
    {-std::numeric_limits<double>::max() / 2, -std::numeric_limits<double>::max() / 2},
    {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()}};

class CIImage final {
 public:
  // Nothing without a bitmap, or for data that is no picture.
  static std::optional<CIImage> imageWithCGImage(std::shared_ptr<const CGImage> bitmap);
  static std::optional<CIImage> imageWithData(const std::vector<uint8_t>& data);
  static std::optional<CIImage> imageWithImage(const std::shared_ptr<const UIImage>& image);

  // Pixels; CGRectInfinite once clamped.
  CGRect extent() const;
  CIImage imageByClampingToExtent() const;
  // The output of the named filter with this image as its input image and the parameters set.
  CIImage imageByApplyingFilter(const std::string& name,
                                const std::map<std::string, double>& parameters) const;

  // The recipe (for the context and tests).
  struct Step {
    enum class Kind { clamp, blur };
    Kind kind = Kind::clamp;
    double sigma = 0;  // blur
    bool operator==(const Step&) const = default;
  };
  // The bitmap the recipe starts from; nullptr when it starts from the pixels of a scale.
  const std::shared_ptr<const CGImage>& bitmap() const { return bitmap_; }
  // Where the bitmap or the pixels lie.
  CGRect sourceRect() const;
  const std::vector<Step>& steps() const { return steps_; }
  bool isClamped() const;
  // The recipe worked out: its pixels, where they lie, and whether they are clamped.
  struct Evaluated {
    FloatPixels pixels;
    CGRect rect;
    bool clamped = false;
  };
  Evaluated evaluate() const;

 private:
  friend class CIFilter;
  CIImage(std::shared_ptr<const CGImage> bitmap, std::shared_ptr<const FloatPixels> pixels,
          CGPoint origin, std::vector<Step> steps)
      : bitmap_(std::move(bitmap)),
        pixels_(std::move(pixels)),
        origin_(origin),
        steps_(std::move(steps)) {}
  CIImage withSteps(std::vector<Step> steps) const {
    return CIImage(bitmap_, pixels_, origin_, std::move(steps));
  }

  // Exactly one of the two.
  std::shared_ptr<const CGImage> bitmap_;
  std::shared_ptr<const FloatPixels> pixels_;
  CGPoint origin_;
  std::vector<Step> steps_;
};

class CIFilter final {
 public:
  // REQUIRES: a modelled filter name (NSInvalidArgumentException otherwise).
  static std::shared_ptr<CIFilter> filterWithName(const std::string& name);

  const std::string& name() const { return name_; }
  void setInputImage(std::optional<CIImage> image) { input_ = std::move(image); }
  // REQUIRES: one of the filter's numeric keys (NSInvalidArgumentException otherwise).
  void setValue(double value, const std::string& key);
  // The parameters with their defaults filled in.
  const std::map<std::string, double>& parameters() const { return parameters_; }
  // Nothing without an input image.
  std::optional<CIImage> outputImage() const;

  explicit CIFilter(std::string name, std::map<std::string, double> defaults)
      : name_(std::move(name)), parameters_(std::move(defaults)) {}

 private:
  std::string name_;
  std::map<std::string, double> parameters_;
  std::optional<CIImage> input_;
};

class CIContext final {
 public:
  static std::shared_ptr<CIContext> contextWithOptions();

  // The rectangle (widened to whole pixels) of the image as a bitmap; nullptr when the
  // rectangle is empty or infinite.
  std::shared_ptr<const CGImage> createCGImage(const CIImage& image, CGRect fromRect) const;
};

}  // namespace platform
