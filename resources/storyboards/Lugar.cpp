// The storyboard "Lugar": the place card and the phone-number sheet.
#include "SceneBuilding.h"
#include "card/LugarTableViewController.h"
#include "card/PhoneNumbersViewController.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UITableView.h"
#include "storyboards/AppStoryboards.h"
#include "ui/Globals.h"

using namespace platform;
using namespace scenes;

namespace {

constexpr const char* kStoryboard = "Lugar";

std::shared_ptr<UITableViewCell> makePhoneCell() {
  auto cell = makeCell("phone-cell", PhoneNumbersInput::kRowHeight);
  auto label = addLabel(cell->contentView(), CGRect::make(20, 20, 280, 35), 1, "OpenSans-Light", 22,
                        Globals::colourD95b43());
  label->setTextAlignment(NSTextAlignment::center);
  return cell;
}

// The sheet fills the screen until its presentation gives it the bottom of the screen: the
// table over a cancel button in the bottom 50 points.
std::shared_ptr<UIViewController> makePhoneNumbers(const std::shared_ptr<UIStoryboard>&) {
  auto sheet = std::make_shared<PhoneNumbersViewController>();
  sheet->setViewBuilder([](UIViewController& controller) -> std::shared_ptr<UIView> {
    auto& screen = static_cast<PhoneNumbersViewController&>(controller);
    const CGRect bounds = screenBounds();
    const CGFloat cancelHeight = PhoneNumbersInput::kCancelAreaHeight;
    auto root = std::make_shared<UIView>(bounds);
    root->setBackgroundColor(UIColor::whiteColor());
    auto table = std::make_shared<UITableView>(
        CGRect::make(0, 0, bounds.width(), bounds.height() - cancelHeight));
    table->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                               UIViewAutoresizing::flexibleHeight);
    table->registerCellFactory("phone-cell", makePhoneCell, true);
    root->addSubview(table);
    screen.tableView = table;
    screen.tableHeightConstraint =
        addConstraint(*root, table.get(), NSLayoutAttribute::height, table->frame().height());
    auto cancel = addButton(
        *root, CGRect::make(0, bounds.height() - cancelHeight, bounds.width(), cancelHeight));
    cancel->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                UIViewAutoresizing::flexibleTopMargin);
    cancel->setTitleColor(Globals::colourA29476(), UIControlState::normal);
    cancel->addTarget(&screen, &PhoneNumbersViewController::cancelButtonTouched,
                      UIControlEvents::touchUpInside);
    screen.cancelButton = cancel;
    return root;
  });
  return sheet;
}

std::shared_ptr<UIViewController> makeCard(const std::shared_ptr<UIStoryboard>&) {
  return std::make_shared<LugarTableViewController>();
}

}  // namespace

void registerLugarStoryboard() {
  registerStoryboardScene(kStoryboard, "lugar-view-controller", makeCard);
  registerStoryboardScene(kStoryboard, "phone-numbers-vc", makePhoneNumbers);
}
