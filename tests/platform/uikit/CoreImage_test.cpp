/*
 * Tests for the CoreImage model. Each test builds RGBA bitmaps from a per-pixel function, wraps
 * them in CIImage, applies clamping, Gaussian blur or Lanczos scaling, and renders the result
 * through a CIContext into a CGImage whose bytes are checked. Some tests compare against the free
 * functions gaussianKernel, gaussianBlur and lanczosResample, so the filter chain and those
 * functions must agree byte for byte. The helpers bitmap and at share one layout: rows top to
 * bottom, four bytes a pixel.
 */
#include "platform/uikit/CoreImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "platform/foundation/Log.h"
#include "platform/uikit/UIKitErrors.h"

namespace platform {
namespace {

// A bitmap of w x h pixels, each made by `pixel(x, y)` as {r, g, b, a}.
template <typename F>
std::shared_ptr<const CGImage> bitmap(int w, int h, F pixel) {
  // Rows are outer and columns inner, so pixel (x, y) starts at byte (y * w + x) * 4, which is the
  // layout `at` reads back.
  std::vector<uint8_t> rgba;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::array<uint8_t, 4> p = pixel(x, y);
      rgba.insert(rgba.end(), p.begin(), p.end());
    }
  }
  return CGImage::make(w, h, std::move(rgba));
}

std::shared_ptr<const CGImage> solid(int w, int h, std::array<uint8_t, 4> colour) {
  // The lambda captures colour by reference; that is fine because bitmap calls it only before
  // returning.
  return bitmap(w, h, [&](int, int) { return colour; });
}

// The pixel at (x, y) as "r g b a".
std::string at(const CGImage& image, int x, int y) {
  // For example, in a 20-wide image pixel (19, 9) starts at byte (9 * 20 + 19) * 4 = 796.
  const auto* p = image.rgba().data() + (size_t(y) * size_t(image.width()) + size_t(x)) * 4;
  return std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + " " +
         std::to_string(p[3]);
}

TEST(CoreImageTest, GaussianKernelIsNormalisedAndCutOffAtThreeDeviations) {
  // Radius 3 cut off at three deviations reaches 9 taps on each side of the centre, so the kernel
  // has 2 * 9 + 1 = 19 taps.
  const auto kernel = gaussianKernel(3);
  EXPECT_EQ(kernel.size(), 19u);
  EXPECT_NEAR(std::accumulate(kernel.begin(), kernel.end(), 0.0), 1.0, 1e-6);
  EXPECT_FLOAT_EQ(kernel.front(), kernel.back());
  // Index 9 is the centre tap, so the peak must exceed its neighbour.
  EXPECT_GT(kernel[9], kernel[8]);
  // Radius 0 reduces to a single tap of weight 1, the identity.
  EXPECT_EQ(gaussianKernel(0), std::vector<float>{1.0f});
}

TEST(CoreImageTest, AClampedBlurKeepsTheExtentAndDoesNotFadeAtTheEdges) {
  auto context = CIContext::contextWithOptions();
  auto source = *CIImage::imageWithCGImage(solid(20, 10, {200, 100, 50, 255}));
  const CGRect extent = source.extent();
  // Clamping repeats the edge pixels outward without end, so the extent becomes infinite and the
  // blur samples the edge colour beyond the border.
  auto clamped = source.imageByClampingToExtent();
  EXPECT_EQ(clamped.extent(), CGRectInfinite);
  auto blurred = clamped.imageByApplyingFilter("CIGaussianBlur", {{"inputRadius", 3}});
  // Rendering over the source's finite extent crops the infinite blurred image back to 20x10.
  auto out = context->createCGImage(blurred, extent);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->width(), 20);
  EXPECT_EQ(out->height(), 10);
  // A uniform picture stays uniform, corners included.
  for (auto [x, y] : {std::pair{0, 0}, {19, 9}, {10, 5}, {0, 9}}) {
    EXPECT_EQ(at(*out, x, y), "200 100 50 255");
  }
}

TEST(CoreImageTest, AnUnclampedBlurGrowsAndFadesIntoTransparency) {
  auto context = CIContext::contextWithOptions();
  auto source = *CIImage::imageWithCGImage(solid(20, 20, {0, 0, 255, 255}));
  auto blurred = source.imageByApplyingFilter("CIGaussianBlur", {{"inputRadius", 3}});
  // Unclamped, the blur grows by the kernel's 9-pixel reach on every side: the origin moves to -9
  // and the size becomes 20 + 2 * 9 = 38.
  EXPECT_EQ(blurred.extent(), CGRect::make(-9, -9, 38, 38));
  auto out = context->createCGImage(blurred, source.extent());
  // Premultiplied blurring: the colour stays pure blue while the alpha fades at the edge.
  EXPECT_EQ(at(*out, 10, 10), "0 0 255 255");
  // Only the colour channels are compared here; the alpha is checked on the next line.
  EXPECT_EQ(at(*out, 0, 10).substr(0, 8), "0 0 255 ");
  // Byte (10 * 20 + 0) * 4 + 3 is the alpha of pixel (0, 10). Half the kernel there falls on
  // transparent outside pixels, so the alpha drops.
  EXPECT_LT(out->rgba()[(10 * 20 + 0) * 4 + 3], 200);
}

TEST(CoreImageTest, BlurSpreadsAnEdgeSymmetricallyAlongBothAxes) {
  // Left half black, right half white: the blurred step is symmetric around the middle, and a
  // blur of the transposed picture is the transposed blur (the two passes agree).
  auto context = CIContext::contextWithOptions();
  // Columns or rows 0 to 15 are black and 16 to 31 are white.
  auto step = [](int x) -> std::array<uint8_t, 4> {
    const uint8_t v = x < 16 ? 0 : 255;
    return {v, v, v, 255};
  };
  auto across = *CIImage::imageWithCGImage(bitmap(32, 8, [&](int x, int) { return step(x); }));
  auto down = *CIImage::imageWithCGImage(bitmap(8, 32, [&](int, int y) { return step(y); }));
  auto blur = [&](const CIImage& i) {
    return context->createCGImage(
        i.imageByClampingToExtent().imageByApplyingFilter("CIGaussianBlur", {{"inputRadius", 3}}),
        i.extent());
  };
  auto a = blur(across), d = blur(down);
  for (int k = 0; k < 16; ++k) {
    // This reads the red byte of row 4 at column k and at its mirror 31 - k. A symmetric blur of a
    // symmetric step gives complementary values, so they sum to 255, allowing 1 for rounding.
    const int left = a->rgba()[(4 * 32 + k) * 4], right = a->rgba()[(4 * 32 + 31 - k) * 4];
    EXPECT_NEAR(left + right, 255, 1) << k;
    // Pixel (k, 4) of the wide picture must equal pixel (4, k) of the tall one, whose 8-pixel rows
    // put it at byte (k * 8 + 4) * 4.
    EXPECT_EQ(a->rgba()[(4 * 32 + k) * 4], d->rgba()[(k * 8 + 4) * 4]) << k;
  }
  EXPECT_GT(a->rgba()[(4 * 32 + 15) * 4], 0);  // darkness and light mix at the step
  EXPECT_LT(a->rgba()[(4 * 32 + 16) * 4], 255);
  // Column 0 is 16 columns from the first white column, beyond the kernel's 9-pixel reach.
  EXPECT_EQ(a->rgba()[(4 * 32 + 0) * 4], 0);  // but not ten pixels away
}

TEST(CoreImageTest, TheRowByRowBlurGivesWhatTheWholePictureBlurGives) {
  // A picture with translucent and varied pixels, rendered over its own extent (the kernel that
  // works down the picture) and over one column more (the whole-picture evaluation): the same
  // bytes.
  auto picture = bitmap(23, 17, [](int x, int y) -> std::array<uint8_t, 4> {
    // The alpha runs from 128 to 128 + (22 + 16) * 3 = 242, so every pixel is translucent and none
    // is fully transparent.
    return {uint8_t(x * 11), uint8_t(y * 15), uint8_t((x * y) % 256), uint8_t(128 + (x + y) * 3)};
  });
  auto context = CIContext::contextWithOptions();
  auto image = *CIImage::imageWithCGImage(picture);
  auto blurred =
      image.imageByClampingToExtent().imageByApplyingFilter("CIGaussianBlur", {{"inputRadius", 3}});
  auto rowByRow = context->createCGImage(blurred, image.extent());
  auto whole = context->createCGImage(blurred, CGRect::make(0, 0, 24, 17));
  ASSERT_EQ(rowByRow->width(), 23);
  for (int y = 0; y < 17; ++y) {
    for (int x = 0; x < 23; ++x) {
      for (int c = 0; c < 4; ++c) {
        const int a = rowByRow->rgba()[(size_t(y) * 23 + size_t(x)) * 4 + size_t(c)];
        // The wider render has a row stride of 24, so only its first 23 columns are compared.
        const int b = whole->rgba()[(size_t(y) * 24 + size_t(x)) * 4 + size_t(c)];
        ASSERT_EQ(a, b) << x << "," << y << " component " << c;
      }
    }
  }
}

TEST(CoreImageTest, LanczosScaleWithItsDefaultsKeepsThePixelsAndScalesOtherwise) {
  auto context = CIContext::contextWithOptions();
  auto picture = bitmap(6, 4, [](int x, int y) -> std::array<uint8_t, 4> {
    return {uint8_t(x * 40), uint8_t(y * 60), 7, 255};
  });
  auto source = *CIImage::imageWithCGImage(picture);
  // With no parameters, the filter's defaults must leave every source byte unchanged.
  auto same = source.imageByApplyingFilter("CILanczosScaleTransform", {});
  auto out = context->createCGImage(same, source.extent());
  EXPECT_EQ(out->rgba(), picture->rgba());

  auto filter = CIFilter::filterWithName("CILanczosScaleTransform");
  filter->setInputImage(*CIImage::imageWithCGImage(solid(40, 20, {10, 20, 30, 255})));
  filter->setValue(0.5, "inputScale");
  filter->setValue(2, "inputAspectRatio");
  auto scaled = *filter->outputImage();
  // Scale 0.5 halves the height from 20 to 10. Aspect ratio 2 doubles the horizontal factor, so
  // the width is 40 * 0.5 * 2 = 40.
  EXPECT_EQ(scaled.extent(), CGRect::make(0, 0, 40, 10));
  auto small = context->createCGImage(scaled, scaled.extent());
  EXPECT_EQ(at(*small, 0, 0), "10 20 30 255");
  EXPECT_EQ(at(*small, 39, 9), "10 20 30 255");

  // A scale's pixels stay in floating point for the filters after it.
  auto varied = bitmap(9, 7, [](int x, int y) -> std::array<uint8_t, 4> {
    return {uint8_t(x * 29), uint8_t(y * 37), uint8_t(x * y * 5), uint8_t(9 + x * 3 + y)};
  });
  filter->setInputImage(*CIImage::imageWithCGImage(varied));
  filter->setValue(1.5, "inputScale");
  filter->setValue(1, "inputAspectRatio");
  auto blurred = filter->outputImage()->imageByClampingToExtent().imageByApplyingFilter(
      "CIGaussianBlur", {{"inputRadius", 1.5}});
  // Scale 1.5 gives 13.5 by 10.5 pixels, which is rendered as the whole-pixel 14x11 that
  // lanczosResample is also given below.
  auto rendered = context->createCGImage(blurred, CGRect::make(0, 0, 14, 11));
  const FloatPixels expected =
      gaussianBlur(lanczosResample(FloatPixels::fromRGBA(9, 7, varied->rgba()), 14, 11), 1.5, true);
  EXPECT_EQ(rendered->rgba(), expected.toRGBA());
}

TEST(CoreImageTest, ContextRendersWholePixelsAroundTheExtentAsTheImageSays) {
  auto context = CIContext::contextWithOptions();
  auto source = *CIImage::imageWithCGImage(bitmap(2, 1, [](int x, int) -> std::array<uint8_t, 4> {
    return {uint8_t(x ? 255 : 0), 0, 0, 255};
  }));
  // The rectangle spans x from -1 to 2.5, so pixels -1, 0, 1 and 2 are rendered.
  auto wide = CGRect::make(-1, 0, 3.5, 1);  // widened to 4 whole pixels
  auto clamped = context->createCGImage(source.imageByClampingToExtent(), wide);
  ASSERT_EQ(clamped->width(), 4);
  // Output column 0 is x = -1, which clamping fills from pixel 0 (black). Column 3 is x = 2, which
  // takes pixel 1 (red).
  EXPECT_EQ(at(*clamped, 0, 0), "0 0 0 255");
  EXPECT_EQ(at(*clamped, 3, 0), "255 0 0 255");
  auto plain = context->createCGImage(source, wide);
  // Without clamping, the image is transparent outside its extent.
  EXPECT_EQ(at(*plain, 0, 0), "0 0 0 0");
  EXPECT_EQ(at(*plain, 3, 0), "0 0 0 0");
  // Over its own extent, through premultiplied components: a transparent pixel comes out
  // transparent black.
  auto translucent = *CIImage::imageWithCGImage(bitmap(2, 1, [](int x, int) {
    return x ? std::array<uint8_t, 4>{40, 50, 60, 0} : std::array<uint8_t, 4>{200, 100, 7, 3};
  }));
  auto own = context->createCGImage(translucent, translucent.extent());
  // Even with an alpha of 3, the colour survives the premultiplied round trip exactly.
  EXPECT_EQ(at(*own, 0, 0), "200 100 7 3");
  EXPECT_EQ(at(*own, 1, 0), "0 0 0 0");
  // An infinite or empty rectangle yields no image at all rather than a bitmap.
  EXPECT_EQ(context->createCGImage(source, CGRectInfinite), nullptr);
  EXPECT_EQ(context->createCGImage(source, CGRect::zero()), nullptr);
}

TEST(CoreImageTest, ImagesComeFromPicturesAndDataOrNotAtAll) {
  // Two bytes of text decode to no image.
  EXPECT_EQ(CIImage::imageWithData({'n', 'o'}), std::nullopt);
  EXPECT_EQ(CIImage::imageWithImage(nullptr), std::nullopt);
  EXPECT_EQ(CIImage::imageWithCGImage(nullptr), std::nullopt);
  // The UIImage scale of 2 does not show in the CIImage extent, which stays at 3x3 pixels.
  auto image = UIImage::imageWithCGImage(solid(3, 3, {1, 2, 3, 255}), 2);
  EXPECT_EQ(CIImage::imageWithImage(image)->extent(), CGRect::make(0, 0, 3, 3));
}

TEST(CoreImageTest, WhatIsNotModelledFailsLoudly) {
  // The capture also keeps that line out of the test output.
  LogCapture console;  // the exception's console line
  EXPECT_THROW(CIFilter::filterWithName("CISepiaTone"), NSException);
  // inputAngle is not a key of the blur, so setting it throws.
  EXPECT_THROW(CIFilter::filterWithName("CIGaussianBlur")->setValue(1, "inputAngle"), NSException);
  // With no input image set, outputImage yields nothing rather than throwing.
  EXPECT_EQ(CIFilter::filterWithName("CIGaussianBlur")->outputImage(), std::nullopt);
}

}  // namespace
}  // namespace platform
