// A view that paints a linear or radial colour gradient over its bounds, with optional thin
// borders along its edges.
//
// Setting colors, dimmedColors or locations rebuilds the cached gradient at once (even with an
// unchanged value); setting the mode, direction, thin-border flag or a border colour marks the
// view for redrawing. While the view is dimmed (tint adjustment mode dimmed) it paints
// dimmedColors, or, when those are unset and automaticallyDims is on, each colour as the grey
// of its own brightness. A tint change rebuilds the gradient only while automaticallyDims is on.
// Locations are used only when they are as many as the colours (otherwise the stops are spread
// evenly); no colours, or an empty list, paints no gradient. Borders are one device pixel wide
// (one point with drawsThinBorders off); the side borders stop short of the top and bottom
// borders, so no corner is painted twice.
// Ownership: owned like any view; owns its cached gradient.
// Thread contract: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/uikit/CGContext.h"
#include "platform/uikit/UIView.h"

class GradientView : public platform::UIView {
 public:
  enum class Mode { linear, radial };
  enum class Direction { vertical, horizontal };
  using Colors = std::vector<platform::UIColor>;

  explicit GradientView(platform::CGRect frame = {}) : UIView(frame) {}

  const std::optional<Colors>& colors() const { return colors_; }
  virtual void setColors(std::optional<Colors> colors);
  const std::optional<Colors>& dimmedColors() const { return dimmedColors_; }
  virtual void setDimmedColors(std::optional<Colors> colors);
  bool automaticallyDims() const { return automaticallyDims_; }
  virtual void setAutomaticallyDims(bool dims) { automaticallyDims_ = dims; }
  const std::optional<std::vector<platform::CGFloat>>& locations() const { return locations_; }
  virtual void setLocations(std::optional<std::vector<platform::CGFloat>> locations);
  Mode mode() const { return mode_; }
  virtual void setMode(Mode mode);
  Direction direction() const { return direction_; }
  virtual void setDirection(Direction direction);
  bool drawsThinBorders() const { return drawsThinBorders_; }
  virtual void setDrawsThinBorders(bool thin);
  const std::optional<platform::UIColor>& topBorderColor() const { return topBorderColor_; }
  virtual void setTopBorderColor(std::optional<platform::UIColor> colour);
  const std::optional<platform::UIColor>& rightBorderColor() const { return rightBorderColor_; }
  virtual void setRightBorderColor(std::optional<platform::UIColor> colour);
  const std::optional<platform::UIColor>& bottomBorderColor() const { return bottomBorderColor_; }
  virtual void setBottomBorderColor(std::optional<platform::UIColor> colour);
  const std::optional<platform::UIColor>& leftBorderColor() const { return leftBorderColor_; }
  virtual void setLeftBorderColor(std::optional<platform::UIColor> colour);

  // The cached gradient (nullptr when none).
  const std::shared_ptr<const platform::CGGradient>& gradient() const { return gradient_; }

  // Drops the cached gradient, marks the view for redrawing and builds a new gradient from
  // effectiveColors() in the device RGB space (non-RGB colours converted to RGB first).
  virtual void updateGradient();
  // The colours the gradient is built from (see the header comment).
  virtual std::optional<Colors> effectiveColors() const;

  void drawRect(platform::CGRect rect) override;
  void tintColorDidChange() override;
  void didMoveToWindow() override;

 private:
  std::optional<Colors> colors_;
  std::optional<Colors> dimmedColors_;
  bool automaticallyDims_ = true;
  std::optional<std::vector<platform::CGFloat>> locations_;
  Mode mode_ = Mode::linear;
  Direction direction_ = Direction::vertical;
  bool drawsThinBorders_ = true;
  std::optional<platform::UIColor> topBorderColor_;
  std::optional<platform::UIColor> rightBorderColor_;
  std::optional<platform::UIColor> bottomBorderColor_;
  std::optional<platform::UIColor> leftBorderColor_;
  std::shared_ptr<const platform::CGGradient> gradient_;
};
