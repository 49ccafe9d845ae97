/*
 * Ties a controller to the table that is its view. Loading the view checks that it is a
 * UITableView. A bare default UIView is replaced with a full-screen table of the stored style, and
 * any other kind of view raises. The controller takes the data source and delegate roles only
 * where none are set, and the destructor releases only the roles it still holds. The first
 * viewWillAppear reloads the rows, each appearance can clear the selection, and editing changes
 * are forwarded to the table.
 */
#include "platform/uikit/UITableViewController.h"

#include "platform/uikit/UIScreen.h"

namespace platform {

UITableViewController::UITableViewController(UITableViewStyle style) : style_(style) {}

UITableViewController::~UITableViewController() {
  // viewIfLoaded does not force a view to load during destruction, and roles held by other objects
  // are left in place.
  if (auto* table = dynamic_cast<UITableView*>(viewIfLoaded())) {
    if (table->dataSource() == this) table->setDataSource(nullptr);
    if (table->delegate() == this) table->setDelegate(nullptr);
  }
}

void UITableViewController::loadView() {
  UIViewController::loadView();
  auto table = std::dynamic_pointer_cast<UITableView>(
      viewIfLoaded() ? viewIfLoaded()->sharedFromThis() : nullptr);
  if (!table) {
    // The default view (no scene) becomes a table; a scene's view that is not a table is a
    // fault of the scene.
    if (viewIfLoaded() && viewIfLoaded()->subviews().empty() &&
        viewIfLoaded()->className() == "UIView") {
      table = std::make_shared<UITableView>(UIScreen::mainScreen().bounds(), style_);
      setView(table);
    } else {
      raiseException(kNSInternalInconsistencyException,
                     debugDescription() + " loaded a view that is not a UITableView");
    }
  }
  if (!table->dataSource()) table->setDataSource(this);
  if (!table->delegate()) table->setDelegate(this);
}

UITableView& UITableViewController::tableView() {
  return static_cast<UITableView&>(*view());
}

std::shared_ptr<UITableView> UITableViewController::tableViewPointer() {
  return std::static_pointer_cast<UITableView>(view());
}

void UITableViewController::setTableView(std::shared_ptr<UITableView> table) {
  if (table) {
    if (!table->dataSource()) table->setDataSource(this);
    if (!table->delegate()) table->setDelegate(this);
  }
  setView(std::move(table));
}

void UITableViewController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  UITableView& table = tableView();
  // reloadData runs only on the first appearance. Later appearances keep the rows the table
  // already has.
  if (!loadedOnce_) {
    loadedOnce_ = true;
    table.reloadData();
  }
  if (clearsSelection_) {
    // indexPathsForSelectedRows returns a vector copy, so deselecting, which erases from the
    // selection, does not disturb the loop.
    for (auto& p : table.indexPathsForSelectedRows()) table.deselectRowAtIndexPath(p, animated);
  }
}

void UITableViewController::setEditing(bool editing, bool animated) {
  UIViewController::setEditing(editing, animated);
  tableView().setEditing(editing, animated);
}

}  // namespace platform
