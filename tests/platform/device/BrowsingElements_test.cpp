// What the device shows and lets a person reach on a browsing screen: a navigation bar's title
// view (a title button, a search field with its keys and clear button), a list's section index,
// the buttons a swiped row reveals, the edit menu a long press brings and the pasteboard after a
// copy.
#include <gtest/gtest.h>

#include "platform/device/CommandInterpreter.h"
#include "platform/device/ScreenDump.h"
#include "platform/services/SwipeTableCell.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIMenuController.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"

using namespace platform;

namespace {

// Places in sections by initial; a swipe shows a "Call" button; a long press offers "Copy".
class PlacesScreen final : public UIViewController,
                           public UITableViewDataSource,
                           public UITableViewDelegate,
                           public SwipeTableCellDelegate {
 public:
  // Each pair is an index title and its rows, in display order; "C" starts empty and the
  // constructor fills it.
  std::vector<std::pair<std::string, std::vector<std::string>>> sections{
      {"A", {"Asador", "Ayala"}}, {"B", {"Bodega"}}, {"C", {}}, {"Z", {"Zulo"}}};
  // Records title taps, row selections and swipe-button taps in order; tests compare the whole
  // vector, so a hold that selects must show here.
  std::vector<std::string> log;
  std::shared_ptr<UITableView> table;
  std::shared_ptr<UIButton> titleButton;
  std::shared_ptr<UITextField> field;

  PlacesScreen() {
    // Adds "Casa 0" to "Casa 11". That puts "Zulo" far enough down that the dump shows no row
    // [3,0] until "index Z" scrolls there.
    for (int i = 0; i < 12; ++i) sections[2].second.push_back("Casa " + std::to_string(i));
  }
  ~PlacesScreen() override {
    // The table was given raw `this` pointers in viewDidLoad; clearing them keeps a table that
    // lives on from calling back into a destroyed screen.
    if (table) {
      table->setDataSource(nullptr);
      table->setDelegate(nullptr);
    }
  }
  // The long-press handler shows the menu only if becomeFirstResponder succeeds, so returning
  // false would make every hold show nothing.
  bool canBecomeFirstResponder() const override { return true; }

  void viewDidLoad() override {
    titleButton = std::make_shared<UIButton>(CGRect::make(0, 0, 200, 44));
    titleButton->setTitle(std::string("MadridK"), UIControlState::normal);
    titleButton->addAction([this](UIControl&) { log.push_back("title"); },
                           UIControlEvents::touchUpInside);
    navigationItem().setTitleView(titleButton);
    table = std::make_shared<UITableView>(UIScreen::mainScreen().bounds());
    // Swiping dims this colour to alpha 0.4 and ending a swipe restores it, which the dump reports
    // as "(dimmed)".
    table->setSectionIndexColor(UIColor::redColor());
    table->registerCellFactory("place", [this] {
      auto cell = std::make_shared<SwipeTableCell>(UITableViewCellStyle::defaultStyle, "place");
      auto press = std::make_shared<UILongPressGestureRecognizer>();
      // Captures the raw cell, not a shared_ptr. The recognizer is added to that cell, so a strong
      // capture would tie the cell to its own gesture.
      press->addAction([this, raw = cell.get()](UIGestureRecognizer& g) {
        // Acts only on the began state, so one hold sets up the menu once rather than on every
        // state change.
        if (g.state() != UIGestureRecognizerState::began || !becomeFirstResponder()) return;
        // Reads the name when the press begins, so a reused cell copies the place it shows at that
        // moment.
        const std::string name = raw->textLabel().text();
        auto& menu = UIMenuController::sharedMenuController();
        menu.setMenuItems(
            {{"Copy", [name] { UIPasteboard::generalPasteboard().setString(name); }}});
        // The rect is in the cell's own coordinates, with the cell passed as the view it belongs
        // to.
        menu.setTargetRect(raw->bounds(), raw);
        menu.setMenuVisible(true, true);
      });
      cell->addGestureRecognizer(press);
      return cell;
    });
    table->setDataSource(this);
    table->setDelegate(this);
    view()->addSubview(table);
  }

  int numberOfSectionsInTableView(UITableView&) override { return int(sections.size()); }
  int numberOfRowsInSection(UITableView&, int s) override {
    // Relies on `s` being below the count numberOfSectionsInTableView returns; nothing here checks
    // it.
    return int(sections[size_t(s)].second.size());
  }
  std::vector<std::string> sectionIndexTitlesForTableView(UITableView&) override {
    std::vector<std::string> titles;
    // Titles come out as A, B, C, Z, so "index Q" finds no title and is refused.
    for (auto& s : sections) titles.push_back(s.first);
    return titles;
  }
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& t,
                                                         const NSIndexPath& p) override {
    // The cast relies on the "place" factory above always making a SwipeTableCell.
    auto cell =
        std::dynamic_pointer_cast<SwipeTableCell>(t.dequeueReusableCellWithIdentifier("place", p));
    cell->textLabel().setText(sections[size_t(p.section)].second[size_t(p.row)]);
    // Set on every dequeue because cells are reused. sharedFromThis works only because the screen
    // is owned by a shared_ptr (the fixture's screen_).
    cell->setDelegate(std::dynamic_pointer_cast<SwipeTableCellDelegate>(sharedFromThis()));
    return cell;
  }
  void didSelectRowAtIndexPath(UITableView&, const NSIndexPath& p) override {
    log.push_back("select " + p.toString());
  }
  std::vector<std::shared_ptr<SwipeButton>> swipeButtonsForDirection(
      SwipeTableCell&, SwipeDirection direction, SwipeSettings&, SwipeExpansionSettings&) override {
    // The "swipe left" command arrives here as rightToLeft; any other direction gets no buttons.
    if (direction != SwipeDirection::rightToLeft) return {};
    // The two-line title lets "tap Call" reach the button by its second line.
    return {SwipeButton::buttonWithTitle("T\nCall", UIColor::greenColor())};
  }
  bool tappedButtonAtIndex(SwipeTableCell& cell, int index, SwipeDirection, bool) override {
    // `index` is the button's place in the list returned above, so it is always 0 here, giving
    // "call Ayala 0".
    log.push_back("call " + cell.textLabel().text() + " " + std::to_string(index));
    return true;
  }
  void swipeTableCellWillBeginSwiping(SwipeTableCell&) override {
    table->setSectionIndexColor(UIColor::redColor().colorWithAlphaComponent(0.4));
  }
  void swipeTableCellWillEndSwiping(SwipeTableCell&) override {
    table->setSectionIndexColor(UIColor::redColor());
  }

  void showSearchField() {
    field = std::make_shared<UITextField>(CGRect::make(0, 0, 240, 30));
    field->setPlaceholder(std::string("Search places"));
    // While the field is empty it shows no clear button, so the first "clear" is refused.
    field->setClearButtonMode(UITextFieldViewMode::whileEditing);
    navigationItem().setTitleView(field);
    // Called after setTitleView, so the field is already in the bar when editing begins.
    field->becomeFirstResponder();
  }
};

class BrowsingElementsTest : public testing::Test {
 protected:
  BrowsingElementsTest() {
    window_->setRootViewController(std::make_shared<UINavigationController>(screen_));
    window_->makeKeyAndVisible();
  }
  std::string perform(const std::string& line) {
    // Blank and comment lines give no outcome; the default CommandOutcome turns that into an empty
    // message.
    return interpreter_.performLine(line).value_or(CommandOutcome{}).message;
  }
  // The dump's line that contains `part` (trimmed), or "(none)".
  static std::string lineWith(const std::string& part) {
    const std::string dump = dumpScreen();
    const size_t at = dump.find(part);
    if (at == std::string::npos) return "(none)";
    // On the dump's first line rfind returns npos, and npos + 1 wraps to 0. On the last line the
    // later find gives npos and substr stops at the end. For example, "w\n  nav x" with part "nav
    // " gives at=4, start=2, line "  nav x", returned as "nav x".
    const size_t start = dump.rfind('\n', at) + 1;
    std::string line = dump.substr(start, dump.find('\n', at) - start);
    return line.substr(line.find_first_not_of(' '));
  }

  // Members are built in this order and destroyed in reverse, so the window releases its root
  // before screen_ drops its own reference.
  std::shared_ptr<PlacesScreen> screen_ = std::make_shared<PlacesScreen>();
  std::shared_ptr<UIWindow> window_ = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
  CommandInterpreter interpreter_;
};

TEST_F(BrowsingElementsTest, TheTitleViewShowsUnderItsBarAndTakesTaps) {
  EXPECT_EQ(lineWith("nav "), "nav \"MadridK\"");
  EXPECT_EQ(lineWith("button \"MadridK\""), "button \"MadridK\"");
  EXPECT_EQ(perform("tap MadridK"), "tapped button \"MadridK\"");
  EXPECT_EQ(screen_->log, std::vector<std::string>{"title"});
}

TEST_F(BrowsingElementsTest, ASearchFieldInTheBarShowsItsTextAndTakesTheKeyboard) {
  screen_->showSearchField();
  // The placeholder stands in for the empty text, with "placeholder" marking it.
  EXPECT_EQ(lineWith("field"), "field \"Search places\" placeholder editing");
  EXPECT_EQ(perform("clear"), "clear button refused: UITextField \"\" shows no clear button");
  // "Café" counts as 4 characters even though é takes two bytes in UTF-8.
  EXPECT_EQ(perform("type Caf\u00e9"),
            "typed \"Caf\u00e9\" into UITextField \"\" (4 characters accepted)");
  EXPECT_EQ(lineWith("field"), "field \"Caf\u00e9\" editing");
  // Delete removes the whole é, leaving "Caf".
  EXPECT_EQ(perform("delete"), "deleted a character of UITextField \"Caf\"");
  EXPECT_EQ(perform("clear"), "cleared UITextField \"Caf\"");
  EXPECT_EQ(lineWith("field"), "field \"Search places\" placeholder editing");
  screen_->field->resignFirstResponder();
  // Once the field resigns, nothing is being edited, so delete has no target.
  EXPECT_EQ(perform("delete"), "delete refused: no text field is being edited");
}

TEST_F(BrowsingElementsTest, TheSectionIndexShowsItsTitlesAndATitleScrollsToItsSection) {
  EXPECT_EQ(lineWith("index"), "index \"A\" \"B\" \"C\" \"Z\"");
  EXPECT_EQ(lineWith("row [3,0]"), "(none)");
  EXPECT_EQ(perform("index Z"), "tapped index title \"Z\"");
  EXPECT_EQ(lineWith("row [3,0]"), "row [3,0] \"Zulo\"");
  EXPECT_EQ(perform("index Q"), "index refused: no section index on the screen shows \"Q\"");
}

TEST_F(BrowsingElementsTest, ASwipedRowShowsItsButtonsWhichATapReachesByAnyLineOfTheirTitle) {
  EXPECT_EQ(perform("swipe left Ayala"), "swiped row [0,1] \"Ayala\"");
  EXPECT_EQ(lineWith("row [0,1]"), "row [0,1] \"Ayala\" button \"T\\nCall\"");
  // The index is dimmed because swipeTableCellWillBeginSwiping ran.
  EXPECT_EQ(lineWith("index"), "index \"A\" \"B\" \"C\" \"Z\" (dimmed)");
  EXPECT_EQ(perform("tap Call"), "tapped button \"T\\nCall\"");
  EXPECT_EQ(screen_->log, std::vector<std::string>{"call Ayala 0"});
  // Tapping the button closes the row; the will-end callback then restores the index colour.
  EXPECT_EQ(lineWith("row [0,1]"), "row [0,1] \"Ayala\"");
  EXPECT_EQ(lineWith("index"), "index \"A\" \"B\" \"C\" \"Z\"");
}

TEST_F(BrowsingElementsTest, HoldingARowBringsItsMenuAndACopyShowsOnThePasteboard) {
  EXPECT_EQ(lineWith("pasteboard"), "(none)");
  EXPECT_EQ(perform("hold Bodega"), "held row [1,0] \"Bodega\"");
  EXPECT_EQ(lineWith("menu"), "menu \"Copy\"");
  EXPECT_EQ(perform("tap Copy"), "tapped menu item \"Copy\"");
  EXPECT_EQ(lineWith("menu"), "(none)");
  EXPECT_EQ(lineWith("pasteboard"), "pasteboard \"Bodega\"");
  EXPECT_EQ(perform("hold Nowhere"), "hold refused: nothing on the screen shows \"Nowhere\"");
  // The long press only showed the menu and copied; no row was selected and no button was tapped.
  EXPECT_TRUE(screen_->log.empty());  // holding selects nothing
}

}  // namespace
