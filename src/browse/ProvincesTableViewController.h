// The province chooser: every province of the guide in name order with its number of places.
// A tap makes that province current ("Province" in the user defaults) and tells the delegate of
// the chooser's navigation controller; a tap on the title (the current province's name) closes
// the chooser without a change.
//
// The rows come from the province list loaded with the view (ProvinceList.h), loaded again when
// the guide reloads ("RestaurantsDidReload", handled on the main queue), so a reload that adds
// or removes provinces never breaks the list; a row that is no longer in it selects nothing.
// The scene: the root of a ProvincesNavigationViewController, with the row prototype
// "province-selection-cell" holding the name (tag 1) and the count text (tag 2).
// Ownership: the database object is shared; the header button belongs to the navigation item.
// Thread contract: main thread only.
#pragma once

#include <memory>
#include <vector>

#include "browse/ProvinceList.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableViewController.h"

class Restaurants;

class ProvincesTableViewController : public platform::UITableViewController {
 public:
  static constexpr platform::CGFloat kEstimatedRowHeight = 44;

  ProvincesTableViewController();
  ~ProvincesTableViewController() override;

  // The province identifiers in row order.
  std::vector<int64_t> provinceIds() const { return list_.ids(); }
  // The title button (after the view loaded).
  const std::shared_ptr<platform::UIButton>& header() const { return header_; }

  void viewDidLoad() override;
  // Closes the chooser (the title button's action), on the main queue.
  void close();
  platform::UIStatusBarStyle preferredStatusBarStyle() const override {
    return platform::UIStatusBarStyle::lightContent;
  }

  int numberOfRowsInSection(platform::UITableView& table, int section) override;
  std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(
      platform::UITableView& table, const platform::NSIndexPath& indexPath) override;
  void didSelectRowAtIndexPath(platform::UITableView& table,
                               const platform::NSIndexPath& indexPath) override;

 private:
  void loadProvinces();

  platform::NSUserDefaults& defaults_;
  const std::shared_ptr<Restaurants> restaurants_;
  ProvinceList list_;
  std::shared_ptr<platform::UIButton> header_;
  platform::ObserverToken reloadObserver_;
};
