// A progress bar.
//
// Models the platform's UIProgressView: the progress, kept within 0…1 as the platform keeps it
// (a value that is not a number counts as 0), the colours and the style. setProgress is
// overridable, as progress bars with modes of their own need.
// Not modelled: drawing, observed progress objects.
// Thread contract: main thread only.
#pragma once

#include <optional>

#include "platform/uikit/UIView.h"

namespace platform {

enum class UIProgressViewStyle : int { defaultStyle = 0, bar = 1 };

class UIProgressView : public UIView {
 public:
  explicit UIProgressView(CGRect frame = CGRect::make(0, 0, 150, 2)) : UIView(frame) {}
  explicit UIProgressView(UIProgressViewStyle style)
      : UIView(CGRect::make(0, 0, 150, 2)), style_(style) {}

  float progress() const { return progress_; }
  virtual void setProgress(float progress) { setProgress(progress, false); }
  virtual void setProgress(float progress, bool animated);

  UIProgressViewStyle progressViewStyle() const { return style_; }
  void setProgressViewStyle(UIProgressViewStyle style) { style_ = style; }
  // Unset by default: the bar then uses the tint colour.
  const std::optional<UIColor>& progressTintColor() const { return progressTint_; }
  void setProgressTintColor(std::optional<UIColor> c) { progressTint_ = std::move(c); }
  const std::optional<UIColor>& trackTintColor() const { return trackTint_; }
  void setTrackTintColor(std::optional<UIColor> c) { trackTint_ = std::move(c); }

  std::string debugDescription() const override;

 private:
  float progress_ = 0;
  UIProgressViewStyle style_ = UIProgressViewStyle::defaultStyle;
  std::optional<UIColor> progressTint_;
  std::optional<UIColor> trackTint_;
};

}  // namespace platform
