// The filter panes and the filters sheet: what each row shows and reports, and what the sheet
// stores in its Filters object and tells its delegate.
#include "browse/FiltersViewController.h"

#include <gtest/gtest.h>

#include "BrowseFixture.h"
#include "browse/BrowseKeys.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UserInput.h"
#include "ui/Globals.h"

namespace {

using platform::NSIndexPath;
using platform::UserInput;

// Writes a set as "{a b c}" in the set's ascending order, e.g. {9, 4} gives "{4 9}" and an empty
// set "{}"; the size check is true only after the first id, since out holds just "{" until then.
std::string idsText(const std::set<int64_t>& ids) {
  std::string out = "{";
  for (int64_t id : ids) out += (out.size() > 1 ? " " : "") + std::to_string(id);
  return out + "}";
}

// Every row of a pane as "mark name" ("e" marked, "f" not).
std::string rowsText(platform::UITableView& table) {
  std::string out;
  const int rows = table.numberOfRowsInSection(0);
  for (int r = 0; r < rows; ++r) {
    // Each row is scrolled to before its cell is asked for, so rows below the window still yield a
    // cell; a row with no cell ends the text with a note instead of failing on a null cell.
    table.scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(r, 0),
                                 platform::UITableViewScrollPosition::none, false);
    auto cell = table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(r, 0));
    if (!cell) return out + " (row " + std::to_string(r) + " not shown)";
    // Tag 1 holds the row's mark and tag 2 its name, the two parts every row here is read by.
    auto mark = cell->viewWithTagAs<platform::UILabel>(1);
    auto name = cell->viewWithTagAs<platform::UILabel>(2);
    out += (out.empty() ? "" : ", ") + mark->text() + " " + name->text();
  }
  return out;
}

// Keeps the object of each call as well as a text of its three sets at that moment
// (municipalities, cuisines, prices, in that order), so a test can check that the sheet hands on
// the presenter's own Filters and not a copy.
class RecordingDelegate final : public FiltersDelegate {
 public:
  void filtersChanged(const std::shared_ptr<Filters>& filters) override {
    calls.push_back(filters.get());
    seen.push_back(idsText(filters->municipalities) + idsText(filters->cuisines) +
                   idsText(filters->prices));
  }
  std::vector<const Filters*> calls;
  std::vector<std::string> seen;
};

class FilterPanesTest : public test::BrowseTest {
 protected:
  template <typename Pane>
  std::shared_ptr<Pane> showPane(const char* scene) {
    auto pane = instantiate<Pane>(FiltersViewController::kStoryboard, scene);
    EXPECT_TRUE(pane);
    window_ = testing_support::showInWindow(pane);
    platform::runUntilIdle();
    return pane;
  }
  // The fields are set before the pane is shown, so its load reads them; every report from the
  // pane is appended to reports_ as set text.
  std::shared_ptr<FilterTableViewController> listPane(std::map<int64_t, std::string> entries,
                                                      std::set<int64_t> selected) {
    auto pane = instantiate<FilterTableViewController>(FiltersViewController::kStoryboard,
                                                       FiltersViewController::kListPaneScene);
    pane->entries = std::move(entries);
    pane->selected = std::move(selected);
    pane->updateCallback = [this](const std::set<int64_t>& ids) {
      reports_.push_back(idsText(ids));
    };
    window_ = testing_support::showInWindow(pane);
    platform::runUntilIdle();
    return pane;
  }
  std::vector<std::string> reports_;
};

TEST_F(FilterPanesTest, TheListShowsItsEntriesInNameOrderUnderTheAllRow) {
  auto pane = listPane({{1, "Zamora"}, {2, "\u00c1vila"}, {3, "Alcal\u00e1"}, {4, "alameda"}}, {3});
  // Row 0 is the All row, so entry i of this list is table row i + 1; the expected order puts
  // "alameda" after "Zamora" and "Ávila" between "Alcalá" and "Zamora".
  EXPECT_EQ(pane->entriesList, (std::vector<int64_t>{3, 2, 1, 4}));
  EXPECT_EQ(rowsText(pane->tableView()), "f All, e Alcal\u00e1, f \u00c1vila, f Zamora, f alameda");
  // The separator starts at the edge under the first row, indented under the others.
  auto insetOf = [&](int row) {
    auto cell = pane->tableView().cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
    for (auto& c : cell->contentView().constraints())
      if (c->identifier() == FilterTableViewController::kSeparatorConstraint) return c->constant();
    return -1.0;
  };
  // Scrolling to the top makes rows 0 and 1 visible, which insetOf needs because it asks the table
  // for shown cells.
  pane->tableView().scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0),
                                           platform::UITableViewScrollPosition::top, false);
  EXPECT_EQ(insetOf(0), 0);
  EXPECT_EQ(insetOf(1), 35);
  auto marked = pane->tableView().cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0));
  // A marked entry's name takes colour 68B213.
  EXPECT_EQ(marked->viewWithTagAs<platform::UILabel>(2)->textColor(), Globals::colour68B213());
  EXPECT_TRUE(reports_.empty());  // setting the fields reports nothing
}

TEST_F(FilterPanesTest, TapsToggleEntriesAndTheAllRowReportingTheWholeSelectionOnce) {
  auto pane = listPane({{1, "A"}, {2, "B"}, {3, "C"}}, {2});
  auto& table = pane->tableView();
  // Starting from {2}: A gives {1 2}; All with some marked gives all three; All again gives none;
  // C twice gives {3} then {}; one report per tap.
  UserInput::tapRow(table, NSIndexPath::indexPathForRow(1, 0));  // A on
  UserInput::tapRow(table, NSIndexPath::indexPathForRow(0, 0));  // some: all
  UserInput::tapRow(table, NSIndexPath::indexPathForRow(0, 0));  // all: none
  UserInput::tapRow(table, NSIndexPath::indexPathForRow(3, 0));  // C on
  UserInput::tapRow(table, NSIndexPath::indexPathForRow(3, 0));  // C off: empty
  EXPECT_EQ(reports_, (std::vector<std::string>{"{1 2}", "{1 2 3}", "{}", "{3}", "{}"}));
  // Clearing reports even though the selection is already empty, making six reports in all.
  pane->clear();
  EXPECT_EQ(reports_.back(), "{}");  // clear reports also when nothing was selected
  EXPECT_EQ(reports_.size(), 6u);
  EXPECT_EQ(rowsText(table), "f All, f A, f B, f C");
}

TEST_F(FilterPanesTest, OnlyRealEntriesCountTowardsAll) {
  // 99 is an old cuisine kept in the stored filters: it has no row and does not make "all".
  struct Case {
    std::set<int64_t> selected;
    bool allMarked;
    std::string afterAllTap;
  };
  // With rows only for 1 and 2: {1, 99} is not all, and an All tap reports {1 2}, dropping 99; {1,
  // 2, 99} is all, so the tap reports {}; {98, 99} holds no real entry, so the tap marks both
  // rows.
  const Case cases[] = {
      {{1, 99}, false, "{1 2}"},
      {{1, 2, 99}, true, "{}"},
      {{98, 99}, false, "{1 2}"},
  };
  for (const Case& c : cases) {
    reports_.clear();
    auto pane = listPane({{1, "A"}, {2, "B"}}, c.selected);
    EXPECT_EQ(pane->allSelected(), c.allMarked) << idsText(c.selected);
    EXPECT_EQ(rowsText(pane->tableView()).substr(0, 1), c.allMarked ? "e" : "f");
    UserInput::tapRow(pane->tableView(), NSIndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(reports_, std::vector<std::string>{c.afterAllTap}) << idsText(c.selected);
  }
}

TEST_F(FilterPanesTest, TheRowCountComesFromTheListShown) {
  auto pane = listPane({{1, "A"}, {2, "B"}}, {});
  // An owner that changes the entries after loading does not change the rows.
  pane->entries[3] = "C";
  pane->entries.erase(1);
  pane->tableView().reloadData();
  EXPECT_EQ(pane->tableView().numberOfRowsInSection(0), 3);
  EXPECT_EQ(rowsText(pane->tableView()), "f All, f , f B");
  // No entries: the all row alone, marked; a tap reports the empty set.
  auto empty = listPane({}, {});
  EXPECT_EQ(rowsText(empty->tableView()), "e All");
  UserInput::tapRow(empty->tableView(), NSIndexPath::indexPathForRow(0, 0));
  EXPECT_EQ(reports_.back(), "{}");
}

TEST_F(FilterPanesTest, ThePriceRanksReportIdentifiersBeforeTheConnectorsFollow) {
  auto pane = instantiate<PriceFilterTableViewController>(FiltersViewController::kStoryboard,
                                                          FiltersViewController::kPricePaneScene);
  using S = ConnectorState;
  std::vector<std::string> connectorsSeen;
  // The connector state is read inside the callback, so connectorsSeen shows what the pane drew at
  // the moment it reported.
  pane->updateCallback = [&](const std::set<int64_t>& ids) {
    reports_.push_back(idsText(ids));
    connectorsSeen.push_back(pane->connectors()[0].second == S::on ? "on" : "off");
  };
  // As the expectations here show, only 3 matches a price row (row 1), so 9 is dropped and
  // selected() holds {1}; setting the selection this way reports nothing.
  pane->selectPrices({3, 9});
  window_ = testing_support::showInWindow(pane);
  platform::runUntilIdle();
  EXPECT_TRUE(reports_.empty());
  EXPECT_EQ(pane->selected(), (std::set<int>{1}));
  // Row 0 reports 2 and row 4 reports 6, alongside row 1's 3; the connector between rows 0 and 1
  // turns on only after the report.
  UserInput::tapRow(pane->tableView(), NSIndexPath::indexPathForRow(0, 0));
  EXPECT_EQ(reports_.back(), "{2 3}");
  EXPECT_EQ(connectorsSeen.back(), "off");  // reported before the redraw
  EXPECT_EQ(pane->connectors()[0].second, S::on);
  EXPECT_EQ(pane->connectors()[1].first, S::on);
  UserInput::tapRow(pane->tableView(), NSIndexPath::indexPathForRow(4, 0));
  EXPECT_EQ(reports_.back(), "{2 3 6}");
  // Row 1's tag 3 joins it to marked row 0 and is green; its tag 4 leads to unmarked row 2 and is
  // grey; row 0 has no row above, so its tag 3 is hidden.
  auto cell = pane->tableView().cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0));
  EXPECT_EQ(cell->viewWithTagAs<platform::UILabel>(2)->text(), "e");
  EXPECT_EQ(cell->viewWithTag(3)->backgroundColor(), Globals::colour68B213());
  EXPECT_EQ(cell->viewWithTag(4)->backgroundColor(), Globals::colourF0ede8());
  EXPECT_TRUE(pane->tableView()
                  .cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0))
                  ->viewWithTag(3)
                  ->isHidden());
  pane->clear();
  EXPECT_EQ(reports_.back(), "{}");
  // After clearing, every connector is off, except the first row's upper one and the last row's
  // lower one, which stay hidden.
  for (size_t row = 0; row < 5; ++row) {
    EXPECT_EQ(pane->connectors()[row].first, row == 0 ? S::hidden : S::off);
    EXPECT_EQ(pane->connectors()[row].second, row == 4 ? S::hidden : S::off);
  }
  // A price policy change reports the selection once more: tap, tap, clear, then this one make
  // four.
  pane->pricePolicyChanged();
  EXPECT_EQ(reports_.size(), 4u);
}

class FiltersSheetTest : public test::BrowseTest {
 protected:
  // Guide, province and the stored filters are all written before the sheet is made and shown,
  // since it reads them while loading; 11 is the stored municipality and 9 a price with no row.
  void open(int64_t province = 1) {
    writeGuide(test::browseGuide());
    platform::NSUserDefaults::standardUserDefaults().setInteger(browsekeys::kProvince, province);
    filters_->municipalities = {11};
    filters_->prices = {4, 9};
    sheet_ = instantiate<FiltersViewController>(FiltersViewController::kStoryboard,
                                                FiltersViewController::kScene);
    ASSERT_TRUE(sheet_);
    sheet_->filters = filters_;
    sheet_->filtersDelegate = delegate_;
    window_ = testing_support::showInWindow(sheet_);
    platform::runUntilIdle();
  }
  // One character per dot, "o" shown and "-" hidden, for location, cuisines and price, then "
  // clear" while the clear-all button is visible.
  std::string dots() {
    std::string out;
    for (auto* dot : {&sheet_->locationDot, &sheet_->cuisinesDot, &sheet_->priceDot})
      out += dot->lock()->isHidden() ? "-" : "o";
    return out + (sheet_->clearAllButton.lock()->isHidden() ? "" : " clear");
  }
  platform::UITableView& shownPane() {
    auto container = sheet_->containerView.lock();
    // The container holds the current pane's table as its first subview.
    return *std::dynamic_pointer_cast<platform::UITableView>(container->subviews().at(0));
  }

  std::shared_ptr<Filters> filters_ = std::make_shared<Filters>();
  std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
  std::shared_ptr<FiltersViewController> sheet_;
};

TEST_F(FiltersSheetTest, OpensOnTheMunicipalitiesOfTheProvinceWithTheStoredSelection) {
  open();
  EXPECT_EQ(sheet_->locationButton.lock()->titleColorForState(platform::UIControlState::normal),
            Globals::colour68B213());
  EXPECT_EQ(sheet_->priceButton.lock()->titleColorForState(platform::UIControlState::normal),
            Globals::colourA29476());
  EXPECT_EQ(&shownPane(), &sheet_->locationVC()->tableView());
  EXPECT_EQ(rowsText(shownPane()), "f All, f Plaza, e Vedado");
  // Location and price hold stored values and cuisines none, so only its dot is hidden.
  EXPECT_EQ(dots(), "o-o clear");
  EXPECT_EQ(sheet_->filtersLabel.lock()->text(), "Filters");
  UserInput::tap(*sheet_->cuisinesButton.lock());
  EXPECT_EQ(&shownPane(), &sheet_->cuisinesVC()->tableView());
  EXPECT_EQ(shownPane().frame(), sheet_->containerView.lock()->bounds());
  UserInput::tap(*sheet_->filterButton.lock());
  // Moving between panes and closing the sheet with the filter button leave the delegate uncalled.
  EXPECT_TRUE(delegate_->calls.empty());  // opening and closing report nothing
}

TEST_F(FiltersSheetTest, EachChangeIsStoredInThePresentersObjectAndReportedOnce) {
  open();
  UserInput::tapRow(sheet_->locationVC()->tableView(), NSIndexPath::indexPathForRow(1, 0));
  UserInput::tap(*sheet_->priceButton.lock());
  UserInput::tapRow(sheet_->priceVC()->tableView(), NSIndexPath::indexPathForRow(0, 0));
  // Row 1 adds Plaza (10) to {11}; price row 0 adds 2, and 9, having no row, drops out, leaving {2
  // 4}.
  EXPECT_EQ(delegate_->seen, (std::vector<std::string>{"{10 11}{}{4 9}", "{10 11}{}{2 4}"}));
  EXPECT_EQ(delegate_->calls, (std::vector<const Filters*>{filters_.get(), filters_.get()}));
  // With apply false, the cuisine tap still fills filters_ (three cuisines) and lights its dot,
  // but the delegate hears nothing.
  sheet_->apply = false;
  UserInput::tap(*sheet_->cuisinesButton.lock());
  UserInput::tapRow(sheet_->cuisinesVC()->tableView(), NSIndexPath::indexPathForRow(0, 0));
  EXPECT_EQ(delegate_->calls.size(), 2u);
  EXPECT_EQ(filters_->cuisines.size(), 3u);
  EXPECT_EQ(dots(), "ooo clear");
}

TEST_F(FiltersSheetTest, ClearAllReportsOnceWithEverySetEmpty) {
  open();
  UserInput::tap(*sheet_->clearAllButton.lock());
  // One report with all three sets empty; every dot and the clear-all button are then hidden.
  EXPECT_EQ(delegate_->seen, std::vector<std::string>{"{}{}{}"});
  EXPECT_EQ(dots(), "---");
  EXPECT_TRUE(filters_->isEmpty());
  EXPECT_EQ(rowsText(sheet_->locationVC()->tableView()), "f All, f Plaza, f Vedado");
  // Called directly with nothing set, it still reports once.
  sheet_->clearAllFilters();  // with nothing set, still one report
  EXPECT_EQ(delegate_->seen.size(), 2u);
}

TEST_F(FiltersSheetTest, AProvinceNotInTheGuideListsNoMunicipality) {
  open(77);
  // Province 77 has no municipalities in the guide, so the pane shows only a marked All row, and
  // the stored 11 gets no row.
  EXPECT_EQ(rowsText(shownPane()), "e All");  // no entries: all of none; 11 has no row
  UserInput::tap(*sheet_->cuisinesButton.lock());
  EXPECT_EQ(shownPane().numberOfRowsInSection(0), 4);  // the guide's three cuisines
}

TEST_F(FiltersSheetTest, ALanguageChangeRenamesTheSheetButNotThePanes) {
  open();
  platform::Localization::shared().setCurrentLanguage("es");
  platform::runUntilIdle();
  // The sheet's own texts change once the run loop has handled the language change, without a
  // reload.
  EXPECT_EQ(sheet_->filtersLabel.lock()->text(), "Filtros");
  EXPECT_EQ(sheet_->clearAllButton.lock()->titleForState(platform::UIControlState::normal),
            "Borrar todo");
  shownPane().reloadData();
  // The first row follows at its next redraw; the names stay those the pane was given.
  EXPECT_EQ(rowsText(shownPane()), "f Todos, f Plaza, e Vedado");
}

}  // namespace
