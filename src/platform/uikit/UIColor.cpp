/*
 * Builds and reads colour values in three models. The factories set the model tag and fill c0_–c2_
 * and alpha_, or the pattern name, and the readers switch on that tag. colorWithHue converts to
 * rgb as it builds, so no hue is stored. getHue goes the other way, reading the rgb view that
 * getRed gives, grey included. The standard colours are fixed calls to colorWithWhite or
 * colorWithRed.
 */
#include "platform/uikit/UIColor.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NumberText.h"

namespace platform {

UIColor UIColor::colorWithRed(double red, double green, double blue, double alpha) {
  UIColor c;
  c.model_ = Model::rgb;
  c.c0_ = red;
  c.c1_ = green;
  c.c2_ = blue;
  c.alpha_ = alpha;
  return c;
}

// Only c0_ and alpha_ are set. c1_ and c2_ keep their zero defaults, which matters because the
// defaulted equality compares them too.
UIColor UIColor::colorWithWhite(double white, double alpha) {
  UIColor c;
  c.model_ = Model::grey;
  c.c0_ = white;
  c.alpha_ = alpha;
  return c;
}

UIColor UIColor::colorWithHue(double hue, double saturation, double brightness, double alpha) {
  // Zero or negative saturation gives a grey in the rgb model, not the grey model, so
  // colorWithHue(h, 0, 1, 1) does not equal whiteColor().
  if (saturation <= 0) return colorWithRed(brightness, brightness, brightness, alpha);
  // Only the fractional part of hue counts: 1.25 gives 0.25, and -0.25 gives 0.75.
  double h = hue - std::floor(hue);  // hue wraps around
  h *= 6;
  // Each sixth of the circle is a sector 0…5; the modulo folds the case where rounding brings h to
  // exactly 6 back into sector 0.
  int sector = static_cast<int>(std::floor(h)) % 6;
  double f = h - std::floor(h);
  double p = brightness * (1 - saturation);
  double q = brightness * (1 - saturation * f);
  double t = brightness * (1 - saturation * (1 - f));
  double v = brightness;
  // Example: hue 0.5, saturation 1, brightness 1 gives h 3, sector 3, f 0, p 0 and q 1, so rgb(0 1
  // 1).
  switch (sector) {
    case 0:
      return colorWithRed(v, t, p, alpha);
    case 1:
      return colorWithRed(q, v, p, alpha);
    case 2:
      return colorWithRed(p, v, t, alpha);
    case 3:
      return colorWithRed(p, q, v, alpha);
    case 4:
      return colorWithRed(t, p, v, alpha);
    default:
      return colorWithRed(v, p, q, alpha);
  }
}

UIColor UIColor::colorWithPatternImage(std::string imageName) {
  UIColor c;
  c.model_ = Model::pattern;
  c.patternImage_ = std::move(imageName);
  return c;
}

UIColor UIColor::blackColor() {
  return colorWithWhite(0, 1);
}
UIColor UIColor::darkGrayColor() {
  return colorWithWhite(1.0 / 3.0, 1);
}
UIColor UIColor::lightGrayColor() {
  return colorWithWhite(2.0 / 3.0, 1);
}
UIColor UIColor::whiteColor() {
  return colorWithWhite(1, 1);
}
UIColor UIColor::grayColor() {
  return colorWithWhite(0.5, 1);
}
UIColor UIColor::redColor() {
  return colorWithRed(1, 0, 0, 1);
}
UIColor UIColor::greenColor() {
  return colorWithRed(0, 1, 0, 1);
}
UIColor UIColor::blueColor() {
  return colorWithRed(0, 0, 1, 1);
}
UIColor UIColor::cyanColor() {
  return colorWithRed(0, 1, 1, 1);
}
UIColor UIColor::yellowColor() {
  return colorWithRed(1, 1, 0, 1);
}
UIColor UIColor::magentaColor() {
  return colorWithRed(1, 0, 1, 1);
}
UIColor UIColor::orangeColor() {
  return colorWithRed(1, 0.5, 0, 1);
}
UIColor UIColor::purpleColor() {
  return colorWithRed(0.5, 0, 0.5, 1);
}
UIColor UIColor::brownColor() {
  return colorWithRed(0.6, 0.4, 0.2, 1);
}
UIColor UIColor::clearColor() {
  return colorWithWhite(0, 0);
}

bool UIColor::getRed(double* red, double* green, double* blue, double* alpha) const {
  double r = 0, g = 0, b = 0;
  switch (model_) {
    case Model::rgb:
      r = c0_, g = c1_, b = c2_;
      break;
    case Model::grey:
      r = g = b = c0_;
      break;
    case Model::pattern:
      return false;
  }
  if (red != nullptr) *red = r;
  if (green != nullptr) *green = g;
  if (blue != nullptr) *blue = b;
  if (alpha != nullptr) *alpha = alpha_;
  return true;
}

bool UIColor::getWhite(double* white, double* alpha) const {
  if (model_ != Model::grey) return false;
  if (white != nullptr) *white = c0_;
  if (alpha != nullptr) *alpha = alpha_;
  return true;
}

bool UIColor::getHue(double* hue, double* saturation, double* brightness, double* alpha) const {
  double r = 0, g = 0, b = 0, a = 0;
  if (!getRed(&r, &g, &b, &a)) return false;
  double max = std::max({r, g, b});
  double min = std::min({r, g, b});
  double delta = max - min;
  double h = 0;
  if (delta > 0) {
    // Ties go to the first match in r, g, b order: rgb(1 1 0) takes the red branch and gives (1 -
    // 0) / 1 = 1, then 1/6 after the division below.
    if (max == r) {
      h = (g - b) / delta;
    } else if (max == g) {
      h = 2 + (b - r) / delta;
    } else {
      h = 4 + (r - g) / delta;
    }
    h /= 6;
    // A red-max colour with blue above green comes out negative: rgb(1 0 0.5) gives -0.5 / 6,
    // which wraps to about 0.917.
    if (h < 0) h += 1;
  }
  if (hue != nullptr) *hue = h;
  // Black (max 0) would divide by zero, so its saturation is 0. Any grey also gets hue 0 because
  // its delta is 0.
  if (saturation != nullptr) *saturation = max > 0 ? delta / max : 0;
  if (brightness != nullptr) *brightness = max;
  if (alpha != nullptr) *alpha = a;
  return true;
}

UIColor UIColor::colorWithAlphaComponent(double alpha) const {
  if (model_ == Model::pattern) return *this;
  UIColor c = *this;
  c.alpha_ = alpha;
  return c;
}

std::string UIColor::toString() const {
  switch (model_) {
    case Model::rgb:
      return "rgb(" + numberText(c0_) + " " + numberText(c1_) + " " + numberText(c2_) + " " +
             numberText(alpha_) + ")";
    case Model::grey:
      return "grey(" + numberText(c0_) + " " + numberText(alpha_) + ")";
    case Model::pattern:
      return "pattern(" + patternImage_ + ")";
  }
  // Reached only if model_ holds a value outside the three enumerators; it gives an empty string.
  return {};
}

}  // namespace platform
