// The storyboard "Info_Settings": the settings screen (with the segue "show-user-defaults" to the
// user-defaults viewer) and the info screen.
#include "SceneBuilding.h"
#include "app/SettingSwitch.h"
#include "app/SettingsTableViewController.h"
#include "app/UserDefaultsTableViewController.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UIStoryboardSegue.h"
#include "platform/uikit/UITableView.h"
#include "storyboards/AppStoryboards.h"
#include "ui/DownloadProgressView.h"
#include "ui/Globals.h"
#include "ui/MenuButton.h"
#include "updates/InfoTableViewController.h"
#include "updates/ProgressCell.h"

using namespace platform;
using namespace scenes;

namespace {

constexpr const char* kInfoSettingsStoryboard = "Info_Settings";

// Section header row: one semibold label (tag 1), not selectable.
std::shared_ptr<UITableViewCell> makeHeaderCell() {
  auto cell = makeCell("settings-header-cell", 40);
  addLabel(cell->contentView(), CGRect::make(16, 14, 288, 22), 1, "OpenSans-Semibold", 13,
           Globals::colourA29476());
  cell->setSelectionStyle(UITableViewCellSelectionStyle::none);
  return cell;
}

std::shared_ptr<UITableViewCell> makeLanguageCell() {
  auto cell = makeCell("settings-language-cell", 44);
  UIView& content = cell->contentView();
  auto mark = addLabel(content, CGRect::make(16, 10, 24, 24), 1, "Zarbuto-Icons", 18);
  addLabel(content, CGRect::make(48, 10, 240, 24), 2, "OpenSans-Light", 17);
  // The icon's leading constraint is named "shadow-leading-constraint" and starts at
  // SettingsTableViewController's prototype constant.
  addConstraint(content, mark.get(), NSLayoutAttribute::leading,
                SettingsTableViewController::kShadowLeadingPrototypeConstant,
                "shadow-leading-constraint");
  return cell;
}

std::shared_ptr<UITableViewCell> makeToggleCell() {
  auto cell = makeCell("settings-toggle-cell", 52);
  addLabel(cell->contentView(), CGRect::make(16, 10, 220, 32), 1, "OpenSans-Light", 16);
  // The switch (tag 2) sits at x 254; with its 51-point width it ends at 305, inside a 320-point
  // row.
  auto toggle = std::make_shared<SettingSwitch>(CGRect::make(254, 10, 51, 31));
  toggle->setTag(2);
  toggle->setOnTintColor(Globals::colour68B213());
  cell->contentView().addSubview(toggle);
  cell->setSelectionStyle(UITableViewCellSelectionStyle::none);
  return cell;
}

std::shared_ptr<UITableViewCell> makeSettingsActionCell() {
  auto cell = makeCell("settings-action-cell", 44);
  addLabel(cell->contentView(), CGRect::make(16, 10, 288, 24), 1, "OpenSans-Light", 16);
  return cell;
}

std::shared_ptr<UITableViewCell> makeSubscribedCell() {
  auto cell = makeCell("settings-subscribed-cell", 44);
  addLabel(cell->contentView(), CGRect::make(16, 10, 180, 24), 1, "OpenSans-Light", 16);
  addLabel(cell->contentView(), CGRect::make(196, 10, 108, 24), 2, "OpenSans-Semibold", 14);
  cell->setAccessoryType(UITableViewCellAccessoryType::disclosureIndicator);
  return cell;
}

std::shared_ptr<UITableViewCell> makeUserDefaultCell() {
  // 100 points high: a title (tag 1) over a 64-point value label (tag 2).
  auto cell = makeCell("user-default-cell", 100);
  addLabel(cell->contentView(), CGRect::make(16, 8, 288, 20), 1, "OpenSans-Semibold", 13);
  addLabel(cell->contentView(), CGRect::make(16, 30, 288, 64), 2, "OpenSans-Light", 13);
  return cell;
}

// Built only as the destination of the settings screen's user-defaults segue; it is not registered
// as a scene.
std::shared_ptr<UIViewController> makeUserDefaultsViewer() {
  auto viewer = std::make_shared<UserDefaultsTableViewController>();
  viewer->setTitle(std::string("User Defaults"));
  viewer->setViewBuilder([](UIViewController&) -> std::shared_ptr<UIView> {
    auto table = std::make_shared<UITableView>(screenBounds());
    table->registerCellFactory("user-default-cell", makeUserDefaultCell, true);
    return table;
  });
  return viewer;
}

std::shared_ptr<UIViewController> makeSettings(const std::shared_ptr<UIStoryboard>&) {
  auto settings = std::make_shared<SettingsTableViewController>();
  // The title label shows in the navigation bar; the left item is the menu button.
  auto title = std::make_shared<UILabel>(CGRect::make(0, 0, 200, 44));
  title->setFont(Globals::lightFont());
  title->setTextColor(UIColor::whiteColor());
  title->setTextAlignment(NSTextAlignment::center);
  settings->navigationItem().setTitleView(title);
  settings->titleLabel = title;
  addMenuButtonItem(*settings);
  SegueTemplate segue;
  segue.kind = UIStoryboardSegueKind::show;
  // The destination is the factory itself, not a built controller, so the viewer is made when the
  // segue calls it.
  segue.destination = makeUserDefaultsViewer;
  settings->addSegue(SettingsTableViewController::kUserDefaultsSegue, segue);
  settings->setViewBuilder([](UIViewController&) -> std::shared_ptr<UIView> {
    // Every row prototype of the settings list is registered before the table is returned.
    auto table = std::make_shared<UITableView>(screenBounds(), UITableViewStyle::plain);
    table->registerCellFactory("settings-header-cell", makeHeaderCell, true);
    table->registerCellFactory("settings-language-cell", makeLanguageCell, true);
    table->registerCellFactory("settings-toggle-cell", makeToggleCell, true);
    table->registerCellFactory("settings-action-cell", makeSettingsActionCell, true);
    table->registerCellFactory("settings-subscribed-cell", makeSubscribedCell, true);
    return table;
  });
  return settings;
}

// --- The info screen's prototypes.

std::shared_ptr<UITableViewCell> makeInfoTitleCell(const std::string& identifier,
                                                   const std::string& font, double size) {
  // Shared by every plain info row: a 44-point row with one label (tag 1) in the given font and
  // size.
  auto cell = makeCell(identifier, 44);
  addLabel(cell->contentView(), CGRect::make(16, 10, 288, 24), 1, font, size);
  cell->setSelectionStyle(UITableViewCellSelectionStyle::none);
  return cell;
}

std::shared_ptr<UITableViewCell> makeInfoUpdateCell() {
  auto cell = makeCell("info-update-cell", 120);
  UIView& content = cell->contentView();
  addLabel(content, CGRect::make(16, 8, 288, 22), 1, "OpenSans-Semibold", 15);
  addLabel(content, CGRect::make(16, 32, 288, 40), 2, "OpenSans-Light", 13);
  // The update button and the tick label (tag 4) share the spot at y 76, and both use the same
  // green.
  auto update =
      addButton(content, CGRect::make(16, 76, 140, 36), InfoTableViewController::kUpdateButtonTag);
  update->setBackgroundColor(Globals::colour68B213());
  auto upToDate = addLabel(content, CGRect::make(16, 76, 288, 36), 4, "Zarbuto-Icons", 18,
                           Globals::colour68B213());
  upToDate->setText(std::string("\u2713"));
  cell->setSelectionStyle(UITableViewCellSelectionStyle::none);
  return cell;
}

std::shared_ptr<UITableViewCell> makeInfoProgressCell() {
  // This row's parts are kept in ProgressCell's fields rather than found by number, so its labels
  // pass tag 0.
  auto cell = std::make_shared<ProgressCell>("info-progress-cell",
                                             CGRect::make(0, 0, screenBounds().size.width, 120));
  UIView& content = cell->contentView();
  cell->titleLabel = addLabel(content, CGRect::make(16, 8, 288, 22), 0, "OpenSans-Semibold", 15);
  // A 288 × 4 bar just below the title; setupBouncer runs before the bar is added to the row.
  auto bar = std::make_shared<DownloadProgressView>(CGRect::make(16, 40, 288, 4));
  bar->setProgressTintColor(Globals::colourD95b43());
  bar->setupBouncer();
  content.addSubview(bar);
  cell->progressView = bar;
  cell->statusLabel = addLabel(content, CGRect::make(16, 50, 288, 30), 0, "OpenSans-Light", 13);
  auto cancel = addButton(content, CGRect::make(16, 82, 120, 32));
  // The cancel button targets the cell itself, not the list controller.
  cancel->addTarget(cell.get(), &ProgressCell::cancelButtonTouched, UIControlEvents::touchUpInside);
  cell->cancelButton = cancel;
  cell->setSelectionStyle(UITableViewCellSelectionStyle::none);
  return cell;
}

std::shared_ptr<UITableViewCell> makeInfoSocialCell() {
  auto cell = makeInfoTitleCell("info-social-cell", "OpenSans-Light", 16);
  // Starts as a plain title row (tag 1) and is then made 84 high to fit a row of buttons.
  cell->setFrame(CGRect::make(0, 0, screenBounds().size.width, 84));
  const char* names[] = {"Facebook", "Twitter", "Google+"};
  for (int i = 0; i < 3; ++i) {
    // Three 88-point buttons, 96 apart: at x 16, 112 and 208, with tags 2, 3 and 4.
    auto button = addButton(cell->contentView(), CGRect::make(16 + 96 * i, 40, 88, 36), 2 + i);
    button->setTitle(std::string(names[i]), UIControlState::normal);
  }
  return cell;
}

std::shared_ptr<UIViewController> makeInfo(const std::shared_ptr<UIStoryboard>&) {
  auto info = std::make_shared<InfoTableViewController>();
  info->setTitle(std::string("Info"));
  auto title = std::make_shared<UILabel>(CGRect::make(0, 0, 200, 44));
  title->setFont(Globals::lightFont());
  title->setTextColor(UIColor::whiteColor());
  title->setTextAlignment(NSTextAlignment::center);
  info->navigationItem().setTitleView(title);
  info->titleLabel = title;
  addMenuButtonItem(*info);
  info->setViewBuilder([](UIViewController&) -> std::shared_ptr<UIView> {
    auto table = std::make_shared<UITableView>(screenBounds(), UITableViewStyle::plain);
    // Captures the table by reference and is only called inside this builder. The factory it
    // registers copies the identifier, font and size, because it runs later, after these locals
    // are gone.
    auto simple = [&](const char* identifier, const char* font, double size) {
      const std::string id = identifier;
      const std::string f = font;
      table->registerCellFactory(
          id, [id, f, size] { return makeInfoTitleCell(id, f, size); }, true);
    };
    simple("info-version-header", "OpenSans-Semibold", 13);
    simple("info-contact-header", "OpenSans-Semibold", 13);
    simple("info-website-cell", "OpenSans-Light", 16);
    simple("info-email-cell", "OpenSans-Light", 16);
    simple("info-rateapp-cell", "OpenSans-Light", 16);
    simple("info-shake-cell", "OpenSans-Light", 14);
    // The separator row is a bare 16-point cell.
    table->registerCellFactory(
        "info-separator-cell", [] { return makeCell("info-separator-cell", 16); }, true);
    table->registerCellFactory("info-update-cell", makeInfoUpdateCell, true);
    table->registerCellFactory("info-social-cell", makeInfoSocialCell, true);
    table->registerCellFactory("info-progress-cell", makeInfoProgressCell, true);
    return table;
  });
  return info;
}

}  // namespace

// The two scenes of "Info_Settings". In the code shown, the user-defaults viewer is reached only
// through the settings screen's segue.
void registerInfoSettingsStoryboard() {
  registerStoryboardScene(kInfoSettingsStoryboard, "settings-view-controller", makeSettings);
  registerStoryboardScene(kInfoSettingsStoryboard, "info-view-controller", makeInfo);
}
