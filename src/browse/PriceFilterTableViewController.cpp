/*
 * Drives the price filter pane. Taps toggle row positions in selected_. refreshConnectors derives
 * each row's upper and lower connector from those positions. callback maps the positions back to
 * rank identifiers for updateCallback. cellForRowAtIndexPath only reads connectors_, so the
 * connectors must be refreshed before a reload for the cells to show new joins.
 */
#include "browse/PriceFilterTableViewController.h"

#include "browse/FilterMarks.h"
#include "platform/foundation/Localization.h"
#include "platform/uikit/UILabel.h"

using platform::NSIndexPath;
using platform::UITableView;

namespace {

// The order of this list is the row order, and the row index is also used to find a rank's
// identifier. Each name is looked up in the current localisation when the pane is built.
std::vector<std::pair<int64_t, std::string>> localizedRanks() {
  const platform::Localization& l = platform::Localization::shared();
  return {{2, l.localized("filters_price_rank_upto_7")},
          {3, l.localized("filters_price_rank_7_to_14")},
          {4, l.localized("filters_price_rank_14_to_21")},
          {5, l.localized("filters_price_rank_21_to_29")},
          {6, l.localized("filters_price_rank_over_29")}};
}

// A cell without that tag gives a null view, which is skipped. A hidden connector keeps its last
// colour, since only on and off set one.
void showConnector(platform::UIView* view, ConnectorState state) {
  if (!view) return;
  view->setHidden(state == ConnectorState::hidden);
  if (state == ConnectorState::on) view->setBackgroundColor(Globals::colour68B213());
  if (state == ConnectorState::off) view->setBackgroundColor(Globals::colourF0ede8());
}

}  // namespace

PriceFilterTableViewController::PriceFilterTableViewController() : price_ranks_(localizedRanks()) {
  using S = ConnectorState;
  // The outer ends start hidden and stay hidden: refreshConnectors writes only the lower side of
  // rows 0 to 3 and the upper side of rows 1 to 4.
  connectors_ = {{{S::hidden, S::off},
                  {S::off, S::off},
                  {S::off, S::off},
                  {S::off, S::off},
                  {S::off, S::hidden}}};
}

void PriceFilterTableViewController::viewDidLoad() {
  UITableViewController::viewDidLoad();
  tableView().setRowHeight(platform::UITableViewAutomaticDimension);
  tableView().setEstimatedRowHeight(kEstimatedRowHeight);
  refreshConnectors();
}

void PriceFilterTableViewController::selectPrices(const std::set<int64_t>& prices) {
  for (size_t row = 0; row < price_ranks_.size(); ++row) {
    // Identifiers are matched to rows through their position in price_ranks_. Rows are only added,
    // so any earlier selection stays.
    if (prices.count(price_ranks_[row].first)) selected_.insert(static_cast<int>(row));
  }
}

void PriceFilterTableViewController::refreshConnectors() {
  // Each inner joint is written on both of its rows. For example, with rows 1 and 2 selected, row
  // 1's lower connector and row 2's upper connector turn on, and every other inner side turns off.
  for (int row = 0; row + 1 < static_cast<int>(kRanks); ++row) {
    const bool joined = selected_.count(row) && selected_.count(row + 1);
    const ConnectorState state = joined ? ConnectorState::on : ConnectorState::off;
    connectors_[static_cast<size_t>(row)].second = state;
    connectors_[static_cast<size_t>(row + 1)].first = state;
  }
}

void PriceFilterTableViewController::callback() {
  std::set<int64_t> ids;
  // selected_ is ordered, so the identifiers are gathered in row order. selectPrices and
  // didSelectRowAtIndexPath insert only rows below kRanks, so the index stays within price_ranks_.
  for (int row : selected_) ids.insert(price_ranks_[static_cast<size_t>(row)].first);
  updateCallback(ids);
}

void PriceFilterTableViewController::clear() {
  selected_.clear();
  refreshConnectors();
  tableView().reloadData();
  callback();
}

void PriceFilterTableViewController::pricePolicyChanged() {
  callback();
}

int PriceFilterTableViewController::numberOfRowsInSection(UITableView&, int) {
  return static_cast<int>(kRanks);
}

std::shared_ptr<platform::UITableViewCell> PriceFilterTableViewController::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
  auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier, indexPath);
  const auto row = static_cast<size_t>(indexPath.row);
  // A row past the ranks gets the dequeued cell unchanged.
  if (row >= kRanks) return cell;
  auto name = cell->viewWithTagAs<platform::UILabel>(1);
  auto mark = cell->viewWithTagAs<platform::UILabel>(2);
  if (name) name->setText(price_ranks_[row].second);
  // The mark is drawn only when both labels exist.
  if (name && mark) showFilterMark(*mark, *name, selected_.count(indexPath.row) > 0);
  showConnector(cell->viewWithTag(3).get(), connectors_[row].first);
  showConnector(cell->viewWithTag(4).get(), connectors_[row].second);
  return cell;
}

void PriceFilterTableViewController::didSelectRowAtIndexPath(UITableView& table,
                                                             const NSIndexPath& indexPath) {
  const int row = indexPath.row;
  if (row < 0 || row >= static_cast<int>(kRanks)) return;
  // erase returns 0 when the row was not selected, so this one line toggles the row.
  if (!selected_.erase(row)) selected_.insert(row);
  callback();
  // Connectors are refreshed before the reload, so the redrawn cells show the new joins.
  refreshConnectors();
  table.reloadData();
}
