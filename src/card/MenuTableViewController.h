// The menu of one place: a short description, then one section per dish category whose header
// opens and closes the list of its dishes with their prices.
//
// The card sets `rid` before the screen's view loads ("lugar-show-menu"); the screen reads the
// menu once, when its view loads, and never again (a reloaded guide or a language change leaves
// the dishes as they were; the title follows the language). Table sections: 0 holds the
// description row ("* " + description, or nothing); section s >= 1 holds the header of menu
// section s - 1 (its name upper-cased, "L" while open, "K" while closed) and, while that
// section is open, one row per dish (name, price as "0.00" or nothing for a price of 0 or
// less). The first section starts open; a tap on a header opens or closes its section (rows
// slide in or out from the top) and an opened section scrolls to the top 0.3 s later. Without a
// menu the table has one empty section.
// Ownership: the scene owns the table and its prototypes ("menu-desc-cell",
// "menu-header-cell", "menu-entry-cell", tagged labels 1 and 2); the title label is the
// screen's.
// Thread contract: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "database/Menu.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumberFormatter.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewController.h"

class MenuTableViewController : public platform::UITableViewController {
 public:
  static constexpr double kScrollDelay = 0.3;
  static constexpr platform::CGFloat kEstimatedRowHeight = 60;

  MenuTableViewController();
  ~MenuTableViewController() override;

  // Set by the opener before the view loads.
  int64_t rid = -1;
  // The indices (into the menu's sections) of the open sections.
  std::set<int> openSections;
  const std::shared_ptr<platform::UILabel> titleLabel;
  const platform::NSNumberFormatter& fmt() const { return fmt_; }
  const std::shared_ptr<Menu>& menu() const { return menu_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  // The close button: pops the screen.
  void close();
  void localize();

  int numberOfSectionsInTableView(platform::UITableView& table) override;
  int numberOfRowsInSection(platform::UITableView& table, int section) override;
  std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(
      platform::UITableView& table, const platform::NSIndexPath& indexPath) override;
  void didSelectRowAtIndexPath(platform::UITableView& table,
                               const platform::NSIndexPath& indexPath) override;

 private:
  std::shared_ptr<Menu> menu_;
  platform::NSNumberFormatter fmt_;
  platform::ObserverToken languageObserver_;
};
