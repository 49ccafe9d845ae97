// A switch: an on/off control.
//
// Models the platform's UISwitch: the on state (setOn sends no action, as on the platform), its
// colours, and a user's tap (UserInput), which flips the state and sends value changed.
// Not modelled: drawing, the thumb's drag.
// Thread contract: main thread only.
#pragma once

#include <optional>

#include "platform/uikit/UIControl.h"

namespace platform {

class UISwitch : public UIControl {
 public:
  explicit UISwitch(CGRect frame = CGRect::make(0, 0, 51, 31)) : UIControl(frame) {}

  bool isOn() const { return on_; }
  void setOn(bool on) { setOn(on, false); }
  virtual void setOn(bool on, bool animated);
  // Whether the last setOn asked for animation (test inspection).
  bool lastSetOnAnimated() const { return lastAnimated_; }

  const std::optional<UIColor>& onTintColor() const { return onTintColor_; }
  void setOnTintColor(std::optional<UIColor> c) { onTintColor_ = std::move(c); }
  const std::optional<UIColor>& thumbTintColor() const { return thumbTintColor_; }
  void setThumbTintColor(std::optional<UIColor> c) { thumbTintColor_ = std::move(c); }

  void performUserTap() override;
  std::string debugDescription() const override;

 private:
  bool on_ = false;
  bool lastAnimated_ = false;
  std::optional<UIColor> onTintColor_;
  std::optional<UIColor> thumbTintColor_;
};

}  // namespace platform
