/*
 * Shows UserDefaultsViewerModel's key and value pairs in a table whose rows size to their text.
 * The table's delete action becomes a model deletion with matching row animations. The model reads
 * the defaults at load and again inside each deletion.
 */
#include "app/UserDefaultsTableViewController.h"

#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UILabel.h"
#include "ui/SettingNotSaved.h"

using platform::NSIndexPath;

UserDefaultsTableViewController::UserDefaultsTableViewController()
    : defaults_(platform::NSUserDefaults::standardUserDefaults()), model_(defaults_) {}

void UserDefaultsTableViewController::viewDidLoad() {
  UITableViewController::viewDidLoad();
  // Automatic height with an estimate of 100 lets long values wrap over several lines.
  tableView().setRowHeight(platform::UITableViewAutomaticDimension);
  tableView().setEstimatedRowHeight(100);
  auto edit = editButtonItem();
  edit->setTintColor(platform::UIColor::whiteColor());
  // The standard edit button switches the table into editing, which shows the delete controls.
  navigationItem().setRightBarButtonItem(edit);
  loadPairs();
}

int UserDefaultsTableViewController::numberOfRowsInSection(platform::UITableView&, int) {
  return static_cast<int>(model_.pairs().size());
}

std::shared_ptr<platform::UITableViewCell> UserDefaultsTableViewController::cellForRowAtIndexPath(
    platform::UITableView& table, const NSIndexPath& indexPath) {
  auto cell = table.dequeueReusableCellWithIdentifier("user-default-cell", indexPath);
  if (auto key = cell->viewWithTagAs<platform::UILabel>(1))
    key->setText(model_.keyAt(indexPath.row));
  if (auto value = cell->viewWithTagAs<platform::UILabel>(2))
    value->setText(model_.valueTextAt(indexPath.row));
  return cell;
}

bool UserDefaultsTableViewController::canEditRowAtIndexPath(platform::UITableView&,
                                                            const NSIndexPath& indexPath) {
  // A forced key cannot be removed, so its row offers no delete.
  return model_.canEdit(indexPath.row);
}

void UserDefaultsTableViewController::commitEditingStyle(
    platform::UITableView& table, platform::UITableViewCellEditingStyle style,
    const NSIndexPath& indexPath) {
  // Only deletion is handled; any other editing style does nothing.
  if (style != platform::UITableViewCellEditingStyle::deleteStyle) return;
  table.beginUpdates();
  // The model removes the key and reloads inside the update block, so its new row count agrees
  // with the animations.
  const UserDefaultsViewerModel::Deletion deletion = model_.deleteRow(indexPath.row);
  table.deleteRowsAtIndexPaths({indexPath}, platform::UITableViewRowAnimation::fade);
  // If the key still has a value after removal, the row is deleted and inserted again in the same
  // place, so the table shows the value that remains.
  if (deletion.reinserted)
    table.insertRowsAtIndexPaths({indexPath}, platform::UITableViewRowAnimation::fade);
  table.endUpdates();
  // Reports whether the removal was saved once the update block is closed.
  setting_not_saved::tell(*this, deletion.saved);
}
