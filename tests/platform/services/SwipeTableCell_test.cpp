/*
 * Tests a table cell that slides its content aside to show buttons, given either by a delegate or
 * set on the cell itself. SwipeList is a one-row table controller that creates the cell once,
 * makes itself its delegate each time the row is asked for, answers the button requests from its
 * title lists and logs every callback; SwipeFixture shows it in a window and sums the cell up as a
 * side, a content offset and the shown buttons' frames. Tests open the cell by a simulated swipe
 * or by showSwipe, close it in several ways, and check when the delegate is asked for buttons,
 * that begin and end are each logged once, and how a cell without a delegate behaves.
 */
#include "platform/services/SwipeTableCell.h"

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UITableViewController.h"
#include "platform/uikit/UIViewAnimation.h"
#include "platform/uikit/UserInput.h"
#include "support/UIKitTesting.h"

namespace platform {
namespace {

// A one-row list whose row is a swipe cell; it supplies the buttons and logs the callbacks.
class SwipeList : public UITableViewController, public SwipeTableCellDelegate {
 public:
  // Callback names in call order; takeLog joins them with "; " and empties the list.
  std::vector<std::string> log;
  std::vector<std::string> rightTitles{"Call"};
  std::vector<std::string> leftTitles;
  // The answer to each button tap: true closes the buttons, false keeps them open.
  bool closeOnTap = true;
  // Created on the first request for the row and reused afterwards, so the fixture and the table
  // always see the same cell.
  std::shared_ptr<SwipeTableCell> cell;

  int numberOfRowsInSection(UITableView&, int) override { return 1; }
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&,
                                                         const NSIndexPath&) override {
    if (!cell) {
      cell = std::make_shared<SwipeTableCell>(UITableViewCellStyle::defaultStyle, "swipe");
      cell->textLabel().setText("Casa Pepe");
    }
    // The list is itself the delegate; the cast turns its shared pointer into one of the delegate
    // interface.
    cell->setDelegate(std::dynamic_pointer_cast<SwipeTableCellDelegate>(sharedFromThis()));
    return cell;
  }
  void didSelectRowAtIndexPath(UITableView&, const NSIndexPath&) override {
    log.push_back("selected");
  }

  // Called for each side the cell tries to open, even when the list has no titles for it. The
  // settings written here are read back from the cell's right-side settings in the first test.
  std::vector<std::shared_ptr<SwipeButton>> swipeButtonsForDirection(
      SwipeTableCell&, SwipeDirection direction, SwipeSettings& settings,
      SwipeExpansionSettings& expansion) override {
    // A right-to-left swipe shows the buttons on the right side.
    const bool right = direction == SwipeDirection::rightToLeft;
    log.push_back(std::string("buttons ") + (right ? "right" : "left"));
    settings.offset = 15;
    settings.transition = SwipeTransition::staticTransition;
    expansion.buttonIndex = 0;
    std::vector<std::shared_ptr<SwipeButton>> buttons;
    for (const auto& title : right ? rightTitles : leftTitles) {
      auto button = SwipeButton::buttonWithTitle(title, UIColor::redColor());
      // Only "Call" gets a set width of 60; other titles keep the default width.
      if (title == "Call") button->setButtonWidth(60);
      buttons.push_back(button);
    }
    return buttons;
  }
  bool tappedButtonAtIndex(SwipeTableCell&, int index, SwipeDirection direction,
                           bool fromExpansion) override {
    // The direction is logged as its int value, which is 1 for rightToLeft in these tests.
    log.push_back("tapped " + std::to_string(index) + " direction " +
                  std::to_string(static_cast<int>(direction)) +
                  (fromExpansion ? " expansion" : ""));
    return closeOnTap;
  }
  void swipeTableCellWillBeginSwiping(SwipeTableCell&) override { log.push_back("begin"); }
  void swipeTableCellWillEndSwiping(SwipeTableCell&) override { log.push_back("end"); }

  std::string takeLog() {
    std::string out;
    // The separator is left out before the first entry, so one entry gives no leading "; ".
    for (auto& line : log) out += (out.empty() ? "" : "; ") + line;
    log.clear();
    return out;
  }
};

struct SwipeFixture {
  std::shared_ptr<SwipeList> list = std::make_shared<SwipeList>();
  std::shared_ptr<UIWindow> window = testing_support::showInWindow(list);
  // Laying out the table makes it ask for its row, which creates the cell before it is
  // dereferenced.
  SwipeTableCell& cell() {
    list->tableView().layoutIfNeeded();
    return *list->cell;
  }
  // "closed", or the open side with the content offset and the buttons' titles and frames.
  std::string state() {
    SwipeTableCell& c = cell();
    // A closed cell still reports its offset, so tests see the content back at 0.
    if (!c.isSwipeOpen()) return "closed x=" + std::to_string(int(c.swipeOffset()));
    std::string out = c.swipeState() == SwipeState::swipingRightToLeft ? "right" : "left";
    out += " x=" + std::to_string(int(c.swipeOffset()));
    for (auto& b : c.shownButtons()) {
      // Each button's bounds are converted into the cell's coordinates, so the numbers are x and
      // width inside the cell.
      CGRect f = b->convertRect(b->bounds(), &c);
      out += " [" + b->currentTitle().value_or("") + " " + std::to_string(int(f.minX())) + "+" +
             std::to_string(int(f.width())) + "]";
    }
    return out;
  }
};

TEST(SwipeTableCell, ASwipeToTheLeftOpensTheDelegatesRightButtonsAndATapCloses) {
  SwipeFixture f;
  f.list->rightTitles = {"Call", "More"};
  // A swipe to the left opens the right side, so the list is asked for its right buttons before
  // swiping begins.
  ASSERT_TRUE(UserInput::swipe(f.cell(), UISwipeGestureRecognizerDirection::left));
  EXPECT_EQ(f.list->takeLog(), "buttons right; begin");
  // Index 0 at the right edge, 60 wide; "More" takes the default width inside it.
  EXPECT_EQ(f.state(), "right x=-134 [Call 260+60] [More 186+74]");
  EXPECT_EQ(f.cell().rightSwipeSettings.offset, 15);
  EXPECT_EQ(f.cell().rightSwipeSettings.transition, SwipeTransition::staticTransition);
  EXPECT_EQ(f.cell().rightExpansion.buttonIndex, 0);
  ASSERT_FALSE(recordedAnimations().empty());
  // The opening slide is animated over 0.3, and the clock is moved by that much before the buttons
  // are tapped.
  EXPECT_DOUBLE_EQ(recordedAnimations().back().duration, 0.3);
  advance(0.3);

  // A tap whose answer keeps the buttons open, then one that closes them.
  f.list->closeOnTap = false;
  // With closeOnTap false the tap is logged but the right side stays open and no "end" follows.
  UserInput::tap(*f.cell().shownButtons()[1]);
  EXPECT_EQ(f.list->takeLog(), "tapped 1 direction 1");
  EXPECT_EQ(f.cell().swipeState(), SwipeState::swipingRightToLeft);
  f.list->closeOnTap = true;
  // With closeOnTap true the same kind of tap closes the cell and logs "end" right after the tap.
  UserInput::tap(*f.cell().shownButtons()[0]);
  EXPECT_EQ(f.list->takeLog(), "tapped 0 direction 1; end");
  EXPECT_EQ(f.state(), "closed x=0");
  EXPECT_TRUE(f.cell().shownButtons().empty());
}

// With no left titles the list is still asked for buttons, but the cell neither opens nor logs
// "begin", whether by swipe or by showSwipe; the swipe still reports true.
TEST(SwipeTableCell, ADirectionWithoutButtonsDoesNotOpen) {
  SwipeFixture f;
  EXPECT_TRUE(UserInput::swipe(f.cell(), UISwipeGestureRecognizerDirection::right));
  EXPECT_EQ(f.list->takeLog(), "buttons left");
  EXPECT_EQ(f.state(), "closed x=0");
  f.cell().showSwipe(SwipeDirection::leftToRight, false);
  EXPECT_EQ(f.list->takeLog(), "buttons left");
  EXPECT_EQ(f.state(), "closed x=0");
}

// Each case opens the right side and then closes it one way; exactly one "end" must follow, and a
// later hideSwipe on the closed cell must log nothing.
TEST(SwipeTableCell, EachWayOfClosingEndsTheSwipeOnce) {
  struct Case {
    const char* name;
    std::function<void(SwipeFixture&)> close;
  };
  const Case cases[] = {
      {"swipe back",
       [](SwipeFixture& f) {
         UserInput::swipe(f.cell(), UISwipeGestureRecognizerDirection::right);
       }},
      // A tap on the content closes the buttons instead of selecting the row.
      {"tap on the row", [](SwipeFixture& f) { UserInput::tap(f.cell().contentView()); }},
      {"hideSwipe", [](SwipeFixture& f) { f.cell().hideSwipe(true); }},
      {"reuse", [](SwipeFixture& f) { f.cell().prepareForReuse(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SwipeFixture f;
    // With only "Call" the offset is -60 and the button fills x 260 to 320.
    f.cell().showSwipe(SwipeDirection::rightToLeft, true);
    f.cell().showSwipe(SwipeDirection::rightToLeft, true);  // open already: nothing more
    EXPECT_EQ(f.list->takeLog(), "buttons right; begin");
    EXPECT_EQ(f.state(), "right x=-60 [Call 260+60]");
    c.close(f);
    EXPECT_EQ(f.list->takeLog(), "end");
    EXPECT_EQ(f.state(), "closed x=0");
    f.cell().hideSwipe(false);
    EXPECT_EQ(f.list->takeLog(), "");
    // Lets any closing animation end before the next case builds its fixture.
    advance(1);
  }
  // Closed, a tap selects the row again.
  SwipeFixture f;
  UserInput::tap(f.cell().contentView());
  EXPECT_EQ(f.list->takeLog(), "selected");
}

// A cell with no delegate and no table, placed directly in a root view, whose only buttons are the
// left ones set on it.
TEST(SwipeTableCell, WithoutADelegateUsesItsOwnButtonsAndTheirCallbacks) {
  auto cell = std::make_shared<SwipeTableCell>();
  auto root = std::make_shared<UIViewController>();
  auto window = testing_support::showInWindow(root);
  root->view()->addSubview(cell);
  int calls = 0;
  cell->leftButtons = {
      SwipeButton::buttonWithTitle("Keep", UIColor::blueColor(), [&](SwipeTableCell&) {
        ++calls;
        // Returning false keeps the buttons open after the tap.
        return false;
      })};
  bool finished = false;
  // The completion gets true only once the slide has run on the test clock.
  cell->showSwipe(SwipeDirection::leftToRight, true, [&](bool done) { finished = done; });
  EXPECT_FALSE(finished);  // the slide runs on the clock
  advance(0.3);
  EXPECT_TRUE(finished);
  // One button of default width, opened left to right, moves the content right by exactly that
  // width.
  EXPECT_EQ(cell->swipeOffset(), SwipeTableCell::kDefaultButtonWidth);
  UserInput::tap(*cell->shownButtons()[0]);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(cell->isSwipeOpen());
  // Opening the other side closes this one first; the right side has no buttons.
  cell->showSwipe(SwipeDirection::rightToLeft, false);
  EXPECT_FALSE(cell->isSwipeOpen());
}

}  // namespace
}  // namespace platform
