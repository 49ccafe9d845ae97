/*
 * Turns a scroll position into the bar's colour and its one-pixel BMP. fraction maps the offset to
 * t, colourAt interpolates from the start colour, and bytesOf and base64encode make the pixel.
 * match joins them and skips a colour equal to the last one.
 */
#include "card/BarColorModel.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/foundation/Base64.h"

using platform::CGFloat;
using platform::UIColor;

std::string BarColorModel::base64encode(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  const std::array<uint8_t, 4> pixel{alpha, blue, green, red};
  return platform::base64EncodedString(pixel);
}

double BarColorModel::fraction(CGFloat contentOffsetY, std::optional<CGFloat> pictureRowHeight,
                               CGFloat barMaxY) {
  const CGFloat h = pictureRowHeight.value_or(kDefaultPictureHeight);
  // Example: h = 200 and m = 64 give t = (y − 36) / 100, so y = 36 → 0, y = 86 → 0.5 and y = 136 →
  // 1.
  const double t = (contentOffsetY - (h - barMaxY - kChangeDistance)) / kChangeDistance;
  if (!(t >= 0)) return 0;  // below 0, or not a number
  return std::min(t, 1.0);
}

std::vector<uint8_t> BarColorModel::bytesOf(const UIColor& colour) {
  double rgba[4] = {0, 0, 0, 0};
  colour.getRed(&rgba[0], &rgba[1], &rgba[2], &rgba[3]);
  std::vector<uint8_t> bytes;
  // Example: a component of 0.65 gives 165.75, which is truncated to 165.
  for (double c : rgba) bytes.push_back(uint8_t(std::trunc(std::clamp(c, 0.0, 1.0) * 255)));
  return bytes;
}

BarColorModel::BarColorModel(UIColor appColour) : appColour_(appColour) {}

UIColor BarColorModel::colourAt(double t) {
  // A finalHue of −1 marks the components as unread. The first call fills them, with a start
  // colour of zero saturation and brightness at alpha 0.3, in the app colour's hue.
  if (finalHue == -1) {
    appColour_.getHue(&finalHue, &finalSaturation, &finalBrightness, &finalAlpha);
    startHue = finalHue;
    startSaturation = 0;
    startBrightness = 0;
    startAlpha = kStartAlpha;
  }
  return UIColor::colorWithHue(finalHue, startSaturation + (finalSaturation - startSaturation) * t,
                               startBrightness + (finalBrightness - startBrightness) * t,
                               startAlpha + (finalAlpha - startAlpha) * t);
}

std::optional<BarColorModel::BarImage> BarColorModel::match(CGFloat contentOffsetY,
                                                            std::optional<CGFloat> pictureRowHeight,
                                                            CGFloat barMaxY, bool force) {
  const UIColor colour = colourAt(fraction(contentOffsetY, pictureRowHeight, barMaxY));
  if (!force && colour == lastBarColor) return std::nullopt;
  lastBarColor = colour;
  const std::vector<uint8_t> b = bytesOf(colour);
  return BarImage{colour, std::string(kBmpHeader) + base64encode(b[0], b[1], b[2], b[3]),
                  b[3] != 255};
}
