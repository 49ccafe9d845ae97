/*
 * Models Core Image as lazy recipes: a CIImage holds a source (a CGImage bitmap or float pixels)
 * with an origin, plus an ordered list of clamp and blur steps. The Gaussian blur filter only
 * appends a step. The Lanczos scale filter instead evaluates the recipe at once and starts a new
 * image from the resampled pixels. evaluate() turns a recipe into float pixels and a rectangle.
 * CIContext::createCGImage crops that result to a pixel-aligned rectangle, with shortcuts for an
 * untouched bitmap and for one clamp followed by one blur.
 */
#include "platform/uikit/CoreImage.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/UIKitErrors.h"

namespace platform {
namespace {

constexpr const char* kGaussianBlur = "CIGaussianBlur";
constexpr const char* kLanczosScale = "CILanczosScaleTransform";
// A rendered bitmap larger than this many pixels is refused (nothing), as a failed render.
constexpr double kMaxRenderPixels = 1 << 26;

}  // namespace

// A null bitmap gives no image; otherwise the origin is (0, 0) and there are no steps.
std::optional<CIImage> CIImage::imageWithCGImage(std::shared_ptr<const CGImage> bitmap) {
  if (!bitmap) return std::nullopt;
  return CIImage(std::move(bitmap), nullptr, {0, 0}, {});
}

std::optional<CIImage> CIImage::imageWithData(const std::vector<uint8_t>& data) {
  return imageWithImage(UIImage::imageWithData(data));
}

std::optional<CIImage> CIImage::imageWithImage(const std::shared_ptr<const UIImage>& image) {
  if (!image) return std::nullopt;
  return imageWithCGImage(image->CGImage());
}

bool CIImage::isClamped() const {
  return std::any_of(steps_.begin(), steps_.end(),
                     [](const Step& s) { return s.kind == Step::Kind::clamp; });
}

CGRect CIImage::sourceRect() const {
  return bitmap_ ? CGRect::make(origin_.x, origin_.y, bitmap_->width(), bitmap_->height())
                 : CGRect::make(origin_.x, origin_.y, pixels_->width, pixels_->height);
}

// A blur before any clamp grows the rectangle by half the kernel size on every side. Once a clamp
// appears, the extent is infinite whatever follows.
CGRect CIImage::extent() const {
  CGRect rect = sourceRect();
  bool clamped = false;
  for (const Step& step : steps_) {
    if (step.kind == Step::Kind::clamp) clamped = true;
    if (step.kind == Step::Kind::blur && !clamped) {
      const double grow = double(gaussianKernel(step.sigma).size() / 2);
      rect = rect.insetBy(-grow, -grow);
    }
  }
  return clamped ? CGRectInfinite : rect;
}

CIImage::Evaluated CIImage::evaluate() const {
  Evaluated e{bitmap_ ? FloatPixels::fromRGBA(bitmap_->width(), bitmap_->height(), bitmap_->rgba())
                      : *pixels_,
              sourceRect(), false};
  for (const Step& step : steps_) {
    // A clamp changes no pixels here; every later blur is run with clamped set.
    if (step.kind == Step::Kind::clamp) {
      e.clamped = true;
      continue;
    }
    const int before = e.pixels.width;
    e.pixels = gaussianBlur(e.pixels, step.sigma, e.clamped);
    // The rectangle grows on each side by half the width the blur added, which keeps it centred on
    // the same content.
    const double grow = (e.pixels.width - before) / 2.0;
    e.rect = e.rect.insetBy(-grow, -grow);
  }
  return e;
}

CIImage CIImage::imageByClampingToExtent() const {
  std::vector<Step> steps = steps_;
  steps.push_back({Step::Kind::clamp, 0});
  return withSteps(std::move(steps));
}

CIImage CIImage::imageByApplyingFilter(const std::string& name,
                                       const std::map<std::string, double>& parameters) const {
  auto filter = CIFilter::filterWithName(name);
  filter->setInputImage(*this);
  for (const auto& [key, value] : parameters) filter->setValue(value, key);
  return *filter->outputImage();
}

std::shared_ptr<CIFilter> CIFilter::filterWithName(const std::string& name) {
  if (name == kGaussianBlur) {
    // Each filter's map of defaults also fixes the keys that setValue will accept.
    return std::make_shared<CIFilter>(name, std::map<std::string, double>{{"inputRadius", 10}});
  }
  if (name == kLanczosScale) {
    return std::make_shared<CIFilter>(
        name, std::map<std::string, double>{{"inputScale", 1}, {"inputAspectRatio", 1}});
  }
  raiseException(kNSInvalidArgumentException, "CIFilter " + name + " is not modelled");
}

void CIFilter::setValue(double value, const std::string& key) {
  auto it = parameters_.find(key);
  if (it == parameters_.end()) {
    raiseException(kNSInvalidArgumentException, name_ + " has no numeric key " + key);
  }
  it->second = value;
}

std::optional<CIImage> CIFilter::outputImage() const {
  if (!input_) return std::nullopt;
  const CIImage& in = *input_;
  if (name_ == kGaussianBlur) {
    std::vector<CIImage::Step> steps = in.steps();
    steps.push_back({CIImage::Step::Kind::blur, parameters_.at("inputRadius")});
    return in.withSteps(std::move(steps));
  }
  const double scale = parameters_.at("inputScale");
  const double aspect = parameters_.at("inputAspectRatio");
  // A scale and aspect of 1 return the input with its steps still pending.
  if (scale == 1 && aspect == 1) return in;
  // Worked out now: the recipe so far, resampled.
  const CIImage::Evaluated e = in.evaluate();
  // A 100 × 50 rectangle at scale 0.5 and aspect 2 gives 100 × 25 pixels; negative products become
  // 0.
  const int width = int(std::lround(std::max(0.0, e.rect.size.width * scale * aspect)));
  const int height = int(std::lround(std::max(0.0, e.rect.size.height * scale)));
  std::vector<CIImage::Step> steps;
  // Earlier blurs are baked into the resampled pixels. Only the clamp is carried over, so reads
  // outside the new pixels keep repeating the edge.
  if (e.clamped) steps.push_back({CIImage::Step::Kind::clamp, 0});
  return CIImage(nullptr,
                 std::make_shared<const FloatPixels>(lanczosResample(e.pixels, width, height)),
                 {e.rect.origin.x * scale * aspect, e.rect.origin.y * scale}, std::move(steps));
}

std::shared_ptr<CIContext> CIContext::contextWithOptions() {
  return std::make_shared<CIContext>();
}

std::shared_ptr<const CGImage> CIContext::createCGImage(const CIImage& image,
                                                        CGRect fromRect) const {
  // A rectangle that is empty, not finite, or at least 1e300 wide or high renders nothing
  // (nullptr).
  if (fromRect.isEmpty() || !std::isfinite(fromRect.size.width) ||
      !std::isfinite(fromRect.size.height) || fromRect.width() >= 1e300 ||
      fromRect.height() >= 1e300) {
    return nullptr;
  }
  // Edges round outwards to whole pixels: (0.5, 0, 10, 10) spans x 0 to 11, which is 11 pixels
  // wide.
  const double x0 = std::floor(fromRect.minX()), y0 = std::floor(fromRect.minY());
  const double x1 = std::ceil(fromRect.maxX()), y1 = std::ceil(fromRect.maxY());
  if ((x1 - x0) * (y1 - y0) > kMaxRenderPixels) return nullptr;
  const int width = int(x1 - x0), height = int(y1 - y0);
  using Kind = CIImage::Step::Kind;
  const auto& steps = image.steps();
  const CGImage* bitmap = image.bitmap().get();
  // The shortcuts below apply only to a bitmap-backed image rendered over exactly its own pixel
  // rectangle.
  const bool ownExtent = bitmap && CGRect::make(x0, y0, width, height) == image.sourceRect();
  // A bitmap as it is, through premultiplied components.
  if (ownExtent && steps.empty())
    return CGImage::make(width, height, roundTripRGBA(bitmap->rgba()));
  // The header blur: the bitmap clamped, blurred once, over its own extent.
  if (ownExtent && steps.size() == 2 && steps[0].kind == Kind::clamp &&
      steps[1].kind == Kind::blur) {
    return CGImage::make(width, height,
                         gaussianBlurClampedRGBA(width, height, bitmap->rgba(), steps[1].sigma));
  }
  const CIImage::Evaluated e = image.evaluate();
  const FloatPixels& pixels = e.pixels;
  FloatPixels out;
  out.width = width;
  out.height = height;
  out.rgba.assign(size_t(width) * size_t(height) * 4, 0.0f);
  // Offset from the requested rectangle's corner into the evaluated pixels.
  const int dx = int(x0 - e.rect.origin.x), dy = int(y0 - e.rect.origin.y);
  // An empty evaluation leaves every output pixel zero, and this check keeps std::clamp from
  // getting an upper bound below its lower one.
  for (int y = 0; y < height && pixels.width > 0 && pixels.height > 0; ++y) {
    int sy = y + dy;
    if (sy < 0 || sy >= pixels.height) {
      // Outside the evaluated pixels, an unclamped image leaves the output pixel at transparent
      // zero, while a clamped one copies the nearest edge row.
      if (!e.clamped) continue;
      sy = std::clamp(sy, 0, pixels.height - 1);
    }
    for (int x = 0; x < width; ++x) {
      int sx = x + dx;
      if (sx < 0 || sx >= pixels.width) {
        if (!e.clamped) continue;
        sx = std::clamp(sx, 0, pixels.width - 1);
      }
      std::copy_n(pixels.rgba.data() + (size_t(sy) * size_t(pixels.width) + size_t(sx)) * 4, 4,
                  out.rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4);
    }
  }
  return CGImage::make(width, height, out.toRGBA());
}

}  // namespace platform
