// Selection, user input and test inspection of a table view.
#include <algorithm>

#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"

namespace platform {

// --- Selection.

std::optional<NSIndexPath> UITableView::indexPathForSelectedRow() const {
  // Returns whichever path comes first in selected_'s iteration order.
  if (selected_.empty()) return std::nullopt;
  return *selected_.begin();
}

std::vector<NSIndexPath> UITableView::indexPathsForSelectedRows() const {
  return {selected_.begin(), selected_.end()};
}

void UITableView::selectRowAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated,
                                       UITableViewScrollPosition position) {
  if (!indexPath) {
    // A null path deselects every selected row.
    for (auto p : indexPathsForSelectedRows()) deselectRowAtIndexPath(p, animated);
    return;
  }
  checkIndexPath(*indexPath, "select");
  if (!allowsMultipleSelection_) {
    // Loops over a vector copy because deselecting erases from selected_.
    for (auto p : indexPathsForSelectedRows()) {
      if (p != *indexPath) deselectRowAtIndexPath(p, animated);
    }
  }
  selected_.insert(*indexPath);
  // The selection is recorded even for off-screen rows; only a visible cell is told to show it.
  if (auto it = visible_.find(*indexPath); it != visible_.end())
    it->second->setSelected(true, animated);
  if (position != UITableViewScrollPosition::none)
    scrollToRowAtIndexPath(*indexPath, position, animated);
}

void UITableView::deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated) {
  selected_.erase(indexPath);
  if (auto it = visible_.find(indexPath); it != visible_.end())
    it->second->setSelected(false, animated);
}

void UITableView::setEditing(bool editing, bool animated) {
  editing_ = editing;
  // Changing the editing mode dismisses any pending delete confirmation.
  deleteConfirmation_.reset();
  for (auto& [p, c] : visible_) c->setEditing(editing, animated);
}

std::string UITableView::whyRowNotSelectable(const NSIndexPath& indexPath) {
  // An empty string means the row can be selected. Table-wide reasons are checked before the row
  // range.
  if (!isVisibleOnScreen()) return "the table cannot be tapped: " + whyNotVisible();
  if (!isUserInteractionEnabled()) return debugDescription() + " does not take user interaction";
  // If allowsSelection is false but the table is editing and allows selection during editing, this
  // check passes.
  if (!allowsSelection_ && !(editing_ && allowsSelectionDuringEditing_)) {
    return debugDescription() + " does not allow selection";
  }
  if (editing_ && !allowsSelectionDuringEditing_) {
    return debugDescription() + " is editing and does not allow selection during editing";
  }
  // rowCounts_ is refreshed before the range checks read it.
  ensureCounts();
  if (indexPath.section < 0 || size_t(indexPath.section) >= rowCounts_.size()) {
    return "the table has no section " + std::to_string(indexPath.section) + " (it has " +
           std::to_string(rowCounts_.size()) + ")";
  }
  if (indexPath.row < 0 || indexPath.row >= rowCounts_[size_t(indexPath.section)]) {
    return "the table has no row " + indexPath.toString() + " (section " +
           std::to_string(indexPath.section) + " has " +
           std::to_string(rowCounts_[size_t(indexPath.section)]) + " rows)";
  }
  return "";
}

void UITableView::userSelectRow(const NSIndexPath& indexPath) {
  requireMainThread("UITableView::userSelectRow");
  // Holds a shared reference, if the table has one, so the table outlives delegate callbacks that
  // might release it.
  auto keepAlive = weak_from_this().lock();
  layoutIfNeeded();
  // An off-screen row is scrolled into view and laid out so that cellForRowAtIndexPath can find
  // its cell.
  if (!visible_.count(indexPath)) {
    scrollToRowAtIndexPath(indexPath, UITableViewScrollPosition::none, false);
    layoutIfNeeded();
  }
  if (deleteConfirmation_) {
    // The first tap after a "Delete" button showed only hides it, as on the platform.
    deleteConfirmation_.reset();
    return;
  }
  // The delegate can veto the highlight, and that cancels the whole tap.
  if (delegate_ && !delegate_->shouldHighlightRowAtIndexPath(*this, indexPath)) return;
  if (auto cell = cellForRowAtIndexPath(indexPath)) {
    // The highlight is turned on and then off at once, without animation.
    cell->setHighlighted(true, false);
    cell->setHighlighted(false, false);
  }
  std::optional<NSIndexPath> target =
      delegate_ ? delegate_->willSelectRowAtIndexPath(*this, indexPath) : indexPath;
  if (!target) return;
  auto deselect = [&](const NSIndexPath& p) {
    // Deselections also go through the delegate, which can redirect or cancel each one.
    std::optional<NSIndexPath> d = delegate_ ? delegate_->willDeselectRowAtIndexPath(*this, p) : p;
    if (!d) return;
    deselectRowAtIndexPath(*d, false);
    if (delegate_) delegate_->didDeselectRowAtIndexPath(*this, *d);
  };
  // With multiple selection, tapping a row that is already selected toggles it off and selects
  // nothing.
  if (allowsMultipleSelection_ && selected_.count(*target)) {
    deselect(*target);
    return;
  }
  if (!allowsMultipleSelection_) {
    for (auto p : indexPathsForSelectedRows()) {
      if (p != *target) deselect(p);
    }
  }
  // The selection is applied without animation or scrolling.
  selectRowAtIndexPath(*target, false, UITableViewScrollPosition::none);
  if (auto cell = cellForRowAtIndexPath(*target); cell && cell->selectionAction()) {
    // Calls a copy of the action, so the callable stays alive even if calling it reassigns the
    // cell's selectionAction.
    auto action = cell->selectionAction();
    action(*cell);
  }
  if (delegate_) delegate_->didSelectRowAtIndexPath(*this, *target);
}

void UITableView::userCommitDelete(const NSIndexPath& indexPath) {
  // Runs before anything else. The confirmation is cleared even when the data source refuses the
  // edit.
  checkIndexPath(indexPath, "delete");
  deleteConfirmation_.reset();
  if (!dataSource_ || !dataSource_->canEditRowAtIndexPath(*this, indexPath)) return;
  auto keepAlive = weak_from_this().lock();
  dataSource_->commitEditingStyle(*this, UITableViewCellEditingStyle::deleteStyle, indexPath);
}

bool UITableView::showsDeleteControl(const NSIndexPath& indexPath) {
  // Delete controls appear only while editing, judged by the non-swipe rules.
  return editing_ && whyNoDeleteConfirmation(indexPath, false).empty();
}

std::string UITableView::whyNoDeleteConfirmation(const NSIndexPath& indexPath, bool bySwipe) {
  ensureCounts();
  // The row range is checked first, then that the mode matches (a swipe needs non-editing, a
  // control needs editing), then the data source's answers.
  if (indexPath.section < 0 || size_t(indexPath.section) >= rowCounts_.size() ||
      indexPath.row < 0 || indexPath.row >= rowCounts_[size_t(indexPath.section)]) {
    return "the table has no row " + indexPath.toString();
  }
  if (bySwipe && editing_) return debugDescription() + " is editing: its rows show delete controls";
  if (!bySwipe && !editing_) return debugDescription() + " is not editing";
  if (!dataSource_) return debugDescription() + " has no data source";
  if (bySwipe && !dataSource_->implementsCommitEditingStyle()) {
    return debugDescription() + " does not delete rows by a swipe";
  }
  if (!dataSource_->canEditRowAtIndexPath(*this, indexPath)) {
    return "row " + indexPath.toString() + " cannot be edited";
  }
  const UITableViewCellEditingStyle style =
      delegate_ ? delegate_->editingStyleForRowAtIndexPath(*this, indexPath)
                : UITableViewCellEditingStyle::deleteStyle;
  if (style != UITableViewCellEditingStyle::deleteStyle) {
    return "row " + indexPath.toString() + " has no delete control";
  }
  return "";
}

void UITableView::userShowDeleteConfirmation(const NSIndexPath& indexPath) {
  // Only records the path; nothing here checks whyNoDeleteConfirmation. The next userSelectRow tap
  // or an editing change clears it.
  deleteConfirmation_ = indexPath;
}

void UITableView::userHideDeleteConfirmation() {
  deleteConfirmation_.reset();
}

// --- Inspection.

size_t UITableView::cellsCreated(const std::string& identifier) const {
  // Uses find, so an unknown identifier reads 0 without adding a map entry.
  auto it = created_.find(identifier);
  return it == created_.end() ? 0 : it->second;
}

size_t UITableView::reusePoolSize(const std::string& identifier) const {
  auto it = pool_.find(identifier);
  return it == pool_.end() ? 0 : it->second.size();
}

std::string UITableView::updatesText() const {
  std::string out;
  for (auto& u : updates_) {
    // One update per line, with no trailing newline; with no updates the result is empty.
    if (!out.empty()) out += "\n";
    out += u.toString();
  }
  return out;
}

}  // namespace platform
