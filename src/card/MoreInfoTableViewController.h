// The further information of one place: for now a placeholder that shows its title.
//
// The card sets `rid` (the place whose information it shows) before it is shown
// ("lugar-show-more-info").
// Thread contract: main thread only.
#pragma once

#include <cstdint>

#include "platform/uikit/UIViewController.h"

class MoreInfoTableViewController : public platform::UIViewController {
 public:
  int64_t rid = -1;
  void viewDidLoad() override;
};
