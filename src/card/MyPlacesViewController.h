// The my-places screen.
//
// This is the first stage of the screen: each time it is shown it reads the user's three lists
// (MyPlacesLists.h) and shows them in a table, one section per list (favourites, visited, to
// visit), each place by its name in the order of the names; its explore button asks the search
// screen to show its discover tab ("MyPlacesExplore") and then sends the side menu back to the
// search screen (goToDiscover on the menu of the app delegate's side-menu container); its menu
// button opens the side menu. Deleting places and opening their cards come with the rest of the
// subsystem.
// Ownership: the table is a weak outlet into the screen's view; the screen is its data source.
// Thread contract: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

class MyPlacesViewController : public platform::UIViewController,
                               public platform::UITableViewDataSource {
 public:
  ~MyPlacesViewController() override;

  // Outlet.
  std::weak_ptr<platform::UITableView> tableView;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void exploreButtonTouched();
  // The menu button: opens the side menu.
  void showMenu();

  // The names shown, by list (favourites, visited, to visit).
  const std::vector<std::vector<std::string>>& names() const { return names_; }

  int numberOfSectionsInTableView(platform::UITableView& table) override;
  int numberOfRowsInSection(platform::UITableView& table, int section) override;
  std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(
      platform::UITableView& table, const platform::NSIndexPath& indexPath) override;
  std::optional<std::string> titleForHeaderInSection(platform::UITableView& table,
                                                     int section) override;

 private:
  std::vector<std::vector<std::string>> names_{3};
};
