// A spinning activity indicator.
//
// Models the platform's UIActivityIndicatorView: animating or not, and hidden while stopped
// when hidesWhenStopped (the default).
// Not modelled: drawing.
// Thread contract: main thread only.
#pragma once

#include <optional>

#include "platform/uikit/UIView.h"

namespace platform {

enum class UIActivityIndicatorViewStyle : int { whiteLarge = 0, white = 1, gray = 2 };

class UIActivityIndicatorView : public UIView {
 public:
  explicit UIActivityIndicatorView(
      UIActivityIndicatorViewStyle style = UIActivityIndicatorViewStyle::white);
  explicit UIActivityIndicatorView(CGRect frame);

  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides);
  UIActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
  void setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle s) { style_ = s; }
  const std::optional<UIColor>& color() const { return color_; }
  void setColor(std::optional<UIColor> c) { color_ = std::move(c); }

  std::string debugDescription() const override;

 private:
  UIActivityIndicatorViewStyle style_;
  bool animating_ = false;
  bool hidesWhenStopped_ = true;
  std::optional<UIColor> color_;
};

}  // namespace platform
