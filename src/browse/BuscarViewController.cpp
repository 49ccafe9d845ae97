#include "browse/BuscarViewController.h"

#include "app/AppDelegate.h"
#include "app/AppKeys.h"
#include "ui/MenuButton.h"

void BuscarViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  dressMenuButton(*this, &BuscarViewController::showMenu);
  auto& center = platform::NSNotificationCenter::defaultCenter();
  exploreObserver_ =
      center.addObserver(appkeys::kMyPlacesExploreNotification, nullptr,
                         [this](const platform::NSNotification&) { showDescubre(); });
  reloadObserver_ =
      center.addObserver(appkeys::kReloadRestaurantsNotification, nullptr,
                         [this](const platform::NSNotification&) { reloadRestaurants(); });
  didReloadObserver_ =
      center.addObserver("RestaurantsDidReload", nullptr,
                         [this](const platform::NSNotification&) { reloadRestaurants(); });
}

void BuscarViewController::showDescubre() {
  ++discoverShown_;
}

void BuscarViewController::reloadRestaurants() {
  ++reloads_;
}

void BuscarViewController::showMenu() {
  if (auto delegate = appDelegate()) delegate->showSideMenu(true);
}
