// A controller whose view is a table, and which is that table's data source and delegate.
//
// Models the platform's UITableViewController: the table is the controller's view (from the
// storyboard scene's view builder, which must make a UITableView, or a new plain table); the
// controller becomes its data source and delegate unless the scene set others; on
// viewWillAppear the table loads its rows the first time and, when
// clearsSelectionOnViewWillAppear (the default), deselects its selected rows; setEditing is
// passed to the table.
// Ownership: the controller owns the table (as its view).
// Thread contract: main thread only.
#pragma once

#include <memory>

#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

namespace platform {

class UITableViewController : public UIViewController,
                              public UITableViewDataSource,
                              public UITableViewDelegate {
 public:
  explicit UITableViewController(UITableViewStyle style = UITableViewStyle::plain);
  // Clears the table's data source and delegate when they are this controller (a table kept
  // alive elsewhere must not call a destroyed controller).
  ~UITableViewController() override;

  // The table (loads the view).
  UITableView& tableView();
  std::shared_ptr<UITableView> tableViewPointer();
  void setTableView(std::shared_ptr<UITableView> table);
  bool clearsSelectionOnViewWillAppear() const { return clearsSelection_; }
  void setClearsSelectionOnViewWillAppear(bool clears) { clearsSelection_ = clears; }

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void setEditing(bool editing, bool animated) override;

  int numberOfRowsInSection(UITableView& tableView, int section) override {
    (void)tableView;
    (void)section;
    return 0;
  }
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView,
                                                         const NSIndexPath& indexPath) override {
    (void)tableView;
    (void)indexPath;
    return nullptr;
  }

 private:
  UITableViewStyle style_;
  bool clearsSelection_ = true;
  bool loadedOnce_ = false;
};

}  // namespace platform
