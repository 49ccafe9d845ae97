// The my-places screen.
//
// This is the first stage of the screen: its explore button asks the search screen to show its
// discover tab ("MyPlacesExplore") and then sends the side menu back to the search screen
// (goToDiscover on the menu of the app delegate's side-menu container); its menu button opens
// the side menu. The lists come with the card subsystem.
// Thread contract: main thread only.
#pragma once

#include "platform/uikit/UIViewController.h"

class MyPlacesViewController : public platform::UIViewController {
 public:
  void viewDidLoad() override;
  void exploreButtonTouched();
  // The menu button: opens the side menu.
  void showMenu();
};
