// A view whose background colour, once given, never changes again.
//
// Rows drawn as cards keep their shadow strip in one of these: the first non-empty background
// colour the view receives (normally from its storyboard scene) is kept in defaultBGColor and
// painted from then on; later colours are ignored. Reading the background colour answers
// defaultBGColor. Setting defaultBGColor directly only stores it: it is painted at the next
// background-colour change.
// Ownership: owned like any view (shared_ptr, by its superview).
// Thread contract: main thread only.
#pragma once

#include <optional>

#include "platform/uikit/UIView.h"

class ShadowView : public platform::UIView {
 public:
  explicit ShadowView(platform::CGRect frame = {}) : UIView(frame) {}

  const std::optional<platform::UIColor>& defaultBGColor() const { return defaultBGColor_; }
  void setDefaultBGColor(std::optional<platform::UIColor> colour) {
    defaultBGColor_ = std::move(colour);
  }

  std::optional<platform::UIColor> backgroundColor() const override { return defaultBGColor_; }
  void setBackgroundColor(std::optional<platform::UIColor> colour) override;

 private:
  std::optional<platform::UIColor> defaultBGColor_;
};
