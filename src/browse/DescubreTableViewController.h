// The discover list: the search screen's tab of the current province's promotions and the
// guide's campaigns.
//
// This stage keeps the search screen's contract only: the class of its first child, whose tab
// shows when the current province has promotions, titled "search_discover". Its rows are not
// listed yet: the table is empty.
// Thread contract: main thread only.
#pragma once

#include "platform/uikit/UITableViewController.h"

class DescubreTableViewController : public platform::UITableViewController {
 public:
  int numberOfRowsInSection(platform::UITableView& table, int section) override;
};
