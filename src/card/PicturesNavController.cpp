/*
 * Allows rotation through the app delegate, if any, whenever the gallery appears.
 */
#include "card/PicturesNavController.h"

#include "app/AppDelegate.h"

void PicturesNavController::viewWillAppear(bool animated) {
  UINavigationController::viewWillAppear(animated);
  if (auto delegate = appDelegate()) delegate->allowRotation();
}
