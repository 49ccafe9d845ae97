/*
 * Drives the list filter's table, where row 0 is the all-or-none row and row r shows
 * entriesList[r-1]. viewDidLoad fixes the sorted identifier list once. Cell drawing reads that
 * list with `entries` and `selected`, and each tap changes `selected`, reloads every row and
 * reports the whole set.
 */
#include "browse/FilterTableViewController.h"

#include "browse/FilterMarks.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NameOrder.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UILabel.h"

using platform::NSIndexPath;
using platform::UITableView;

void FilterTableViewController::viewDidLoad() {
  UITableViewController::viewDidLoad();
  entriesList.clear();
  // Map order gives ascending identifiers, which sortByName then reorders by display name.
  for (const auto& [id, name] : entries) entriesList.push_back(id);
  platform::sortByName(entriesList,
                       [this](int64_t id) -> const std::string& { return entries.at(id); });
}

bool FilterTableViewController::allSelected() const {
  size_t chosen = 0;
  // Only listed identifiers are counted, so stale selected ids cannot make the totals match. An
  // empty list counts as all selected (0 == 0).
  for (int64_t id : entriesList) chosen += selected.count(id);
  return chosen == entriesList.size();
}

void FilterTableViewController::clear() {
  selected.clear();
  tableView().reloadData();
  updateCallback(selected);
}

int FilterTableViewController::numberOfRowsInSection(UITableView&, int) {
  // One row more than the entries, for the all row: three entries give four rows.
  return static_cast<int>(entriesList.size()) + 1;
}

std::shared_ptr<platform::UITableViewCell> FilterTableViewController::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
  auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier, indexPath);
  const int row = indexPath.row;
  for (const auto& constraint : cell->contentView().constraints()) {
    // Row 0's separator runs to the edge and entry rows are inset. This is set on every dequeue
    // because cells are reused.
    if (constraint->identifier() == kSeparatorConstraint)
      constraint->setConstant(row == 0 ? 0 : kEntrySeparatorInset);
  }
  std::string name;
  bool marked = false;
  if (row == 0) {
    name = platform::Localization::shared().localized("filters_row_all");
    marked = allSelected();
  } else if (static_cast<size_t>(row - 1) < entriesList.size()) {
    const int64_t id = entriesList[static_cast<size_t>(row - 1)];
    if (auto entry = entries.find(id); entry != entries.end()) name = entry->second;
    marked = selected.count(id) > 0;
  }
  auto mark = cell->viewWithTagAs<platform::UILabel>(1);
  auto label = cell->viewWithTagAs<platform::UILabel>(2);
  if (label) label->setText(name);
  if (mark && label) showFilterMark(*mark, *label, marked);
  return cell;
}

void FilterTableViewController::didSelectRowAtIndexPath(UITableView& table,
                                                        const NSIndexPath& indexPath) {
  const int row = indexPath.row;
  if (row == 0) {
    // When all are selected the tap empties the set; otherwise it replaces the set with exactly
    // the listed ids, dropping stale ones.
    if (allSelected()) {
      selected.clear();
    } else {
      selected = std::set<int64_t>(entriesList.begin(), entriesList.end());
    }
  } else if (static_cast<size_t>(row - 1) < entriesList.size()) {
    const int64_t id = entriesList[static_cast<size_t>(row - 1)];
    // erase answers 0 when the id was absent, and then the id is inserted instead.
    if (!selected.erase(id)) selected.insert(id);
  } else {
    // Rows past the list change nothing and report nothing.
    return;
  }
  table.reloadData();
  updateCallback(selected);
}
