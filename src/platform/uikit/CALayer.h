// The layer behind a view: corner rounding, clipping, border and shadow settings.
//
// Models the platform's CALayer as the properties the app sets on a view's layer. Each view owns
// exactly one layer (view->layer()); the layer points back at its view without owning it.
// removeAllAnimations() ends the view's running animations unfinished (their completions run
// with finished = false on the main queue).
// Not modelled: sublayers, layer classes, implicit animations, contents, drawing.
// Thread contract: main thread only.
#pragma once

#include <optional>

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIColor.h"

namespace platform {

class UIView;

class CALayer final {
 public:
  explicit CALayer(UIView& view) : view_(view) {}
  CALayer(const CALayer&) = delete;
  CALayer& operator=(const CALayer&) = delete;

  CGFloat cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(CGFloat radius) { cornerRadius_ = radius; }
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool masks) { masksToBounds_ = masks; }

  CGFloat borderWidth() const { return borderWidth_; }
  void setBorderWidth(CGFloat width) { borderWidth_ = width; }
  const std::optional<UIColor>& borderColor() const { return borderColor_; }
  void setBorderColor(std::optional<UIColor> colour) { borderColor_ = std::move(colour); }

  const std::optional<UIColor>& shadowColor() const { return shadowColor_; }
  void setShadowColor(std::optional<UIColor> colour) { shadowColor_ = std::move(colour); }
  float shadowOpacity() const { return shadowOpacity_; }
  void setShadowOpacity(float opacity) { shadowOpacity_ = opacity; }
  CGSize shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(CGSize offset) { shadowOffset_ = offset; }
  CGFloat shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(CGFloat radius) { shadowRadius_ = radius; }
  const std::optional<CGRect>& shadowPath() const { return shadowPath_; }
  void setShadowPath(std::optional<CGRect> path) { shadowPath_ = path; }

  bool shouldRasterize() const { return shouldRasterize_; }
  void setShouldRasterize(bool rasterize) { shouldRasterize_ = rasterize; }

  // Ends the view's animations that have not completed (finished = false).
  void removeAllAnimations();

  UIView& view() const { return view_; }

 private:
  UIView& view_;
  CGFloat cornerRadius_ = 0;
  bool masksToBounds_ = false;
  CGFloat borderWidth_ = 0;
  std::optional<UIColor> borderColor_;
  std::optional<UIColor> shadowColor_;  // the platform's default is opaque black
  float shadowOpacity_ = 0;
  CGSize shadowOffset_{0, -3};
  CGFloat shadowRadius_ = 3;
  std::optional<CGRect> shadowPath_;
  bool shouldRasterize_ = false;
};

}  // namespace platform
