// The offers list: the current offers of the province (rid -1, the search screen's offers tab)
// or of one place.
//
// This stage keeps the contract its openers rely on: the class of the search screen's third
// child, whose tab shows when the current province has offers, titled "search_offers", and the
// fields an opener sets before the view loads. Its rows are not listed yet: the table is empty.
// Thread contract: main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/uikit/UITableViewController.h"

class OfertasTableViewController : public platform::UITableViewController {
 public:
  // -1: every offer of the current province; else the place whose offers show.
  int64_t rid = -1;
  // The place's name, set by the card (nothing shows it).
  std::string name;
  // The place row of one place's offers takes no tap (the card that opened it shows the place).
  bool inertRestCard = false;

  int numberOfRowsInSection(platform::UITableView& table, int section) override;
};
