// The device's screen: its bounds in points and its scale (pixels per point).
//
// Models the platform's UIScreen mainScreen: one screen, 320 x 568 points at scale 2 unless a
// test or the device settings change it (setBounds, setScale; the reset hook restores them).
// Not modelled: other screens, native bounds, brightness, screen modes.
// Thread contract: main thread only.
#pragma once

#include "platform/uikit/CGGeometry.h"

namespace platform {

class UIScreen final {
 public:
  static UIScreen& mainScreen();

  CGRect bounds() const { return bounds_; }
  CGFloat scale() const { return scale_; }

  // Device settings and tests.
  void setBounds(CGRect bounds) { bounds_ = bounds; }
  void setScale(CGFloat scale) { scale_ = scale; }

  UIScreen(const UIScreen&) = delete;
  UIScreen& operator=(const UIScreen&) = delete;

 private:
  UIScreen() = default;
  CGRect bounds_ = CGRect::make(0, 0, 320, 568);
  CGFloat scale_ = 2;
};

}  // namespace platform
