// The search screen: the root of the main navigation stack.
//
// This is the first stage of the screen: from the time its view has loaded it answers
// "MyPlacesExplore" with showDescubre (the discover tab becomes the visible one),
// "ZarbutoReloadRestaurants" with reloadRestaurants and "RestaurantsDidReload" with a reload
// of what it shows; its menu button opens the side menu. Searching and the lists come with the
// browsing subsystem.
// Thread contract: main thread only.
#pragma once

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIViewController.h"

class BuscarViewController : public platform::UIViewController {
 public:
  void viewDidLoad() override;

  void showDescubre();
  void reloadRestaurants();
  // The menu button.
  void showMenu();

  // Test inspection.
  int discoverShown() const { return discoverShown_; }
  int reloads() const { return reloads_; }

 private:
  platform::ObserverToken exploreObserver_;
  platform::ObserverToken reloadObserver_;
  platform::ObserverToken didReloadObserver_;
  int discoverShown_ = 0;
  int reloads_ = 0;
};
