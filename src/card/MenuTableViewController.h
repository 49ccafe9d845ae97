// The menu of one place: for now a placeholder that shows its title.
//
// The card sets `rid` (the place whose menu it shows) before it is shown ("lugar-show-menu").
// Thread contract: main thread only.
#pragma once

#include <cstdint>

#include "platform/uikit/UIViewController.h"

class MenuTableViewController : public platform::UIViewController {
 public:
  int64_t rid = -1;
  void viewDidLoad() override;
};
