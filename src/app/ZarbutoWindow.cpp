/*
 * Every motion first goes to the inherited handler; only a shake then reaches the running app
 * delegate.
 */
#include "app/ZarbutoWindow.h"

#include "app/AppDelegate.h"

void ZarbutoWindow::motionBegan(platform::UIEventSubtype motion, const platform::UIEvent& event) {
  UIWindow::motionBegan(motion, event);
  if (motion != platform::UIEventSubtype::motionShake) return;
  if (auto delegate = appDelegate()) delegate->shaken();
}
