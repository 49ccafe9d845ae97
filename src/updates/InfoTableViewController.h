// The info screen: versions, contact and updates.
//
// This is the first stage of the screen: it answers "ZarbutoReloadInfoScreen" (observed from
// the time its view has loaded) by rebuilding its rows, so the update row follows the developer
// switch "dev-update-always-enabled"; its menu button opens the side menu. The rows themselves
// come with the update machinery.
// Thread contract: main thread only.
#pragma once

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UITableViewController.h"

class InfoTableViewController : public platform::UITableViewController {
 public:
  void viewDidLoad() override;
  // Rebuilds the rows.
  void reload();
  // The menu button: opens the side menu.
  void showMenu();
  int reloadCount() const { return reloads_; }

 private:
  platform::ObserverToken reloadObserver_;
  int reloads_ = 0;
};
