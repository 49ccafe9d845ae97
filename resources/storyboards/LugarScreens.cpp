// The card's secondary screens in the storyboard "Lugar": the menu and the more-information
// screen, each a table with its prototypes and a close button on the left of its bar.
#include "SceneBuilding.h"
#include "card/MenuTableViewController.h"
#include "card/MoreInfoTableViewCell.h"
#include "card/MoreInfoTableViewController.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UITableView.h"
#include "storyboards/AppStoryboards.h"
#include "ui/Globals.h"
#include "ui/ShadowView.h"

using namespace platform;
using namespace scenes;

namespace {

// The same storyboard name as the card's, so the menu and more-information screens join the card's
// scenes in one storyboard.
constexpr const char* kLugarScreensStoryboard = "Lugar";
constexpr CGFloat kLugarScreensWidth = 320;
// An opaque 55% grey, used for the info row's header label.
UIColor headerGrey() {
  return UIColor::colorWithRed(0.55, 0.55, 0.55, 1);
}

// Puts an untitled plain item on the left of the bar; nothing here gives it a target.
void addCloseItem(UIViewController& screen) {
  screen.navigationItem().setLeftBarButtonItem(
      std::make_shared<UIBarButtonItem>(std::string(), UIBarButtonItemStyle::plain));
}

std::shared_ptr<UITableViewCell> makeMenuDescriptionCell() {
  auto cell = makeCell("menu-desc-cell", 60);
  addLabel(cell->contentView(), CGRect::make(16, 8, kLugarScreensWidth - 32, 44), 1,
           "OpenSans-Light", 14);
  cell->setSelectionStyle(UITableViewCellSelectionStyle::none);
  return cell;
}

std::shared_ptr<UITableViewCell> makeMenuHeaderCell() {
  auto cell = makeCell("menu-header-cell", 48);
  UIView& content = cell->contentView();
  // The title ends at x 272, leaving room for the 24-point glyph at x 280, which keeps a 16-point
  // right margin.
  addLabel(content, CGRect::make(16, 12, kLugarScreensWidth - 64, 24), 1, "OpenSans-Semibold", 14,
           Globals::colourD95b43());
  addLabel(content, CGRect::make(kLugarScreensWidth - 40, 12, 24, 24), 2, "Zarbuto-Icons", 18,
           Globals::colourD95b43());
  return cell;
}

std::shared_ptr<UITableViewCell> makeMenuEntryCell() {
  auto cell = makeCell("menu-entry-cell", 40);
  UIView& content = cell->contentView();
  // The name runs from x 28 for 204 points; the right-aligned price fills x 236 to 304, again with
  // a 16-point margin.
  addLabel(content, CGRect::make(28, 8, kLugarScreensWidth - 116, 24), 1, "OpenSans", 14);
  auto price =
      addLabel(content, CGRect::make(kLugarScreensWidth - 84, 8, 68, 24), 2, "OpenSans", 14);
  price->setTextAlignment(NSTextAlignment::right);
  cell->setSelectionStyle(UITableViewCellSelectionStyle::none);
  return cell;
}

std::shared_ptr<UIViewController> makeMenu(const std::shared_ptr<UIStoryboard>&) {
  auto menu = std::make_shared<MenuTableViewController>();
  addCloseItem(*menu);
  // The builder makes only the table and sets no outlets on the menu controller.
  menu->setViewBuilder([](UIViewController&) -> std::shared_ptr<UIView> {
    auto table = std::make_shared<UITableView>(screenBounds());
    table->setSeparatorStyle(UITableViewCellSeparatorStyle::none);
    // Unlike the card's prototypes, these factories are registered without the third argument.
    table->registerCellFactory("menu-desc-cell", makeMenuDescriptionCell);
    table->registerCellFactory("menu-header-cell", makeMenuHeaderCell);
    table->registerCellFactory("menu-entry-cell", makeMenuEntryCell);
    return table;
  });
  return menu;
}

// Reaches its labels through the cell's outlets rather than tags, so every label keeps tag 0.
std::shared_ptr<UITableViewCell> makeInfoCell() {
  auto cell = std::make_shared<MoreInfoTableViewCell>(UITableViewCellStyle::defaultStyle,
                                                      "more-info-info-cell",
                                                      CGRect::make(0, 0, kLugarScreensWidth, 64));
  UIView& content = cell->contentView();
  cell->headerLabel = addLabel(content, CGRect::make(16, 6, kLugarScreensWidth - 32, 18), 0,
                               "OpenSans-Semibold", 11, headerGrey());
  cell->label =
      addLabel(content, CGRect::make(16, 24, kLugarScreensWidth - 32, 22), 0, "OpenSans", 15);
  cell->optionalLabel =
      addLabel(content, CGRect::make(16, 46, kLugarScreensWidth - 32, 14), 0, "OpenSans", 11);
  // The shadow runs along the bottom 2 points of the 64-point row, starting 30 points in; its
  // leading constraint, also 30, is kept on the cell so the strip can be moved.
  auto shadow = std::make_shared<ShadowView>(CGRect::make(30, 62, kLugarScreensWidth, 2));
  content.addSubview(shadow);
  cell->shadowView = shadow;
  cell->shadowLeftConstraint =
      addConstraint(content, shadow.get(), NSLayoutAttribute::leading, 30, "shadow-left");
  return cell;
}

std::shared_ptr<UITableViewCell> makeInfoSeparator() {
  auto cell = makeCell("more-info-separator", 16);
  cell->setSelectionStyle(UITableViewCellSelectionStyle::none);
  return cell;
}

std::shared_ptr<UITableViewCell> makeInfoAdvertising() {
  auto cell = makeCell("more-info-adv-cell", 104);
  // A frame view (tag 3) inset 8 points on every side, holding the picture (tag 1) and the badge
  // (tag 2).
  auto frame = addView(cell->contentView(), CGRect::make(8, 8, kLugarScreensWidth - 16, 88), 3);
  auto picture = std::make_shared<UIImageView>(CGRect::make(0, 0, kLugarScreensWidth - 16, 88));
  picture->setTag(1);
  picture->setContentMode(UIViewContentMode::scaleAspectFill);
  frame->addSubview(picture);
  // The badge's frame is in the frame view's coordinates: x 256 plus width 44 ends at 300, 4
  // points inside the 304-point frame.
  auto badge = addLabel(*frame, CGRect::make(kLugarScreensWidth - 64, 4, 44, 16), 2,
                        "OpenSans-Semibold", 10, UIColor::whiteColor());
  badge->setBackgroundColor(Globals::colourD95b43());
  badge->setTextAlignment(NSTextAlignment::center);
  return cell;
}

std::shared_ptr<UIViewController> makeMoreInfo(const std::shared_ptr<UIStoryboard>&) {
  auto screen = std::make_shared<MoreInfoTableViewController>();
  addCloseItem(*screen);
  screen->setViewBuilder([](UIViewController&) -> std::shared_ptr<UIView> {
    auto table = std::make_shared<UITableView>(screenBounds());
    table->setSeparatorStyle(UITableViewCellSeparatorStyle::none);
    table->registerCellFactory("more-info-info-cell", makeInfoCell);
    table->registerCellFactory("more-info-separator", makeInfoSeparator);
    table->registerCellFactory("more-info-adv-cell", makeInfoAdvertising);
    return table;
  });
  return screen;
}

}  // namespace

// Called from registerLugarStoryboard; it registers the two scenes that the card's menu and
// more-information segues look up.
void registerLugarScreensStoryboard() {
  registerStoryboardScene(kLugarScreensStoryboard, "menu-view-controller", makeMenu);
  registerStoryboardScene(kLugarScreensStoryboard, "more-info-view-controller", makeMoreInfo);
}
