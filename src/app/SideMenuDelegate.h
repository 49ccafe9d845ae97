// How the side menu's table hands a chosen destination to the side-menu screen.
//
// Thread contract: main thread only.
#pragma once

class SideMenuDelegate {
 public:
  virtual ~SideMenuDelegate() = default;
  virtual void goToSearch() = 0;
  virtual void goToMap() = 0;
  virtual void goToMyPlaces() = 0;
  virtual void goToInfo() = 0;
  virtual void goToSettings() = 0;
};
