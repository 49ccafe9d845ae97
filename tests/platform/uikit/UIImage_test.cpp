/*
 * Tests how UIImage decodes PNG bytes, looks up named images in the bundle and uses its scale,
 * where the size in points is pixels divided by scale. PNG data is produced in memory with
 * libpng's simplified write API. Files are written only where the bundle lookup needs them.
 */
#include "platform/uikit/UIImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"
#include "support/TempDir.h"

#include <png.h>

namespace platform {
namespace {

// A PNG of w x h pixels, each (r, g, b, 255).
std::vector<uint8_t> pngBytes(int w, int h, uint8_t r = 10, uint8_t g = 20, uint8_t b = 30) {
  // Each pixel appends four bytes in RGBA order, so the buffer holds w * h * 4 bytes.
  std::vector<uint8_t> pixels;
  for (int i = 0; i < w * h; ++i) pixels.insert(pixels.end(), {r, g, b, 255});
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(w);
  image.height = png_uint_32(h);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first call, with a null buffer, only reports the size needed. The second call writes into
  // a buffer of that size and sets size to the bytes it actually wrote.
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::vector<uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
  out.resize(size);
  return out;
}

void writePngFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

TEST(UIImageTest, DataDecodesToPixelsWithASizeInPoints) {
  // 40 x 20 pixels at scale 2 give 20 x 10 points. rgba keeps all 40 * 20 * 4 bytes, and the first
  // byte is the red value 10.
  auto image = UIImage::imageWithData(pngBytes(40, 20), 2);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->size(), (CGSize{20, 10}));
  EXPECT_EQ(image->pixelWidth(), 40);
  EXPECT_EQ(image->rgba().size(), 40u * 20u * 4u);
  EXPECT_EQ(image->rgba()[0], 10);
  EXPECT_EQ(image->toString(), "image 20x10@2");
}

TEST(UIImageTest, AScaleMustBeAPositiveNumber) {
  // A scale of zero, a negative number, NaN or infinity each throws. A fractional scale such as
  // 1.6 is accepted and gives 40 / 1.6 = 25 by 20 / 1.6 = 12.5 points.
  for (double scale : {0.0, -1.0, std::nan(""), double(INFINITY)})
    EXPECT_THROW(UIImage::imageWithData(pngBytes(4, 4), scale), std::exception) << scale;
  EXPECT_EQ(UIImage::imageWithData(pngBytes(40, 20), 1.6)->toString(), "image 25x12.5@1.6");
}

TEST(UIImageTest, DataThatIsNoImageGivesNothing) {
  EXPECT_EQ(UIImage::imageWithData({}), nullptr);
  EXPECT_EQ(UIImage::imageWithData({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}),
            nullptr);
  // Half of a valid PNG fails to decode and gives null rather than a partial image.
  auto truncated = pngBytes(8, 8);
  truncated.resize(truncated.size() / 2);
  EXPECT_EQ(UIImage::imageWithData(truncated), nullptr);
}

TEST(UIImageTest, NamedImagesComeFromTheBundlePreferringTheScreensScale) {
  test::TempDir bundle;
  std::filesystem::create_directories(bundle.file("images"));
  writePngFile(bundle.file("images/menu-bg.png"), pngBytes(10, 10));
  // The @2x file has twice the pixels, so when it is chosen at scale 2 it measures 10 x 10 points,
  // like the 1x file.
  writePngFile(bundle.file("images/menu-bg@2x.png"), pngBytes(20, 20));
  writePngFile(bundle.file("images/logo.jpg.png"), pngBytes(1, 1));
  NSBundle::setMainBundlePath(bundle.path());
  auto image = UIImage::imageNamed("menu-bg");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->scale(), 2);
  EXPECT_EQ(image->size(), (CGSize{10, 10}));
  EXPECT_EQ(image->name(), "menu-bg");
  // A second lookup by the same name returns the same pointer from the cache.
  EXPECT_EQ(UIImage::imageNamed("menu-bg"), image) << "named images are cached";
  EXPECT_EQ(UIImage::imageNamed("missing"), nullptr);
  UIImageView view(image);
  // An image view takes its frame size from the image's point size and ignores touches by default.
  EXPECT_EQ(view.frame(), CGRect::make(0, 0, 10, 10));
  EXPECT_FALSE(view.isUserInteractionEnabled());
}

TEST(UIImageTest, PixelsMustMatchTheSize) {
  LogCapture console;
  // 2 x 2 pixels at scale 1 need 16 bytes, so a 3-byte buffer is rejected with an exception.
  EXPECT_THROW(UIImage::imageWithPixels(2, 2, 1, std::vector<uint8_t>(3)), std::exception);
}

}  // namespace
}  // namespace platform
