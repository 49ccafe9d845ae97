#include "card/MyPlacesViewController.h"

#include "app/AppDelegate.h"
#include "app/AppKeys.h"
#include "app/SideMenuViewController.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/services/SideMenuContainer.h"
#include "ui/MenuButton.h"

void MyPlacesViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  dressMenuButton(*this, &MyPlacesViewController::showMenu);
}

void MyPlacesViewController::showMenu() {
  if (auto delegate = appDelegate()) delegate->showSideMenu(true);
}

void MyPlacesViewController::exploreButtonTouched() {
  platform::NSNotificationCenter::defaultCenter().post(appkeys::kMyPlacesExploreNotification);
  auto delegate = appDelegate();
  if (!delegate || !delegate->drawer()) return;
  if (auto menu = std::dynamic_pointer_cast<SideMenuViewController>(
          delegate->drawer()->menuViewController()))
    menu->goToDiscover();
}
