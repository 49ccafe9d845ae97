/*
 * Sets the shared bar of a screen's navigation controller to opaque, with no background image and
 * the navigation red tint; a screen outside one is left alone.
 */
#include "ui/OpaqueNavigationBar.h"

#include "platform/uikit/UINavigationController.h"
#include "ui/Globals.h"

void showOpaqueNavigationBar(platform::UIViewController& screen) {
  platform::UINavigationController* nav = screen.navigationController();
  if (!nav) return;
  platform::UINavigationBar& bar = nav->navigationBar();
  bar.setTranslucent(false);
  bar.setBackgroundImage(nullptr);
  bar.setBarTintColor(Globals::colourD95b43());
}
