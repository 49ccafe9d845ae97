/*
 * The colour, dimmed-colour and location setters go through updateGradient. It resolves
 * effectiveColors, converts each colour to RGB and caches one CGGradient. The other setters only
 * mark the view for redrawing, because they change how drawRect paints and not what it paints.
 * drawRect paints the cached gradient first and then the border strips over it.
 */
#include "ui/GradientView.h"

#include <algorithm>

#include "platform/uikit/UIScreen.h"

using platform::CGContext;
using platform::CGFloat;
using platform::CGGradientDrawingOptions;
using platform::CGPoint;
using platform::CGRect;
using platform::UIColor;

namespace {

// The grey of the colour's own brightness, alpha kept; all zero when it has no brightness.
UIColor dimmed(const UIColor& colour) {
  // Saturation is not read (nullptr) and is rebuilt as 0, which cancels the hue. For example,
  // brightness 0.8 and alpha 0.5 become a grey of brightness 0.8 with alpha 0.5.
  double hue = 0, brightness = 0, alpha = 0;
  colour.getHue(&hue, nullptr, &brightness, &alpha);
  return UIColor::colorWithHue(hue, 0, brightness, alpha);
}

// The colour in the RGB model (all zero when its components cannot be read).
UIColor inRGB(const UIColor& colour) {
  // An RGB colour is returned unchanged. Any other colour is rebuilt from the components that
  // getRed reports.
  if (platform::CGColorSpaceModelOfColor(colour) == platform::CGColorSpaceModel::rgb) return colour;
  double red = 0, green = 0, blue = 0, alpha = 0;
  colour.getRed(&red, &green, &blue, &alpha);
  return UIColor::colorWithRed(red, green, blue, alpha);
}

}  // namespace

void GradientView::setColors(std::optional<Colors> colors) {
  colors_ = std::move(colors);
  updateGradient();
}

void GradientView::setDimmedColors(std::optional<Colors> colors) {
  dimmedColors_ = std::move(colors);
  updateGradient();
}

void GradientView::setLocations(std::optional<std::vector<CGFloat>> locations) {
  locations_ = std::move(locations);
  updateGradient();
}

void GradientView::setMode(Mode mode) {
  mode_ = mode;
  setNeedsDisplay();
}

void GradientView::setDirection(Direction direction) {
  direction_ = direction;
  setNeedsDisplay();
}

void GradientView::setDrawsThinBorders(bool thin) {
  drawsThinBorders_ = thin;
  setNeedsDisplay();
}

void GradientView::setTopBorderColor(std::optional<UIColor> colour) {
  topBorderColor_ = std::move(colour);
  setNeedsDisplay();
}

void GradientView::setRightBorderColor(std::optional<UIColor> colour) {
  rightBorderColor_ = std::move(colour);
  setNeedsDisplay();
}

void GradientView::setBottomBorderColor(std::optional<UIColor> colour) {
  bottomBorderColor_ = std::move(colour);
  setNeedsDisplay();
}

void GradientView::setLeftBorderColor(std::optional<UIColor> colour) {
  leftBorderColor_ = std::move(colour);
  setNeedsDisplay();
}

std::optional<GradientView::Colors> GradientView::effectiveColors() const {
  // When the view is not dimmed, colors_ is used as it is, even if dimmedColors_ is set.
  if (tintAdjustmentMode() != platform::UIViewTintAdjustmentMode::dimmed) return colors_;
  if (dimmedColors_) return dimmedColors_;
  if (automaticallyDims_ && colors_) {
    Colors greys;
    greys.reserve(colors_->size());
    for (const UIColor& colour : *colors_) greys.push_back(dimmed(colour));
    return greys;
  }
  // The view is dimmed, but there are no dimmedColors and automaticallyDims is off (or there are
  // no colours), so the normal colours are painted.
  return colors_;
}

void GradientView::updateGradient() {
  // The old gradient is dropped, and a redraw is requested, before the early return below. This
  // way, clearing the colours leaves no stale gradient on screen.
  gradient_.reset();
  setNeedsDisplay();
  auto colours = effectiveColors();
  if (!colours || colours->empty()) return;
  Colors rgb;
  rgb.reserve(colours->size());
  for (const UIColor& colour : *colours) rgb.push_back(inRGB(colour));
  // Stops that do not match the colours one for one are spread evenly instead.
  std::optional<std::vector<CGFloat>> stops;
  // For example, three colours with two locations give no stops, so the three colours are spread
  // evenly.
  if (locations_ && locations_->size() == rgb.size()) stops = locations_;
  gradient_ = platform::CGGradient::create(*platform::CGColorSpaceCreateDeviceRGB(), std::move(rgb),
                                           std::move(stops));
}

void GradientView::drawRect(CGRect) {
  CGContext* context = platform::UIGraphicsGetCurrentContext();
  // Outside a drawing pass there is no context, and nothing is painted.
  if (!context) return;
  const CGFloat w = bounds().width();
  const CGFloat h = bounds().height();
  const auto after = CGGradientDrawingOptions::drawsAfterEndLocation;
  if (gradient_) {
    if (mode_ == Mode::radial) {
      const CGPoint mid{w / 2, h / 2};
      // The gradient is centred, and its radius is half the shorter side: 100×60 gives 30.
      // drawsAfterEndLocation fills the corners beyond the circle with the last colour.
      context->drawRadialGradient(gradient_, mid, 0, mid, std::min(w, h) / 2, after);
    } else if (direction_ == Direction::vertical) {
      context->drawLinearGradient(gradient_, {0, 0}, {0, h}, after);
    } else {
      context->drawLinearGradient(gradient_, {0, 0}, {w, 0}, after);
    }
  }

  // The platform has one screen: a window's screen is the main screen.
  const CGFloat t = drawsThinBorders_ ? 1 / platform::UIScreen::mainScreen().scale() : 1;
  // The side borders start below the top border and end above the bottom border.
  const CGFloat topInset = topBorderColor_ ? t : 0;
  const CGFloat bottomInset = bottomBorderColor_ ? t : 0;
  // For example, h 44 on a scale-2 screen with thin borders gives t 0.5. With top and bottom
  // borders both set, sideHeight is 43.
  const CGFloat sideHeight = h - topInset - bottomInset;
  auto fill = [context](const std::optional<UIColor>& colour, CGRect rect) {
    if (!colour) return;
    context->setFillColor(*colour);
    context->fillRect(rect);
  };
  fill(topBorderColor_, CGRect::make(0, 0, w, t));
  fill(rightBorderColor_, CGRect::make(w - t, topInset, t, sideHeight));
  fill(bottomBorderColor_, CGRect::make(0, h - t, w, t));
  fill(leftBorderColor_, CGRect::make(0, topInset, t, sideHeight));
}

void GradientView::tintColorDidChange() {
  UIView::tintColorDidChange();
  // With automaticallyDims off, the grey colours are not used, so a tint change has nothing to
  // rebuild.
  if (automaticallyDims_) updateGradient();
}

void GradientView::didMoveToWindow() {
  UIView::didMoveToWindow();
  // The redraw content mode makes a bounds change call drawRect again instead of stretching the
  // old drawing. It is set again on every move to a window.
  setContentMode(platform::UIViewContentMode::redraw);
}
