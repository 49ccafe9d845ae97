// A small sample screen for tests of the device (screen dump, inputs): a navigation stack whose
// search screen shows a styled label, buttons in every state, a switch, a text field, a segmented
// control and a table of two sections.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIWindow.h"

namespace device_test {

// Builds a search screen whose subviews cover the control states a device test inspects: a label
// with two fonts, three titled buttons (one disabled, one hidden), a switch that is on, a text
// field with a placeholder, a segmented control with its third segment disabled, and a two-section
// table. Button taps, segment changes, row selections and the left bar item each append a line to
// `log`, which is how a test sees that an input arrived. RecordingWindow logs each motion before
// passing it on, and Sample puts the screen in a navigation controller inside a key window.
class SearchScreen final : public platform::UIViewController,
                           public platform::UITableViewDataSource,
                           public platform::UITableViewDelegate {
 public:
  std::vector<std::string> log;
  std::shared_ptr<platform::UILabel> styled;
  // Set by viewDidLoad and null before it runs.
  std::shared_ptr<platform::UIButton> filters, save, secret;
  std::shared_ptr<platform::UISwitch> toggle;
  std::shared_ptr<platform::UITextField> field;
  std::shared_ptr<platform::UISegmentedControl> tabs;
  std::shared_ptr<platform::UITableView> table;

  SearchScreen() { setTitle("Buscar"); }

  void viewDidLoad() override {
    using namespace platform;
    UIView& root = *view();
    NSMutableAttributedString text;
    // Each run keeps its own font, so the label's text carries two attribute ranges: one letter,
    // then " Llamar".
    text.append("T", NSAttributes{UIFont::fontWithName("Zarbuto-Icons", 18), {}, {}, {}});
    text.append(" Llamar", NSAttributes{UIFont::fontWithName("OpenSans", 12), {}, {}, {}});
    styled = std::make_shared<UILabel>(CGRect::make(10, 70, 300, 20));
    styled->setAttributedText(text);
    root.addSubview(styled);
    filters = button("Filtros", CGRect::make(10, 90, 100, 30));
    save = button("Guardar", CGRect::make(110, 90, 100, 30));
    // Disabled and hidden buttons still get the touchUpInside action from button(), so a test can
    // check whether such a control lets a tap through.
    save->setEnabled(false);
    secret = button("Secreto", CGRect::make(210, 90, 100, 30));
    secret->setHidden(true);
    toggle = std::make_shared<UISwitch>(CGRect::make(10, 120, 51, 31));
    toggle->setOn(true);
    root.addSubview(toggle);
    field = std::make_shared<UITextField>(CGRect::make(70, 120, 240, 30));
    field->setPlaceholder("Buscar restaurante");
    root.addSubview(field);
    tabs = std::make_shared<UISegmentedControl>(
        std::vector<std::string>{"Lugares", "Descubre", "Ofertas"});
    tabs->setFrame(CGRect::make(10, 150, 300, 10));
    tabs->setSelectedSegmentIndex(0);
    // Only segment 2 ("Ofertas") is disabled; the control itself stays enabled, with segment 0
    // selected.
    tabs->setEnabled(false, 2);
    tabs->addAction(
        [this](UIControl&) {
          // Reads the index after the change, so choosing "Descubre" logs "segment 1".
          log.push_back("segment " + std::to_string(tabs->selectedSegmentIndex()));
        },
        UIControlEvents::valueChanged);
    root.addSubview(tabs);
    table = std::make_shared<UITableView>(CGRect::make(0, 160, 320, 400));
    // The subtitle style gives each cell the detail label that cellForRowAtIndexPath writes
    // through detailTextLabel().
    table->registerCellFactory("row", [] {
      return std::make_shared<UITableViewCell>(UITableViewCellStyle::subtitle, "row");
    });
    // The table keeps plain pointers to this screen, which the destructor clears.
    table->setDataSource(this);
    table->setDelegate(this);
    root.addSubview(table);
    auto menu = std::make_shared<UIBarButtonItem>("a", UIBarButtonItemStyle::plain);
    menu->setAction([this](UIBarButtonItem&) { log.push_back("menu"); });
    auto more = std::make_shared<UIBarButtonItem>("d", UIBarButtonItemStyle::plain);
    // With no action set on this item, only the left item can add "menu" to `log`.
    more->setEnabled(false);
    navigationItem().setLeftBarButtonItem(menu);
    navigationItem().setRightBarButtonItem(more);
  }

  // The table is a shared_ptr that can outlive the screen, so the screen detaches itself here to
  // keep the table from calling back into a destroyed object.
  ~SearchScreen() override {
    if (table) {
      table->setDataSource(nullptr);
      table->setDelegate(nullptr);
    }
  }

  int numberOfSectionsInTableView(platform::UITableView&) override { return 2; }
  // Section 0 has two rows and section 1 has one, so names[1][1] is never read.
  int numberOfRowsInSection(platform::UITableView&, int section) override {
    return section == 0 ? 2 : 1;
  }
  std::optional<std::string> titleForHeaderInSection(platform::UITableView&, int section) override {
    return section == 0 ? "A" : "B";
  }
  std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(
      platform::UITableView& tableView, const platform::NSIndexPath& path) override {
    // Indexed as [section][row][title, detail]. The entries include quotes, a newline and empty
    // details; for example, section 1, row 0 shows the quoted bodega name over "Plaza\nMayor".
    static const char* names[2][2][2] = {{{"Asador Donostiarra", "Calle Mayor 1"}, {"Azafrán", ""}},
                                         {{"Bodega \"La Uva\"", "Plaza\nMayor"}, {"", ""}}};
    auto cell = tableView.dequeueReusableCellWithIdentifier("row", path);
    cell->textLabel().setText(names[path.section][path.row][0]);
    cell->detailTextLabel()->setText(names[path.section][path.row][1]);
    return cell;
  }
  void didSelectRowAtIndexPath(platform::UITableView&, const platform::NSIndexPath& path) override {
    log.push_back("select " + path.toString());
  }

 private:
  // The lambda copies `title`, so each button logs its own normal-state title on touchUpInside;
  // the button is added to the root view before it is returned.
  std::shared_ptr<platform::UIButton> button(const std::string& title, platform::CGRect frame) {
    auto b = std::make_shared<platform::UIButton>(frame);
    b->setTitle(title, platform::UIControlState::normal);
    b->addAction([this, title](platform::UIControl&) { log.push_back(title); },
                 platform::UIControlEvents::touchUpInside);
    view()->addSubview(b);
    return b;
  }
};

// A window that records the motions it receives.
class RecordingWindow final : public platform::UIWindow {
 public:
  using UIWindow::UIWindow;
  std::vector<std::string> motions;
  void motionBegan(platform::UIEventSubtype motion, const platform::UIEvent& event) override {
    // Any subtype other than shake is logged as "other"; the base motionBegan runs after the log
    // line, so the window's usual handling still happens.
    motions.push_back(motion == platform::UIEventSubtype::motionShake ? "shake" : "other");
    UIWindow::motionBegan(motion, event);
  }
};

// The sample shown in a key window: a navigation controller rooted at the search screen.
struct Sample {
  // Members are built in declaration order: search must exist before nav takes it as root, and
  // window before the constructor body hands nav to it.
  std::shared_ptr<SearchScreen> search = std::make_shared<SearchScreen>();
  std::shared_ptr<platform::UINavigationController> nav =
      std::make_shared<platform::UINavigationController>(search);
  std::shared_ptr<RecordingWindow> window =
      std::make_shared<RecordingWindow>(platform::UIScreen::mainScreen().bounds());

  Sample() {
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
  }
};

}  // namespace device_test
