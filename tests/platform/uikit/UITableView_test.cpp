/*
 * Tests the table view against ListSource, which acts as both data source and delegate. It holds
 * sections of row titles and optional per-row heights and estimates, and it logs the calls it
 * receives. The fixture builds a 320 by 440 table with a "row" cell factory. With 44-point rows,
 * ten rows fill the frame, and visibleRows() joins the titles of the visible cells. Tests set
 * source_.sections and then query the table, which lays out on demand. The batch-update test
 * builds a fresh table for each case and checks either the rows shown or the exception and console
 * text.
 */
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewAnimation.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIKitErrors.h"
#include "platform/uikit/UITableViewController.h"
#include "platform/uikit/UserInput.h"
#include "support/UIKitTesting.h"

namespace platform {
namespace {

using testing_support::CallLog;
using testing_support::showInWindow;

// A list of sections of row titles; logs what the table asks.
class ListSource : public UITableViewDataSource, public UITableViewDelegate {
 public:
  // Starts with one empty section, so the table sees one section with no rows until a test fills
  // it.
  std::vector<std::vector<std::string>> sections{{}};
  // Rows with no entry here take the table's rowHeight().
  std::map<NSIndexPath, CGFloat> heights;
  CallLog log;
  // Cleared by tests that care only about reuse counts, to keep cell requests out of the log.
  bool logCells = true;

  int numberOfSectionsInTableView(UITableView&) override { return int(sections.size()); }
  int numberOfRowsInSection(UITableView&, int section) override {
    return int(sections[size_t(section)].size());
  }
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                         const NSIndexPath& path) override {
    // Logged before dequeueing, so the log shows exactly which rows the table asked for, and in
    // what order.
    if (logCells) log.add("cell " + path.toString());
    auto cell = table.dequeueReusableCellWithIdentifier("row", path);
    cell->textLabel().setText(sections[size_t(path.section)][size_t(path.row)]);
    return cell;
  }
  std::optional<std::string> titleForHeaderInSection(UITableView&, int section) override {
    return "S" + std::to_string(section);
  }
  std::vector<std::string> sectionIndexTitlesForTableView(UITableView&) override {
    std::vector<std::string> titles;
    for (size_t s = 0; s < sections.size(); ++s) titles.push_back("S" + std::to_string(s));
    return titles;
  }
  CGFloat heightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override {
    auto it = heights.find(path);
    return it == heights.end() ? table.rowHeight() : it->second;
  }
  // Headers take no space, so row positions below are whole multiples of the row heights. Titled
  // overrides this.
  CGFloat heightForHeaderInSection(UITableView&, int) override { return 0; }
  // Rows with no entry here take the table's estimatedRowHeight().
  std::map<NSIndexPath, CGFloat> estimates;
  CGFloat estimatedHeightForRowAtIndexPath(UITableView& table, const NSIndexPath& path) override {
    auto it = estimates.find(path);
    return it == estimates.end() ? table.estimatedRowHeight() : it->second;
  }
  std::optional<NSIndexPath> willSelectRowAtIndexPath(UITableView&, const NSIndexPath& p) override {
    log.add("willSelect " + p.toString());
    // Returning the same path lets the selection go ahead on the tapped row.
    return p;
  }
  void didSelectRowAtIndexPath(UITableView&, const NSIndexPath& p) override {
    log.add("didSelect " + p.toString());
  }
  void didDeselectRowAtIndexPath(UITableView&, const NSIndexPath& p) override {
    log.add("didDeselect " + p.toString());
  }
};

// For example, rows(3) gives r0 r1 r2, and rows(20, "a") gives a0 to a19.
std::vector<std::string> rows(int n, const std::string& prefix = "r") {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

class UITableViewTest : public ::testing::Test {
 protected:
  UITableViewTest() {
    // The factory is registered before the data source, so the first layout can already dequeue
    // cells.
    table_->registerCellFactory("row", [] { return std::make_shared<UITableViewCell>(); });
    table_->setDataSource(&source_);
    table_->setDelegate(&source_);
  }
  std::string visibleRows() {
    std::string out;
    for (auto& p : table_->indexPathsForVisibleRows()) {
      out += (out.empty() ? "" : " ") + table_->cellForRowAtIndexPath(p)->textLabel().text();
    }
    return out;
  }
  ListSource source_;
  // 440 points of height hold exactly ten rows of 44.
  std::shared_ptr<UITableView> table_ = std::make_shared<UITableView>(CGRect::make(0, 0, 320, 440));
};

TEST_F(UITableViewTest, OnlyTheRowsInsideTheFrameAreMaterialised) {
  source_.sections = {rows(100)};
  EXPECT_EQ(table_->visibleCells().size(), 10u);  // 440 / 44
  EXPECT_EQ(source_.log.take(),
            "cell [0,0]; cell [0,1]; cell [0,2]; cell [0,3]; cell [0,4]; cell [0,5]; cell [0,6]; "
            "cell [0,7]; cell [0,8]; cell [0,9]");
  // 100 rows of 44 give 4400 points of content.
  EXPECT_EQ(table_->contentSize().height, 4400);
  // Row 50 is far below the frame, so it has no cell.
  EXPECT_EQ(table_->cellForRowAtIndexPath({0, 50}), nullptr);
}

TEST_F(UITableViewTest, ScrollingReusesCellsThatLeftTheScreen) {
  source_.sections = {rows(100)};
  source_.logCells = false;
  auto first = table_->cellForRowAtIndexPath({0, 0});
  // An offset of 440 shows rows 10 to 19. The ten cells that scrolled off go to the reuse pool and
  // are taken back out, so no new cells are made and the pool ends empty.
  table_->setContentOffset({0, 440});
  EXPECT_EQ(visibleRows(), "r10 r11 r12 r13 r14 r15 r16 r17 r18 r19");
  EXPECT_EQ(table_->cellsCreated("row"), 10u);  // the second screen reused the first's cells
  EXPECT_EQ(table_->reusePoolSize("row"), 0u);
  // The cell that showed row 0 now shows a row from 10 to 19, so its row divided by 10 is 1.
  EXPECT_EQ(table_->indexPathForCell(first.get())->row / 10, 1);
  table_->setContentOffset({0, 22});  // half a row: 11 rows show
  // At offset 22, the lower half of row 0 and the upper half of row 10 both show. That makes rows
  // 0 to 10, eleven rows, and one more cell has to be made.
  EXPECT_EQ(table_->visibleCells().size(), 11u);
  EXPECT_EQ(table_->cellsCreated("row"), 11u);
}

TEST_F(UITableViewTest, RowHeightsFromTheDelegateDecideWhatIsVisible) {
  source_.sections = {rows(5)};
  source_.heights[{0, 0}] = 400;
  EXPECT_EQ(visibleRows(), "r0 r1");  // 400 + part of the second row
  // Row 1 starts where the 400-point row 0 ends.
  EXPECT_EQ(table_->rectForRowAtIndexPath({0, 1}), CGRect::make(0, 400, 320, 44));
}

// With automatic heights, each row takes its cell's fitting height, here the 60-point frame the
// factory gives. All three rows fit, so all are measured and none stays at the estimate of 80. The
// rows start at 0, 60 and 120, for 180 points in total.
TEST_F(UITableViewTest, AutomaticHeightsUseTheCellsFittingHeight) {
  source_.sections = {rows(3)};
  table_->setRowHeight(UITableViewAutomaticDimension);
  table_->setEstimatedRowHeight(80);
  table_->registerCellFactory("row", [] {
    return std::make_shared<UITableViewCell>(UITableViewCellStyle::defaultStyle, "",
                                             CGRect::make(0, 0, 320, 60));
  });
  table_->layoutIfNeeded();
  EXPECT_EQ(table_->rectForRowAtIndexPath({0, 2}), CGRect::make(0, 120, 320, 60));
  EXPECT_EQ(table_->contentSize().height, 180);
}

TEST_F(UITableViewTest, RowsNotYetMadeTakeTheDelegatesEstimate) {
  source_.sections = {rows(12)};
  table_->setRowHeight(UITableViewAutomaticDimension);
  source_.estimates[{0, 11}] = 300;
  table_->layoutIfNeeded();  // rows of 44 fill the 440 points: ten are made
  // Row 10 was never made, so its height comes from the delegate's fallback to
  // estimatedRowHeight(), which is 44 here.
  EXPECT_EQ(table_->rectForRowAtIndexPath({0, 10}), CGRect::make(0, 440, 320, 44));
  EXPECT_EQ(table_->rectForRowAtIndexPath({0, 11}), CGRect::make(0, 484, 320, 300));
  // 484 points for rows 0 to 10, plus row 11's estimate of 300, gives 784.
  EXPECT_EQ(table_->contentSize().height, 784);
}

TEST_F(UITableViewTest, DequeueingAnUnregisteredIdentifierRaises) {
  LogCapture console;
  // Without an index path, an unknown identifier gives null. With one, it raises and prints the
  // termination message.
  EXPECT_EQ(table_->dequeueReusableCellWithIdentifier("nope"), nullptr);
  EXPECT_THROW(table_->dequeueReusableCellWithIdentifier("nope", {0, 0}), NSException);
  EXPECT_EQ(console.text(),
            "*** Terminating app due to uncaught exception 'NSInternalInconsistencyException', "
            "reason: 'unable to dequeue a cell with identifier nope - must register a nib or a "
            "class for the identifier or connect a prototype cell in a storyboard'");
}

TEST_F(UITableViewTest, ReusedCellsArePreparedForReuse) {
  struct Cell : UITableViewCell {
    int prepared = 0;
    void prepareForReuse() override { ++prepared; }
  };
  table_->registerCellFactory("row", [] { return std::make_shared<Cell>(); });
  source_.sections = {rows(3)};
  // Materialises the three rows. Reloading then sends them to the pool, and the next layout takes
  // them back out.
  auto cell = std::static_pointer_cast<Cell>(table_->cellForRowAtIndexPath({0, 0}));
  table_->reloadData();
  table_->layoutIfNeeded();
  EXPECT_EQ(table_->cellsCreated("row"), 3u);
  // The reused cell was prepared once and no new cells were made.
  EXPECT_EQ(cell->prepared, 1);
}

// Each case: the change to the data, the update told to the table, and the exception's reason
// ("" when the update is consistent).
struct UpdateCase {
  const char* name;
  std::function<void(ListSource&)> change;
  std::function<void(UITableView&)> update;
  const char* reason;
};

// Each case starts from a fresh table showing r0 r1 r2. It changes the data, then tells the table
// of the update.
TEST_F(UITableViewTest, BatchUpdatesAreCheckedAgainstTheDataSourceAsThePlatformDoes) {
  using A = UITableViewRowAnimation;
  const std::vector<UpdateCase> cases = {
      {"insert consistent",
       [](ListSource& s) { s.sections[0].insert(s.sections[0].begin(), "new"); },
       [](UITableView& t) {
         // The data gained one row at the top, matching one insert: 3 + 1 = 4.
         t.insertRowsAtIndexPaths({{0, 0}}, A::fade);
       },
       ""},
      {"insert without data", [](ListSource&) {},
       [](UITableView& t) {
         // Row 5 is outside the three rows the unchanged data has after the update.
         t.insertRowsAtIndexPaths({{0, 5}}, A::fade);
       },
       "attempt to insert row 5 into section 0, but there are only 3 rows in section 0 after the "
       "update"},
      {"insert counted wrong", [](ListSource&) {},
       [](UITableView& t) {
         // The data is unchanged, so 3 rows before plus 1 inserted expects 4, but the data source
         // still reports 3.
         t.insertRowsAtIndexPaths({{0, 0}}, A::fade);
       },
       "Invalid update: invalid number of rows in section 0. The number of rows contained in an "
       "existing section after the update (3) must be equal to the number of rows contained in "
       "that section before the update (3), plus or minus the number of rows inserted or deleted "
       "from that section (1 inserted, 0 deleted) and plus or minus the number of rows moved into "
       "or out of that section (0 moved in, 0 moved out)."},
      {"count mismatch",
       [](ListSource& s) {
         s.sections[0].push_back("x");
         s.sections[0].push_back("y");
       },
       [](UITableView& t) {
         // Two rows were added but only one insert was told: 3 + 1 = 4, while the data source
         // reports 5.
         t.insertRowsAtIndexPaths({{0, 3}}, A::fade);
       },
       "Invalid update: invalid number of rows in section 0. The number of rows contained in an "
       "existing section after the update (5) must be equal to the number of rows contained in "
       "that section before the update (3), plus or minus the number of rows inserted or deleted "
       "from that section (1 inserted, 0 deleted) and plus or minus the number of rows moved into "
       "or out of that section (0 moved in, 0 moved out)."},
      {"delete beyond", [](ListSource& s) { s.sections[0].pop_back(); },
       [](UITableView& t) {
         // Row 7 is checked against the 3 rows that existed before the update.
         t.deleteRowsAtIndexPaths({{0, 7}}, A::fade);
       },
       "attempt to delete row 7 from section 0 which only contains 3 rows before the update"},
      {"sections in an empty batch", [](ListSource& s) { s.sections.push_back({"a"}); },
       [](UITableView& t) {
         // An empty batch still checks the section count: 1 before with nothing inserted, but 2
         // after.
         t.beginUpdates();
         t.endUpdates();
       },
       "Invalid update: invalid number of sections. The number of sections contained in the "
       "table view after the update (2) must be equal to the number of sections contained in the "
       "table view before the update (1), plus or minus the number of sections inserted or "
       "deleted (0 inserted, 0 deleted)."},
      {"section insert consistent",
       [](ListSource& s) { s.sections.insert(s.sections.begin(), {"a"}); },
       [](UITableView& t) { t.insertSections({0}, A::top); }, ""},
      {"delete and insert in one batch",
       [](ListSource& s) {
         s.sections[0] = {"r1", "r2", "n1", "n2"};
       },
       [](UITableView& t) {
         // Deletes use old indexes and inserts use new ones: 3 - 1 + 2 = 4, matching r1 r2 n1 n2.
         t.beginUpdates();
         t.deleteRowsAtIndexPaths({{0, 0}}, A::fade);
         t.insertRowsAtIndexPaths({{0, 2}, {0, 3}}, A::fade);
         t.endUpdates();
       },
       ""},
      {"move",
       [](ListSource& s) {
         s.sections[0] = {"r2", "r0", "r1"};
       },
       [](UITableView& t) {
         // Moving r2 from row 2 to row 0 gives r2 r0 r1, as the data now has.
         t.moveRowAtIndexPath({0, 2}, {0, 0});
       },
       ""},
      {"reload", [](ListSource& s) { s.sections[0][1] = "changed"; },
       [](UITableView& t) {
         // Only row 1's title changed, so the row count stays at 3.
         t.reloadRowsAtIndexPaths({{0, 1}}, A::none);
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListSource source;
    source.sections = {rows(3)};
    auto table = std::make_shared<UITableView>(CGRect::make(0, 0, 320, 440));
    table->registerCellFactory("row", [] { return std::make_shared<UITableViewCell>(); });
    table->setDataSource(&source);
    // The table reads the three-row data here, before c.change runs, so the update is compared
    // with those counts.
    table->layoutIfNeeded();
    c.change(source);
    LogCapture console;
    if (std::string(c.reason).empty()) {
      c.update(*table);
      std::vector<std::string> shown;
      // Every case has at most four rows, so all of them are visible, and the shown titles must
      // equal the flattened data.
      for (auto& p : table->indexPathsForVisibleRows()) {
        shown.push_back(table->cellForRowAtIndexPath(p)->textLabel().text());
      }
      std::vector<std::string> expected;
      for (auto& s : source.sections) expected.insert(expected.end(), s.begin(), s.end());
      EXPECT_EQ(shown, expected);
      EXPECT_EQ(console.text(), "");
    } else {
      try {
        c.update(*table);
      } catch (const NSException& e) {
        EXPECT_EQ(e.name(), "NSInternalInconsistencyException");
        EXPECT_EQ(e.reason(), c.reason);
        EXPECT_EQ(
            console.text(),
            "*** Assertion failure in -[UITableView _endCellAnimationsWithContext:]\n"
            "*** Terminating app due to uncaught exception 'NSInternalInconsistencyException', "
            "reason: '" +
                std::string(c.reason) + "'");
        // A matching exception ends the case. Reaching ADD_FAILURE means the update did not raise.
        continue;
      }
      ADD_FAILURE() << "no exception";
    }
  }
}

TEST_F(UITableViewTest, AConsistentUpdateKeepsSurvivingCellsAndAsksOnlyForNewRows) {
  source_.sections = {rows(3)};
  auto r1 = table_->cellForRowAtIndexPath({0, 1});
  source_.log.take();
  source_.sections[0].insert(source_.sections[0].begin(), "new");
  table_->insertRowsAtIndexPaths({{0, 0}}, UITableViewRowAnimation::automatic);
  EXPECT_EQ(visibleRows(), "new r0 r1 r2");
  // Only the inserted row is asked for a cell. The existing cells slide down one row.
  EXPECT_EQ(source_.log.take(), "cell [0,0]");
  // The cell that showed row 1 now shows row 2.
  EXPECT_EQ(table_->cellForRowAtIndexPath({0, 2}), r1);
  EXPECT_EQ(table_->updatesText(), "insertRows [0,0] animation 100");
}

TEST_F(UITableViewTest, PerformBatchUpdatesCompletesAfterTheAnimation) {
  source_.sections = {rows(2)};
  table_->layoutIfNeeded();
  bool finished = false;
  source_.sections[0].pop_back();
  table_->performBatchUpdates(
      [&] {
        table_->deleteRowsAtIndexPaths({{0, 1}}, UITableViewRowAnimation::fade);
      },
      [&](bool f) { finished = f; });
  EXPECT_EQ(table_->updatesText(), "deleteRows [0,1] animation 0");
  runUntilIdle();
  // Running the loop until idle does not finish the delete animation. Only advancing the clock by
  // 0.3 calls the completion with true.
  EXPECT_FALSE(finished);
  advance(0.3);
  EXPECT_TRUE(finished);
}

TEST_F(UITableViewTest, AUsersTapSelectsInThePlatformsOrder) {
  source_.sections = {rows(30)};
  auto window = std::make_shared<UIWindow>(CGRect::make(0, 0, 320, 568));
  window->addSubview(table_);
  window->makeKeyAndVisible();
  // Selecting row 2 first means the next tap must deselect it.
  UserInput::tapRow(*table_, {0, 2});
  source_.log.take();
  UserInput::tapRow(*table_, {0, 25});  // off screen: the table scrolls to it first
  // Scrolling puts row 25 at the bottom: 26 × 44 - 440 = 704, so row 16 is first, and rows 16 to
  // 25 are requested. Then willSelect, deselecting the old row and selecting the new one follow,
  // in that order.
  EXPECT_EQ(source_.log.take(),
            "cell [0,16]; cell [0,17]; cell [0,18]; cell [0,19]; cell [0,20]; cell [0,21]; "
            "cell [0,22]; cell [0,23]; cell [0,24]; cell [0,25]; willSelect [0,25]; "
            "didDeselect [0,2]; didSelect [0,25]");
  EXPECT_EQ(table_->indexPathForSelectedRow(), (NSIndexPath{0, 25}));
  EXPECT_TRUE(table_->cellForRowAtIndexPath({0, 25})->isSelected());
  try {
    // Section 0 has rows 0 to 29, so row 30 is refused with the message below.
    UserInput::tapRow(*table_, {0, 30});
    FAIL();
  } catch (const InputRefused& e) {
    EXPECT_EQ(std::string(e.what()),
              "tap on row [0,30] refused: the table has no row [0,30] (section 0 has 30 rows)");
  }
  table_->setHidden(true);
  // A hidden table refuses taps, even on a row that exists.
  EXPECT_THROW(UserInput::tapRow(*table_, {0, 1}), InputRefused);
}

TEST_F(UITableViewTest, OnlyADataSourceThatCommitsEditingOffersSwipeToDelete) {
  source_.sections = {rows(3)};
  auto window = std::make_shared<UIWindow>(CGRect::make(0, 0, 320, 568));
  window->addSubview(table_);
  window->makeKeyAndVisible();
  auto cell = table_->cellForRowAtIndexPath({0, 1});
  // The list source does not implement commitEditingStyle: a swipe finds nothing to do.
  EXPECT_FALSE(UserInput::swipe(*cell, UISwipeGestureRecognizerDirection::left));
  EXPECT_EQ(table_->deleteConfirmationRow(), std::nullopt);
  EXPECT_EQ(table_->whyNoDeleteConfirmation({0, 1}, true),
            "UITableView does not delete rows by a swipe");
  // Editing still shows the delete controls of rows the data source lets be edited.
  EXPECT_FALSE(table_->showsDeleteControl({0, 1}));
  table_->setEditing(true, false);
  EXPECT_TRUE(table_->showsDeleteControl({0, 1}));
  // In editing mode, tapping a row's delete control brings up the confirmation for that row.
  UserInput::tapDeleteControl(*table_, {0, 1});
  EXPECT_EQ(table_->deleteConfirmationRow(), (NSIndexPath{0, 1}));
  table_->setEditing(false, false);  // the end of editing hides the Delete button
  EXPECT_EQ(table_->deleteConfirmationRow(), std::nullopt);
  // No confirmation is showing, so tapping it is refused.
  EXPECT_THROW(UserInput::tapDeleteConfirmation(*table_), InputRefused);
}

TEST_F(UITableViewTest, TheSectionIndexScrollsToTheSection) {
  source_.sections = {rows(20, "a"), rows(20, "b"), rows(20, "c")};
  table_->setSectionIndexColor(UIColor::redColor());
  auto window = std::make_shared<UIWindow>(CGRect::make(0, 0, 320, 568));
  window->addSubview(table_);
  window->makeKeyAndVisible();
  EXPECT_EQ(table_->sectionIndexTitles(), (std::vector<std::string>{"S0", "S1", "S2"}));
  UserInput::tapSectionIndex(*table_, "S1");
  // Section 1 starts after the 20 rows of section 0, at 20 × 44 = 880. Headers add nothing, since
  // ListSource gives them no height.
  EXPECT_EQ(table_->contentOffset().y, 20 * 44);
  EXPECT_EQ(table_->indexPathsForVisibleRows().front(), (NSIndexPath{1, 0}));
  EXPECT_EQ(table_->sectionIndexColor(), UIColor::redColor());
  // A change of the index colour inside an animation is recorded with it.
  UIView::animateWithDuration(
      0.3, [&] { table_->setSectionIndexColor(UIColor::redColor().colorWithAlphaComponent(0.4)); });
  ASSERT_FALSE(recordedAnimations().empty());
  const RecordedAnimation dim = recordedAnimations().back();
  EXPECT_DOUBLE_EQ(dim.duration, 0.3);
  ASSERT_EQ(dim.changes.size(), 1u);
  EXPECT_EQ(dim.changes[0].property, "sectionIndexColor");
  EXPECT_EQ(table_->sectionIndexColor(), UIColor::redColor().colorWithAlphaComponent(0.4));
  // Lets the recorded animation run to its end.
  advance(0.3);
}

TEST_F(UITableViewTest, ScrollToRowPlacesTheRowAsAsked) {
  source_.sections = {rows(100)};
  table_->scrollToRowAtIndexPath({0, 50}, UITableViewScrollPosition::top, false);
  // Top puts row 50's origin at the top: 50 × 44 = 2200.
  EXPECT_EQ(table_->contentOffset().y, 50 * 44);
  table_->scrollToRowAtIndexPath({0, 50}, UITableViewScrollPosition::bottom, false);
  // Bottom aligns the row's lower edge, at 51 × 44 = 2244, with the bottom of the frame, giving
  // 2244 - 440 = 1804.
  EXPECT_EQ(table_->contentOffset().y, 51 * 44 - 440);
  table_->scrollToRowAtIndexPath({0, 99}, UITableViewScrollPosition::top, false);
  // Row 99 at the top would need an offset of 4356. The largest allowed is 4400 - 440 = 3960.
  EXPECT_EQ(table_->contentOffset().y, 4400 - 440);  // clamped to the end of the content
  LogCapture console;
  EXPECT_THROW(table_->scrollToRowAtIndexPath({0, 100}, UITableViewScrollPosition::top, false),
               NSException);
}

TEST_F(UITableViewTest, ContentThatShrinksBelowTheOffsetPullsItBack) {
  source_.sections = {rows(100)};
  // An offset of 3520 puts row 80 at the top.
  table_->setContentOffset({0, 80 * 44});
  EXPECT_EQ(visibleRows().substr(0, 3), "r80");
  source_.sections = {rows(15)};  // 660 points of content in a 440-point table
  table_->reloadData();
  // 15 rows give 660 points of content, so the offset is pulled back to 220, and 220 / 44 = 5
  // makes r5 the first row shown.
  EXPECT_EQ(visibleRows(), "r5 r6 r7 r8 r9 r10 r11 r12 r13 r14");
  EXPECT_EQ(table_->contentOffset().y, 660 - 440);
  source_.sections = {rows(3)};  // all of it fits: back to the top
  table_->reloadData();
  EXPECT_EQ(visibleRows(), "r0 r1 r2");
  EXPECT_EQ(table_->contentOffset().y, 0);
}

TEST_F(UITableViewTest, HeadersShowTheirTitles) {
  struct Titled : ListSource {
    // Gives each header the table's sectionHeaderHeight(), which the frame below shows to be 28
    // points.
    CGFloat heightForHeaderInSection(UITableView& t, int) override {
      return t.sectionHeaderHeight();
    }
  } source;
  source.sections = {rows(2), rows(2)};
  table_->setDataSource(&source);
  table_->setDelegate(&source);
  auto header =
      std::dynamic_pointer_cast<UITableViewHeaderFooterView>(table_->headerViewForSection(1));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->textLabel().text(), "S1");
  // Header 1 sits below header 0 (28 points) and section 0's two rows (88 points), at y 116.
  EXPECT_EQ(header->frame(), CGRect::make(0, 28 + 88, 320, 28));
}

}  // namespace
}  // namespace platform
