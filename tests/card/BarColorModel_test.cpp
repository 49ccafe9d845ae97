#include "card/BarColorModel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/Base64.h"
#include "platform/uikit/UIImage.h"
#include "ui/Globals.h"

namespace {

using platform::UIColor;

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

// "r g b a" of a colour's bytes.
std::string bytesText(const std::vector<uint8_t>& b) {
  return std::to_string(b[0]) + " " + std::to_string(b[1]) + " " + std::to_string(b[2]) + " " +
         std::to_string(b[3]);
}

TEST(BarColorModelTest, TheFixedHeaderIsTheBmpFileAndInfoHeaderOfAOnePixelBitmap) {
  const std::string header = BarColorModel::kBmpHeader;
  EXPECT_EQ(header.size(), 184u);
  const auto b = *platform::base64DecodedData(header);
  ASSERT_EQ(b.size(), 138u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 2), "BM");
  const std::pair<size_t, uint32_t> fields[] = {
      {2, 142},         {10, 138},        {14, 124},        {18, 1},          {22, 1},
      {30, 3},          {34, 4},          {38, 23},         {42, 23},         {46, 0},
      {54, 0xFF000000}, {58, 0x00FF0000}, {62, 0x0000FF00}, {66, 0x000000FF}, {70, 0x73524742},
      {122, 2},         {126, 0},         {130, 0},         {134, 0},
  };
  for (auto [offset, value] : fields) EXPECT_EQ(le32(b, offset), value) << offset;
  EXPECT_EQ(b[26] | b[27] << 8, 1);   // planes
  EXPECT_EQ(b[28] | b[29] << 8, 32);  // bits per pixel
  for (size_t i = 74; i < 122; ++i) EXPECT_EQ(b[i], 0) << i;
}

TEST(BarColorModelTest, TheChangeRunsOverTheHundredPointsAboveTheBarsBottomEdge) {
  // A 200-point picture row under a bar whose bottom edge lies at 64.
  const std::pair<double, double> cases[] = {{-80, 0},  {0, 0},   {36, 0}, {61, 0.25},
                                             {86, 0.5}, {136, 1}, {500, 1}};
  for (auto [y, t] : cases) EXPECT_DOUBLE_EQ(BarColorModel::fraction(y, 200.0, 64), t) << y;
  // Without a measured picture row the picture counts as 200 points; a taller one starts later.
  EXPECT_DOUBLE_EQ(BarColorModel::fraction(86, std::nullopt, 64), 0.5);
  EXPECT_DOUBLE_EQ(BarColorModel::fraction(86, 250.0, 64), 0);
  EXPECT_DOUBLE_EQ(BarColorModel::fraction(std::nan(""), 200.0, 64), 0);
}

TEST(BarColorModelTest, TheBarGoesFromADarkVeilToTheOpaqueAppColour) {
  BarColorModel model(Globals::colourD95b43());
  // Up to an offset of 36: black at 30 % opacity, translucent.
  auto veil = model.match(36, 200.0, 64, false);
  ASSERT_TRUE(veil);
  EXPECT_EQ(bytesText(BarColorModel::bytesOf(veil->colour)), "0 0 0 76");
  EXPECT_TRUE(veil->translucent);
  EXPECT_EQ(veil->base64, std::string(BarColorModel::kBmpHeader) + "TAAAAA==");
  // From 136 on: the app colour through the platform's HSB round trip, opaque.
  auto opaque = model.match(136, 200.0, 64, false);
  ASSERT_TRUE(opaque);
  const auto bytes = BarColorModel::bytesOf(opaque->colour);
  EXPECT_EQ(bytesText(bytes), "217 91 67 255");
  EXPECT_FALSE(opaque->translucent);
  EXPECT_EQ(opaque->base64,
            std::string(BarColorModel::kBmpHeader) + BarColorModel::base64encode(217, 91, 67, 255));
  // Half way: saturation, brightness and alpha half way, the hue the app colour's.
  double h = 0, s = 0, v = 0, a = 0, fh = 0, fs = 0, fv = 0;
  model.colourAt(0.5).getHue(&h, &s, &v, &a);
  Globals::colourD95b43().getHue(&fh, &fs, &fv, nullptr);
  EXPECT_NEAR(h, fh, 1e-12);
  EXPECT_NEAR(s, fs / 2, 1e-12);
  EXPECT_NEAR(v, fv / 2, 1e-12);
  EXPECT_NEAR(a, 0.65, 1e-12);
  EXPECT_EQ(model.startHue, model.finalHue);
  EXPECT_EQ(model.startAlpha, 0.3);
}

TEST(BarColorModelTest, AnUnchangedColourInstallsNothingUnlessForced) {
  BarColorModel model(Globals::colourD95b43());
  EXPECT_EQ(model.lastBarColor, UIColor::clearColor());
  EXPECT_TRUE(model.match(0, std::nullopt, 64, false));    // the first call always installs
  EXPECT_FALSE(model.match(10, std::nullopt, 64, false));  // t still 0
  EXPECT_TRUE(model.match(300, std::nullopt, 64, false));
  EXPECT_FALSE(model.match(900, std::nullopt, 64, false));  // t held at 1
  EXPECT_TRUE(model.match(900, std::nullopt, 64, true));
}

TEST(BarColorModelTest, TheWholeTextDecodesIntoABitmapOfTheColour) {
  BarColorModel model(Globals::colourD95b43());
  for (double y : {0.0, 61.0, 86.0, 136.0}) {
    auto image = model.match(y, 200.0, 64, true);
    auto data = platform::base64DecodedData(image->base64);
    ASSERT_TRUE(data) << y;
    EXPECT_EQ(data->size(), 142u);
    auto picture = platform::UIImage::imageWithAppData(*data);
    ASSERT_NE(picture, nullptr) << y;
    EXPECT_EQ(picture->rgba(), BarColorModel::bytesOf(image->colour)) << y;
  }
  EXPECT_EQ(BarColorModel::base64encode(1, 2, 3, 4), "BAMCAQ==");
}

}  // namespace
