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

std::optional<CIImage> CIImage::imageWithCGImage(std::shared_ptr<const CGImage> bitmap) {
  if (!bitmap) return std::nullopt;
  return CIImage(std::make_shared<const FloatPixels>(
                     FloatPixels::fromRGBA(bitmap->width(), bitmap->height(), bitmap->rgba())),
                 CGRect::make(0, 0, bitmap->width(), bitmap->height()), false);
}

std::optional<CIImage> CIImage::imageWithData(const std::vector<uint8_t>& data) {
  return imageWithImage(UIImage::imageWithData(data));
}

std::optional<CIImage> CIImage::imageWithImage(const std::shared_ptr<const UIImage>& image) {
  if (!image) return std::nullopt;
  return imageWithCGImage(image->CGImage());
}

CIImage CIImage::imageByClampingToExtent() const {
  return CIImage(pixels_, rect_, true);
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
    const double sigma = parameters_.at("inputRadius");
    auto blurred =
        std::make_shared<const FloatPixels>(gaussianBlur(in.pixels(), sigma, in.isClamped()));
    const double grow = (blurred->width - in.pixels().width) / 2.0;
    return CIImage(blurred, in.pixelRect().insetBy(-grow, -grow), in.isClamped());
  }
  const double scale = parameters_.at("inputScale");
  const double aspect = parameters_.at("inputAspectRatio");
  if (scale == 1 && aspect == 1) return in;
  const CGRect r = in.pixelRect();
  const int width = int(std::lround(std::max(0.0, r.size.width * scale * aspect)));
  const int height = int(std::lround(std::max(0.0, r.size.height * scale)));
  return CIImage(std::make_shared<const FloatPixels>(lanczosResample(in.pixels(), width, height)),
                 CGRect::make(r.origin.x * scale * aspect, r.origin.y * scale, width, height),
                 in.isClamped());
}

std::shared_ptr<CIContext> CIContext::contextWithOptions() {
  return std::make_shared<CIContext>();
}

std::shared_ptr<const CGImage> CIContext::createCGImage(const CIImage& image,
                                                        CGRect fromRect) const {
  if (fromRect.isEmpty() || !std::isfinite(fromRect.size.width) ||
      !std::isfinite(fromRect.size.height) || fromRect.width() >= 1e300 ||
      fromRect.height() >= 1e300) {
    return nullptr;
  }
  const double x0 = std::floor(fromRect.minX()), y0 = std::floor(fromRect.minY());
  const double x1 = std::ceil(fromRect.maxX()), y1 = std::ceil(fromRect.maxY());
  if ((x1 - x0) * (y1 - y0) > kMaxRenderPixels) return nullptr;
  const int width = int(x1 - x0), height = int(y1 - y0);
  const FloatPixels& source = image.pixels();
  const CGRect at = image.pixelRect();
  // The common case: exactly the computed pixels.
  if (at == CGRect::make(x0, y0, width, height)) {
    return CGImage::make(width, height, source.toRGBA());
  }
  FloatPixels out;
  out.width = width;
  out.height = height;
  out.rgba.assign(size_t(width) * size_t(height) * 4, 0.0f);
  const int dx = int(x0 - at.origin.x), dy = int(y0 - at.origin.y);
  for (int y = 0; y < height && source.width > 0 && source.height > 0; ++y) {
    int sy = y + dy;
    if (sy < 0 || sy >= source.height) {
      if (!image.isClamped()) continue;
      sy = std::clamp(sy, 0, source.height - 1);
    }
    for (int x = 0; x < width; ++x) {
      int sx = x + dx;
      if (sx < 0 || sx >= source.width) {
        if (!image.isClamped()) continue;
        sx = std::clamp(sx, 0, source.width - 1);
      }
      std::copy_n(source.rgba.data() + (size_t(sy) * size_t(source.width) + size_t(sx)) * 4, 4,
                  out.rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4);
    }
  }
  return CGImage::make(width, height, out.toRGBA());
}

}  // namespace platform
