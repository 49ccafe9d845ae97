// The price filter: the five price ranks of the guide, cheapest first, any of which can be
// selected, with connector bars that join the marks of neighbouring selected rows.
//
// The selection is kept as row positions and reported as price-rank identifiers (2 to 6) through
// `updateCallback`: after every tap (before the pane redraws), on clear() (after it redraws) and
// on pricePolicyChanged. selectPrices gives the initial selection silently. The connector above
// the first row and the one below the last stay hidden; an inner connector is on exactly when
// both rows it joins are selected. The rank names are localised once, when the pane is created.
// The scene: "price-filter-view-controller" of the storyboard "Filtros", with the row prototype
// "price-filter-cell" holding the name (tag 1), the mark (tag 2) and the upper and lower
// connector views (tags 3 and 4).
// Thread contract: main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/uikit/UITableViewController.h"

enum class ConnectorState { hidden, on, off };

class PriceFilterTableViewController : public platform::UITableViewController {
 public:
  using UpdateCallback = std::function<void(const std::set<int64_t>&)>;
  static constexpr const char* kCellIdentifier = "price-filter-cell";
  static constexpr size_t kRanks = 5;
  static constexpr platform::CGFloat kEstimatedRowHeight = 45;

  PriceFilterTableViewController();

  // (identifier, name) of the ranks in row order.
  const std::vector<std::pair<int64_t, std::string>>& priceRanks() const { return price_ranks_; }
  // The selected rows.
  const std::set<int>& selected() const { return selected_; }
  // (upper, lower) connector of each row.
  const std::array<std::pair<ConnectorState, ConnectorState>, kRanks>& connectors() const {
    return connectors_;
  }
  UpdateCallback updateCallback = [](const std::set<int64_t>&) {};

  void viewDidLoad() override;
  // Adds the rows of the ranks whose identifiers are in `prices` (others are ignored); no
  // redraw, no report.
  void selectPrices(const std::set<int64_t>& prices);
  // Selects nothing, redraws and reports (also when nothing was selected).
  void clear();
  // Reports the identifiers of the selected rows.
  void callback();
  void refreshConnectors();
  // The action of a control of the pane's layout: reports the selection once more.
  void pricePolicyChanged();

  int numberOfRowsInSection(platform::UITableView& table, int section) override;
  std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(
      platform::UITableView& table, const platform::NSIndexPath& indexPath) override;
  void didSelectRowAtIndexPath(platform::UITableView& table,
                               const platform::NSIndexPath& indexPath) override;

 private:
  const std::vector<std::pair<int64_t, std::string>> price_ranks_;
  std::set<int> selected_;
  std::array<std::pair<ConnectorState, ConnectorState>, kRanks> connectors_;
};
