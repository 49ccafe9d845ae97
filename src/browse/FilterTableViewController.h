// The list filter: a multi-select pane of named entries (the municipalities of the current
// province, or the guide's cuisines) under a first row that selects all or none.
//
// The owner sets `entries`, an initial `selected` and `updateCallback` before the view loads.
// Loading fixes `entriesList`, the identifiers in name order (NameOrder.h); the table has one row
// per entry of that list plus the first row. Row 0 shows the marked state when every entry of
// the list is selected (identifiers in `selected` that are no entry, such as an old cuisine,
// do not count); a tap on it selects every entry, or none when all were selected. A tap on an
// entry toggles it. After each tap, and on clear(), the whole table is redrawn and the pane
// reports its whole selection once through `updateCallback`; setting the fields reports nothing.
// The scene: "location-filter-view-controller" of the storyboard "Filtros", with the row
// prototype "location-filter-cell" holding the mark (tag 1), the name (tag 2) and, in its content
// view, the constraints named "separator-left-constraint" (the separator's left inset).
// Thread contract: main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/uikit/UITableViewController.h"

class FilterTableViewController : public platform::UITableViewController {
 public:
  using UpdateCallback = std::function<void(const std::set<int64_t>&)>;
  static constexpr const char* kCellIdentifier = "location-filter-cell";
  static constexpr const char* kSeparatorConstraint = "separator-left-constraint";
  static constexpr platform::CGFloat kEntrySeparatorInset = 35;

  // Identifier to display name; set by the owner before the view loads, unchanged afterwards.
  std::map<int64_t, std::string> entries;
  // The identifiers of `entries` in display order; built when the view loads.
  std::vector<int64_t> entriesList;
  // The selected identifiers.
  std::set<int64_t> selected;
  // Hears the whole selection after every change; does nothing until the owner replaces it.
  UpdateCallback updateCallback = [](const std::set<int64_t>&) {};

  void viewDidLoad() override;
  // Selects nothing, redraws and reports (also when nothing was selected).
  void clear();
  // Whether every entry of the list is selected (the first row's mark).
  bool allSelected() const;

  int numberOfRowsInSection(platform::UITableView& table, int section) override;
  std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(
      platform::UITableView& table, const platform::NSIndexPath& indexPath) override;
  void didSelectRowAtIndexPath(platform::UITableView& table,
                               const platform::NSIndexPath& indexPath) override;
};
