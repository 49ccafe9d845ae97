/*
 * Pops the navigation stack back to its root, animated, when start is touched.
 */
#include "updates/xWTPage2ViewController.h"

#include "platform/uikit/UINavigationController.h"

void xWTPage2ViewController::startButtonTouched() {
  if (auto* nav = navigationController()) nav->popToRootViewControllerAnimated(true);
}
