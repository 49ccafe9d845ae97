// The colour of the place card's navigation bar as the card scrolls, and the one-pixel bitmap
// that carries it.
//
// The bar starts as a dark veil (black at 30 % opacity) and turns into the app colour as the
// header picture scrolls away under it: with y the table's vertical content offset, h the
// measured height of the picture row (200 when not measured yet) and m the bottom edge of the
// bar,
//   t = (y − (h − m − 100)) / 100, held within 0 … 1 (0 when not a number),
// so the change starts when the picture's bottom edge is 100 points below the bar's bottom edge
// and ends when it reaches it. Saturation, brightness and alpha move linearly from the start
// colour to the app colour; the hue is the app colour's. The colour's red, green, blue and alpha
// (through the platform's HSB and RGB conversions, UIColor.h), each × 255 truncated toward zero,
// are the bytes of the bar's picture: a 142-byte BMP file whose first 138 bytes are the fixed
// header kBmpHeader holds in base64 (138 is a multiple of 3, so the base64 text of the pixel,
// bytes alpha, blue, green, red, is appended to it) and whose pixel is the little-endian word
// RRGGBBAA.
// A model holds what the card keeps between scroll events: the start and final colours (read
// from the app colour on first use, then fixed) and the colour installed last, so that a scroll
// that leaves the colour unchanged installs nothing.
// Thread contract: a plain object; one thread at a time (the card's main thread).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIColor.h"

class BarColorModel final {
 public:
  // The first 138 bytes of the bar's BMP file (file header and BITMAPV5HEADER), base64.
  static constexpr const char* kBmpHeader =
      "Qk2OAAAAAAAAAIoAAAB8AAAAAQAAAAEAAAABACAAAwAAAAQAAAAXAAAAFwAAAAAAAAAAAAAAAAAA/wAA/wAA/wAA"
      "/wAAAEJHUnMAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAACAAAAAAAAAAAA"
      "AAAAAAAA";
  static constexpr platform::CGFloat kDefaultPictureHeight = 200;
  static constexpr platform::CGFloat kChangeDistance = 100;
  static constexpr double kStartAlpha = 0.3;

  // What the bar gets: the colour, the base64 text of its BMP file, and whether the bar is
  // translucent (unless the alpha byte is 255).
  struct BarImage {
    platform::UIColor colour;
    std::string base64;
    bool translucent = true;
  };

  // The base64 text of the pixel: the bytes alpha, blue, green, red (8 characters).
  static std::string base64encode(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
  // t for the content offset, the picture row's height (nothing: not measured) and the bar's
  // bottom edge.
  static double fraction(platform::CGFloat contentOffsetY,
                         std::optional<platform::CGFloat> pictureRowHeight,
                         platform::CGFloat barMaxY);
  // The colour's bytes red, green, blue, alpha: each component × 255, truncated toward zero
  // (components outside 0 … 1 are held within it first).
  static std::vector<uint8_t> bytesOf(const platform::UIColor& colour);

  // `appColour` is the colour the bar ends in (the app colour #d95b43).
  explicit BarColorModel(platform::UIColor appColour);

  // The colour at t (fills the start and final components on first use).
  platform::UIColor colourAt(double t);
  // The bar image for a scroll position; nothing when `force` is false and the colour equals
  // the one installed last. Records the colour as installed.
  std::optional<BarImage> match(platform::CGFloat contentOffsetY,
                                std::optional<platform::CGFloat> pictureRowHeight,
                                platform::CGFloat barMaxY, bool force);

  // The card's fields, readable and writable as the card's properties are.
  double startHue = -1, startSaturation = 0, startBrightness = 0, startAlpha = 0;
  double finalHue = -1, finalSaturation = 0, finalBrightness = 0, finalAlpha = 0;
  platform::UIColor lastBarColor = platform::UIColor::clearColor();

 private:
  const platform::UIColor appColour_;
};
