// A recording graphics context for views that draw, and gradients.
//
// Models the platform's Core Graphics drawing as a list of operations a test can read: filled
// rectangles (with the fill colour), linear and radial gradients (with points, radii, options
// and the gradient's colours and locations). UIGraphicsGetCurrentContext() answers the context
// on top of the current thread's stack (nullptr when none); renderView() draws a view into a
// fresh context and returns what it recorded.
// CGGradient keeps its colours exactly as given (so a test sees whether the caller converted
// them to the gradient's colour space) and its locations; locations must be as many as the
// colours (NSInvalidArgumentException otherwise); no locations spreads the stops evenly.
// Not modelled: paths, strokes, clipping, text, images, transforms, pixels.
// Thread contract: a context is used by one thread; the context stack is per thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIKitErrors.h"

namespace platform {

class UIView;

enum class CGColorSpaceModel : int { monochrome = 0, rgb = 1, pattern = 6 };

struct CGColorSpace {
  CGColorSpaceModel model = CGColorSpaceModel::rgb;
};
std::shared_ptr<const CGColorSpace> CGColorSpaceCreateDeviceRGB();

// The colour space model of a colour: rgb, monochrome for grey colours, pattern.
CGColorSpaceModel CGColorSpaceModelOfColor(const UIColor& colour);

class CGGradient final {
 public:
  // REQUIRES: locations, when given, hold one position per colour.
  static std::shared_ptr<const CGGradient> create(const CGColorSpace& space,
                                                  std::vector<UIColor> colours,
                                                  std::optional<std::vector<CGFloat>> locations);
  const std::vector<UIColor>& colors() const { return colours_; }
  // The stop positions (evenly spread when none were given).
  const std::vector<CGFloat>& locations() const { return locations_; }
  bool hadLocations() const { return hadLocations_; }
  // "[rgb(…)@0, rgb(…)@1]".
  std::string toString() const;

 private:
  std::vector<UIColor> colours_;
  std::vector<CGFloat> locations_;
  bool hadLocations_ = false;
};

enum class CGGradientDrawingOptions : unsigned {
  none = 0,
  drawsBeforeStartLocation = 1u << 0,
  drawsAfterEndLocation = 1u << 1,
};
template <>
struct EnableBitmask<CGGradientDrawingOptions> : std::true_type {};

struct CGDrawOperation {
  enum class Kind { fillRect, linearGradient, radialGradient };
  Kind kind = Kind::fillRect;
  CGRect rect;        // fillRect
  UIColor fillColor;  // fillRect
  std::shared_ptr<const CGGradient> gradient;
  CGPoint startPoint, endPoint;  // gradients (centres for radial)
  CGFloat startRadius = 0, endRadius = 0;
  CGGradientDrawingOptions options = CGGradientDrawingOptions::none;

  // "fill (0, 0, 100, 0.5) rgb(1 0 0 1)", "linear (0, 0) -> (0, 50) after [..]",
  // "radial (50, 25) r0 -> (50, 25) r25 after [..]".
  std::string toString() const;
};

class CGContext final {
 public:
  void setFillColor(UIColor colour) { fill_ = colour; }
  void fillRect(CGRect rect);
  void drawLinearGradient(const std::shared_ptr<const CGGradient>& gradient, CGPoint start,
                          CGPoint end, CGGradientDrawingOptions options);
  void drawRadialGradient(const std::shared_ptr<const CGGradient>& gradient, CGPoint startCenter,
                          CGFloat startRadius, CGPoint endCenter, CGFloat endRadius,
                          CGGradientDrawingOptions options);
  void saveGState() { saved_.push_back(fill_); }
  void restoreGState();

  const std::vector<CGDrawOperation>& operations() const { return operations_; }
  // The operations' toString() lines joined with "\n".
  std::string toString() const;

 private:
  UIColor fill_ = UIColor::blackColor();
  std::vector<UIColor> saved_;
  std::vector<CGDrawOperation> operations_;
};

// The current context, or nullptr.
CGContext* UIGraphicsGetCurrentContext();
void UIGraphicsPushContext(CGContext& context);
void UIGraphicsPopContext();

// Draws the view's drawRect (over its bounds) into a fresh context and returns the context.
// Clears the view's needs-display flag.
CGContext renderView(UIView& view);

}  // namespace platform
