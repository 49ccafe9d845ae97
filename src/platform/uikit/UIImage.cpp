/*
 * Builds immutable UIImage values from encoded bytes, raw RGBA pixels, bitmaps and bundle files,
 * and caches images looked up by name. Byte input goes through imageDecodedFrom, which checks the
 * scale, decodes with the given ImageSource and hands the RGBA to imageWithPixels, where the pixel
 * count is checked. imageWithContentsOfFile reads a file, takes the scale from its name and
 * records the path as the name. imageNamed tries candidate file names in order and keeps the first
 * hit in a process-wide map that a mutex guards and a reset hook clears. Modifier methods copy the
 * image and change one field, and the copies share the pixel buffer.
 */
#include "platform/uikit/UIImage.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/TestHooks.h"
#include "platform/uikit/ImageDecoding.h"
#include "platform/uikit/UIKitErrors.h"
#include "platform/uikit/UIScreen.h"

namespace platform {

namespace {

// The key is the images folder plus the name as the caller passed it, not the file that was found.
struct NamedCache {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<const UIImage>> images;  // by bundle path + "/" + name
};

NamedCache& namedCache() {
  static NamedCache cache;
  static std::once_flag once;
  // call_once registers the clearing hook a single time, so reset hooks empty the cache without
  // stacking duplicate hooks.
  std::call_once(once, [] {
    addResetHook([] {
      std::lock_guard lock(cache.mutex);
      cache.images.clear();
    });
  });
  return cache;
}

std::optional<std::vector<uint8_t>> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Only a file that cannot be opened gives nullopt; an empty file gives an empty vector, and the
  // decoder decides what that yields.
  if (!in) return std::nullopt;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

namespace {

void requireUsableScale(double scale) {
  // Written as !(scale > 0) so that NaN, for which every comparison is false, is refused too; 0,
  // -1, NaN and infinity all raise.
  if (!(scale > 0) || !std::isfinite(scale)) {
    raiseException(kNSInvalidArgumentException,
                   "image scale must be a positive number, not " + std::to_string(scale));
  }
}

std::shared_ptr<const UIImage> imageDecodedFrom(const std::vector<uint8_t>& data, double scale,
                                                ImageSource source) {
  requireUsableScale(scale);
  std::optional<DecodedImage> decoded = decodeImage(data, source);
  if (!decoded) return nullptr;
  return UIImage::imageWithPixels(decoded->width, decoded->height, scale, std::move(decoded->rgba));
}

}  // namespace

std::shared_ptr<const UIImage> UIImage::imageWithData(const std::vector<uint8_t>& data,
                                                      double scale) {
  return imageDecodedFrom(data, scale, ImageSource::guide);
}

std::shared_ptr<const UIImage> UIImage::imageWithAppData(const std::vector<uint8_t>& data,
                                                         double scale) {
  return imageDecodedFrom(data, scale, ImageSource::app);
}

std::shared_ptr<const UIImage> UIImage::imageWithPixels(int pixelWidth, int pixelHeight,
                                                        double scale, std::vector<uint8_t> rgba) {
  requireUsableScale(scale);
  // Negative sizes are checked first because size_t(-1) would wrap; the sizes are cast before
  // multiplying so large ints do not overflow, e.g. 3x2 pixels need exactly 24 bytes.
  if (pixelWidth < 0 || pixelHeight < 0 ||
      rgba.size() != size_t(pixelWidth) * size_t(pixelHeight) * 4) {
    raiseException(kNSInvalidArgumentException, "image pixels do not match the image size");
  }
  // The constructor is private, so make_shared cannot be used here.
  auto image = std::shared_ptr<UIImage>(new UIImage());
  image->pixelWidth_ = pixelWidth;
  image->pixelHeight_ = pixelHeight;
  image->scale_ = scale;
  // The pixels sit behind a shared const vector so that copies made by the modifier methods share
  // them.
  image->pixels_ = std::make_shared<const std::vector<uint8_t>>(std::move(rgba));
  return image;
}

std::shared_ptr<const UIImage> UIImage::imageWithCGImage(
    std::shared_ptr<const platform::CGImage> bitmap, double scale, UIImageOrientation orientation) {
  if (!bitmap) return nullptr;
  auto image = std::shared_ptr<UIImage>(new UIImage());
  image->pixelWidth_ = bitmap->width();
  image->pixelHeight_ = bitmap->height();
  // Unlike imageWithPixels, a zero, negative or NaN scale falls back to 1 instead of raising.
  image->scale_ = scale > 0 ? scale : 1;
  image->pixels_ = bitmap->pixelStorage();
  image->orientation_ = orientation;
  return image;
}

std::shared_ptr<const CGImage> UIImage::CGImage() const {
  return platform::CGImage::make(pixelWidth_, pixelHeight_, pixels_);
}

std::shared_ptr<const UIImage> UIImage::imageWithContentsOfFile(const std::string& path) {
  auto data = readFile(path);
  if (!data) return nullptr;
  // The scale follows the file name's "@2x"/"@3x" suffix.
  double scale = 1;
  const std::string stem = std::filesystem::path(path).stem().string();
  if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@2x") == 0) scale = 2;
  if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, "@3x") == 0) scale = 3;
  auto decoded = imageWithAppData(*data, scale);
  if (!decoded) return nullptr;
  // The decoded image is const, so a copy, which shares the pixels, carries the path as its name.
  auto image = std::shared_ptr<UIImage>(new UIImage(*decoded));
  image->name_ = path;
  return image;
}

std::shared_ptr<const UIImage> UIImage::imageNamed(const std::string& name) {
  if (name.empty()) return nullptr;
  const std::string folder = NSBundle::mainBundle().bundlePath() + "/images/";
  auto& cache = namedCache();
  {
    std::lock_guard lock(cache.mutex);
    // The lock is released before any file is read, so two threads that both miss may both load;
    // emplace below keeps the first entry stored.
    auto it = cache.images.find(folder + name);
    if (it != cache.images.end()) return it->second;
  }
  std::vector<std::string> candidates;
  // A name with an extension tries only that exact file.
  if (std::filesystem::path(name).has_extension()) {
    candidates.push_back(name);
  } else {
    const int screen = int(UIScreen::mainScreen().scale());
    std::vector<int> scales = {screen, 3, 2, 1};
    for (int s : scales) {
      for (const char* ext : {".png", ".jpg", ".jpeg"}) {
        candidates.push_back(s == 1 ? name + ext : name + "@" + std::to_string(s) + "x" + ext);
      }
    }
  }
  for (const std::string& candidate : candidates) {
    auto loaded = imageWithContentsOfFile(folder + candidate);
    if (!loaded) continue;
    auto image = std::shared_ptr<UIImage>(new UIImage(*loaded));
    // The cached image is named by the requested name rather than the file path.
    image->name_ = name;
    std::lock_guard lock(cache.mutex);
    // emplace leaves an existing entry in place, and every caller receives whichever image is
    // stored.
    return cache.images.emplace(folder + name, image).first->second;
  }
  // A miss is not cached, so later calls with the same name probe the files again.
  return nullptr;
}

std::shared_ptr<const UIImage> UIImage::imageWithRenderingMode(UIImageRenderingMode mode) const {
  auto copy = std::shared_ptr<UIImage>(new UIImage(*this));
  copy->renderingMode_ = mode;
  return copy;
}

std::shared_ptr<const UIImage> UIImage::resizableImageWithCapInsets(UIEdgeInsets insets) const {
  auto copy = std::shared_ptr<UIImage>(new UIImage(*this));
  copy->capInsets_ = insets;
  return copy;
}

std::string UIImage::toString() const {
  char buffer[64];
  // %g drops trailing zeros: 200x100 pixels at scale 2 print " 100x50@2".
  std::snprintf(buffer, sizeof buffer, " %gx%g@%g", size().width, size().height, scale_);
  return (name_.empty() ? std::string("image") : name_) + buffer;
}

}  // namespace platform
