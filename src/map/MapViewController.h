// The map of places.
//
// This is the first stage of the screen: the side menu shows it as the map of all places, so
// nothing is set on it and its restaurant identifier `rid` keeps -1; its menu button opens the
// side menu. The map itself comes with the map subsystem.
// Thread contract: main thread only.
#pragma once

#include <cstdint>

#include "platform/uikit/UIViewController.h"

class MapViewController : public platform::UIViewController {
 public:
  void viewDidLoad() override;
  int64_t rid = -1;
  // The map of all places (no single place chosen).
  bool globalMap() const { return rid == -1; }
  // The menu button: opens the side menu.
  void showMenu();
};
