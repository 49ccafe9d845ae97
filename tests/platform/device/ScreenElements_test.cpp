// What the device shows and lets a person reach beyond the sample screen: views outside the
// window or covered, buttons whose text is a label inside them, what rows hold (switches,
// accessories, delete controls and buttons), long lists and scrolling.
#include "platform/device/ScreenElements.h"

#include <gtest/gtest.h>

#include "platform/device/CommandInterpreter.h"
#include "platform/device/ScreenDump.h"
#include "platform/foundation/Localization.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"

using namespace platform;

namespace {

// Thirty places, one row each: a name label, a switch in every row from 1 on, a checkmark on
// the chosen ones, a "Call" button in row 0. Rows from 1 on can be deleted.
class ListScreen final : public UIViewController,
                         public UITableViewDataSource,
                         public UITableViewDelegate {
 public:
  // Rows are read from this list, and a delete erases from it.
  std::vector<std::string> names;
  // Rows in this set get a checkmark; row 1 starts chosen.
  std::set<int> chosen{1};
  // Each action appends to this log in order, and the tests compare it.
  std::vector<std::string> log;
  std::shared_ptr<UITableView> table;
  std::shared_ptr<UIButton> selectAll, below, covered;

  ListScreen() {
    for (int i = 0; i < 30; ++i) names.push_back("Place " + std::to_string(i));
  }
  // The table was given `this` as its data source and delegate; clearing both means that the table
  // no longer refers to the destroyed screen.
  ~ListScreen() override {
    if (table) {
      table->setDataSource(nullptr);
      table->setDelegate(nullptr);
    }
  }

  void viewDidLoad() override {
    UIView& root = *view();
    root.setBackgroundColor(UIColor::whiteColor());
    // A button that shows a label of its own instead of a title.
    selectAll = std::make_shared<UIButton>(CGRect::make(10, 20, 150, 30));
    auto label = std::make_shared<UILabel>(CGRect::make(0, 0, 150, 30));
    label->setText("Select all");
    selectAll->addSubview(label);
    selectAll->addAction([this](UIControl&) { log.push_back("select all"); },
                         UIControlEvents::touchUpInside);
    root.addSubview(selectAll);
    // A button waiting below the bottom edge.
    below = std::make_shared<UIButton>(CGRect::make(0, 568, 320, 60));
    below->setTitle(std::string("Finish"), UIControlState::normal);
    below->addAction([this](UIControl&) { log.push_back("finish"); },
                     UIControlEvents::touchUpInside);
    root.addSubview(below);
    // A button inside a box that a later, opaque card lies over.
    auto box = std::make_shared<UIView>(CGRect::make(170, 10, 150, 50));
    covered = std::make_shared<UIButton>(CGRect::make(10, 10, 100, 30));
    covered->setTitle(std::string("Hidden away"), UIControlState::normal);
    box->addSubview(covered);
    root.addSubview(box);
    // Added after the box and filled white, the card lies over the whole box (x 170 to 320, y 10
    // to 60) and so covers its button.
    auto card = std::make_shared<UIView>(CGRect::make(160, 0, 160, 60));
    card->setBackgroundColor(UIColor::whiteColor());
    root.addSubview(card);

    // 440 points of height with 44-point rows show ten rows, which is why the first dump lists
    // rows 0 to 9 and 20 more below.
    table = std::make_shared<UITableView>(CGRect::make(0, 60, 320, 440));
    table->setRowHeight(44);
    // Each cell has both a switch (tag 2) and a Call button (tag 3); cellForRowAtIndexPath shows
    // only the one that fits its row.
    table->registerCellFactory("place", [] {
      auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::defaultStyle, "place");
      auto toggle = std::make_shared<UISwitch>(CGRect::make(250, 6, 51, 31));
      toggle->setTag(2);
      cell->contentView().addSubview(toggle);
      auto call = std::make_shared<UIButton>(CGRect::make(200, 6, 40, 31));
      call->setTag(3);
      call->setTitle(std::string("Call"), UIControlState::normal);
      cell->contentView().addSubview(call);
      return cell;
    });
    table->setDataSource(this);
    table->setDelegate(this);
    root.addSubview(table);
  }

  int numberOfRowsInSection(UITableView&, int) override { return int(names.size()); }
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView,
                                                         const NSIndexPath& path) override {
    auto cell = tableView.dequeueReusableCellWithIdentifier("place", path);
    cell->textLabel().setText(names[size_t(path.row)]);
    // Row 0 shows its Call button and hides the switch; every other row does the reverse.
    cell->viewWithTag(2)->setHidden(path.row == 0);
    cell->viewWithTag(3)->setHidden(path.row != 0);
    auto call = std::dynamic_pointer_cast<UIButton>(cell->viewWithTag(3));
    call->addAction([this](UIControl&) { log.push_back("call"); }, UIControlEvents::touchUpInside);
    cell->setAccessoryType(chosen.count(path.row) ? UITableViewCellAccessoryType::checkmark
                                                  : UITableViewCellAccessoryType::none);
    return cell;
  }
  void didSelectRowAtIndexPath(UITableView&, const NSIndexPath& path) override {
    log.push_back("select " + path.toString());
  }
  bool canEditRowAtIndexPath(UITableView&, const NSIndexPath& path) override {
    // Row 0 cannot be edited, so its minus is refused.
    return path.row > 0;
  }
  void commitEditingStyle(UITableView& tableView, UITableViewCellEditingStyle,
                          const NSIndexPath& path) override {
    // The name is erased before deleteRowsAtIndexPaths, so the row count the table reads
    // afterwards is already one less.
    log.push_back("delete " + names[size_t(path.row)]);
    names.erase(names.begin() + path.row);
    tableView.deleteRowsAtIndexPaths({path}, UITableViewRowAnimation::fade);
  }
  bool implementsCommitEditingStyle() const override { return true; }
};

class ScreenElementsTest : public testing::Test {
 protected:
  ScreenElementsTest() {
    window_->setRootViewController(screen_);
    // Making the window key and visible lets dumpScreen and the interpreter find this screen.
    window_->makeKeyAndVisible();
  }

  // The dump's lines from the first that starts with `from` (after indentation) on.
  std::string dumpFrom(const std::string& from) {
    const std::string dump = dumpScreen();
    const size_t at = dump.find(from);
    // When `from` is not found the whole dump is returned, so a failed comparison shows
    // everything.
    return at == std::string::npos ? dump : dump.substr(at);
  }
  std::string perform(const std::string& line) {
    // When performLine gives no outcome, the message of a default CommandOutcome is returned.
    return interpreter_.performLine(line).value_or(CommandOutcome{}).message;
  }

  std::shared_ptr<ListScreen> screen_ = std::make_shared<ListScreen>();
  std::shared_ptr<UIWindow> window_ = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
  CommandInterpreter interpreter_;
};

TEST_F(ScreenElementsTest, ShowsWhatAPersonSeesOfTheScreenAndTheFirstRows) {
  // The Finish button and the covered button are left out; the text inside Select all becomes the
  // button's title.
  EXPECT_EQ(dumpScreen(),
            "window ListScreen\n"
            "screen ListScreen\n"
            "  button \"Select all\"\n"
            "  table\n"
            "    row [0,0] \"Place 0\" button \"Call\"\n"
            "    row [0,1] \"Place 1\" checkmark switch off\n"
            "    row [0,2] \"Place 2\" switch off\n"
            "    row [0,3] \"Place 3\" switch off\n"
            "    row [0,4] \"Place 4\" switch off\n"
            "    row [0,5] \"Place 5\" switch off\n"
            "    row [0,6] \"Place 6\" switch off\n"
            "    row [0,7] \"Place 7\" switch off\n"
            "    row [0,8] \"Place 8\" switch off\n"
            "    row [0,9] \"Place 9\" switch off\n"
            "    \u2026 20 more rows below\n");
}

TEST_F(ScreenElementsTest, ViewsOutsideTheWindowOrCoveredAreNeitherShownNorTapped) {
  struct Case {
    std::string command, answer;
  } cases[] = {
      {"tap Finish", "tap on button \"Finish\" refused: UIButton \"Finish\" lies below the window"},
      {"tap Hidden away", "tap on button \"Hidden away\" refused: UIView is covered by UIView"},
      {"tap Select all", "tapped button \"Select all\""},
  };
  // Refusals name the reason: the view lies below the window, or which view covers it.
  for (const Case& c : cases) EXPECT_EQ(perform(c.command), c.answer) << c.command;
  EXPECT_EQ(screen_->log, std::vector<std::string>{"select all"});

  // Moved up into the window, the button shows and takes taps.
  screen_->below->setFrame(CGRect::make(0, 508, 320, 60));
  EXPECT_NE(dumpScreen().find("  button \"Finish\"\n"), std::string::npos);
  EXPECT_EQ(perform("tap Finish"), "tapped button \"Finish\"");
}

TEST_F(ScreenElementsTest, SwitchesInRowsFlipByTheRowsTextAndATapReachesTheRowOrItsButton) {
  // The switch is found by its row's text.
  EXPECT_EQ(perform("toggle Place 3"), "switched \"Place 3\" on");
  EXPECT_NE(dumpScreen().find("row [0,3] \"Place 3\" switch on\n"), std::string::npos);
  // A tap on the row selects it, and the answer adds the toggle command for its switch.
  EXPECT_EQ(perform("tap Place 2"),
            "tapped row [0,2] \"Place 2\" (its switch flips with: toggle Place 2)");
  EXPECT_EQ(perform("tap Call"), "tapped button \"Call\"");
  EXPECT_EQ(perform("toggle Nowhere"),
            "toggle refused: no switch on the screen is named \"Nowhere\"");
  // Toggling logs nothing; only the row selection and the Call button appear.
  EXPECT_EQ(screen_->log, (std::vector<std::string>{"select [0,2]", "call"}));
}

TEST_F(ScreenElementsTest, SwipesScrollTheListByAboutAScreenAndTheDumpSaysWhatLiesBeyond) {
  // One swipe moves eight rows: 8 above, rows 8 to 17 shown, 12 below, 30 in all.
  EXPECT_EQ(perform("swipe up Place 4"), "swiped row [0,4] \"Place 4\"");
  EXPECT_EQ(dumpFrom("table"),
            "table\n"
            "    \u2026 8 rows above\n"
            "    row [0,8] \"Place 8\" switch off\n"
            "    row [0,9] \"Place 9\" switch off\n"
            "    row [0,10] \"Place 10\" switch off\n"
            "    row [0,11] \"Place 11\" switch off\n"
            "    row [0,12] \"Place 12\" switch off\n"
            "    row [0,13] \"Place 13\" switch off\n"
            "    row [0,14] \"Place 14\" switch off\n"
            "    row [0,15] \"Place 15\" switch off\n"
            "    row [0,16] \"Place 16\" switch off\n"
            "    row [0,17] \"Place 17\" switch off\n"
            "    \u2026 12 more rows below\n");
  // Rows further down are reached by swiping on (here over the screen's middle), never past the
  // end.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(perform("swipe up").rfind("swiped ", 0), 0u);
  const std::string end = dumpFrom("table");
  EXPECT_NE(end.find("row [0,29] \"Place 29\" switch off\n"), std::string::npos) << end;
  EXPECT_EQ(end.find("below"), std::string::npos) << end;
  EXPECT_EQ(perform("tap Place 29"),
            "tapped row [0,29] \"Place 29\" (its switch flips with: toggle Place 29)");
  perform("swipe down");
  perform("swipe down");
  EXPECT_NE(dumpFrom("table").find("rows above"), std::string::npos);
}

TEST_F(ScreenElementsTest, RowsAreDeletedByTheirMinusOrASwipeAndTheDeleteButton) {
  // Not editing: a swipe to the left shows the Delete button; a swipe back hides it.
  EXPECT_EQ(perform("minus Place 2"),
            "tap on the delete control of row [0,2] refused: UITableView is not editing");
  EXPECT_EQ(perform("swipe left Place 2"), "swiped row [0,2] \"Place 2\"");
  EXPECT_NE(dumpScreen().find("row [0,2] \"Place 2\" switch off button \"Delete\"\n"),
            std::string::npos);
  EXPECT_EQ(perform("swipe right Place 2"), "swiped row [0,2] \"Place 2\"");
  EXPECT_EQ(dumpScreen().find("Delete"), std::string::npos);
  // A tap elsewhere only hides the button.
  perform("swipe left Place 2");
  // The tap only hides the Delete button; nothing is deleted and the log stays empty.
  EXPECT_EQ(perform("tap Place 5"),
            "tapped row [0,5] \"Place 5\" (its switch flips with: toggle Place 5)");
  EXPECT_EQ(dumpScreen().find("Delete"), std::string::npos);
  EXPECT_TRUE(screen_->log.empty());
  perform("swipe left Place 2");
  EXPECT_EQ(perform("tap Delete"), "tapped Delete button of row [0,2]");
  EXPECT_EQ(screen_->log, std::vector<std::string>{"delete Place 2"});

  // Editing: every row that can be edited shows its minus.
  screen_->table->setEditing(true, false);
  const std::string dump = dumpScreen();
  EXPECT_NE(dump.find("row [0,0] \"Place 0\" button \"Call\"\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("row [0,1] \"Place 1\" checkmark switch off minus\n"), std::string::npos);
  // After Place 2 was deleted, Place 3 moved up to row [0,2]; in editing mode a swipe does
  // nothing.
  EXPECT_EQ(perform("swipe left Place 3"), "swipe on row [0,2] \"Place 3\": nothing takes it");
  EXPECT_EQ(perform("minus Place 0"),
            "tap on the delete control of row [0,0] refused: row [0,0] cannot be edited");
  EXPECT_EQ(perform("minus Place 3"), "tapped the delete control of row [0,2] \"Place 3\"");
  EXPECT_NE(dumpScreen().find("row [0,2] \"Place 3\" switch off minus button \"Delete\"\n"),
            std::string::npos);
  EXPECT_EQ(perform("tap Delete"), "tapped Delete button of row [0,2]");
  EXPECT_EQ(screen_->log, (std::vector<std::string>{"delete Place 2", "delete Place 3"}));
  // After the second delete, Place 4 is at row [0,2].
  EXPECT_NE(dumpScreen().find("row [0,2] \"Place 4\" switch off minus\n"), std::string::npos);
  // The row is named as for a tap: in another case, or in part.
  EXPECT_EQ(perform("minus PLACE 4"), "tapped the delete control of row [0,2] \"Place 4\"");
  // "ace 5" matches only part of the name; Place 5 is now at row [0,3].
  EXPECT_EQ(perform("minus ace 5"), "tapped the delete control of row [0,3] \"Place 5\"");
}

TEST_F(ScreenElementsTest, ARowsDeleteButtonSpeaksTheDevicesLanguage) {
  // With Spanish as the language the button reads "Eliminar", while the answer still says "Delete
  // button".
  setPreferredLanguages({"es-ES"});
  perform("swipe left Place 2");
  EXPECT_NE(dumpScreen().find("row [0,2] \"Place 2\" switch off button \"Eliminar\"\n"),
            std::string::npos)
      << dumpScreen();
  EXPECT_EQ(perform("tap Eliminar"), "tapped Delete button of row [0,2]");
  EXPECT_EQ(screen_->log, std::vector<std::string>{"delete Place 2"});
}

TEST(ScreenElementsScrollTest, AScrollViewSaysWhereMoreContentLies) {
  auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
  auto controller = std::make_shared<UIViewController>();
  window->setRootViewController(controller);
  window->makeKeyAndVisible();
  auto scroll = std::make_shared<UIScrollView>(CGRect::make(0, 0, 320, 200));
  // The content is 1000 tall in a 200-tall view, with five 200-tall labels, so only Page 0 shows.
  scroll->setContentSize({320, 1000});
  for (int i = 0; i < 5; ++i) {
    auto label = std::make_shared<UILabel>(CGRect::make(0, i * 200.0, 320, 200));
    label->setText("Page " + std::to_string(i));
    scroll->addSubview(label);
  }
  controller->view()->addSubview(scroll);
  EXPECT_EQ(dumpScreen(),
            "window UIViewController\n"
            "screen UIViewController\n"
            "  label \"Page 0\"\n"
            "    \u2026 more below\n");
  CommandInterpreter interpreter;
  // What lies beyond the scroll view's edge: the answer says which way to swipe.
  EXPECT_EQ(interpreter.performLine("tap Page 1")->message,
            "tap refused: label \"Page 1\" is below: swipe up");
  // After the swipe both Page 0 and Page 1 show in part, with content left both above and below.
  interpreter.performLine("swipe up Page 0");
  EXPECT_EQ(dumpScreen(),
            "window UIViewController\n"
            "screen UIViewController\n"
            "  label \"Page 0\"\n"
            "  label \"Page 1\"\n"
            "    \u2026 more above and below\n");
}

}  // namespace
