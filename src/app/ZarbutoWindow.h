// The app's window: it can become first responder and tells the app delegate of every shake.
//
// A shake first goes to the inherited handler (which passes it along the responder chain), then
// to the running app delegate's `shaken` (nothing when there is none yet). Other motions are
// only passed on.
// Thread contract: main thread only.
#pragma once

#include "platform/uikit/UIWindow.h"

class ZarbutoWindow : public platform::UIWindow {
 public:
  using UIWindow::UIWindow;

  bool canBecomeFirstResponder() const override { return true; }
  void motionBegan(platform::UIEventSubtype motion, const platform::UIEvent& event) override;
};
