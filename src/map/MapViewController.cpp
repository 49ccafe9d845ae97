#include "map/MapViewController.h"

#include "app/AppDelegate.h"
#include "ui/MenuButton.h"

void MapViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  dressMenuButton(*this, &MapViewController::showMenu);
}

void MapViewController::showMenu() {
  if (auto delegate = appDelegate()) delegate->showSideMenu(true);
}
