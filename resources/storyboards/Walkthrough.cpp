// The storyboard "Walkthrough": the walkthrough's first page and the two screens of the SMS
// subscription (the invitation and the province selection, joined by "show-province-selection").
#include "SceneBuilding.h"
#include "app/SubscribeIntroViewController.h"
#include "app/SubscribeProvincesViewController.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UIStoryboardSegue.h"
#include "platform/uikit/UITableView.h"
#include "storyboards/AppStoryboards.h"
#include "ui/Globals.h"
#include "updates/WTPage1ViewController.h"

using namespace platform;
using namespace scenes;

namespace {

constexpr const char* kStoryboard = "Walkthrough";
constexpr CGFloat kHeaderHeight = 120;
constexpr CGFloat kFinishHeight = 72;
constexpr CGFloat kRowHeight = 44;

std::shared_ptr<UIViewController> makeIntro(const std::shared_ptr<UIStoryboard>& storyboard) {
  auto intro = std::make_shared<SubscribeIntroViewController>();
  std::weak_ptr<UIStoryboard> board = storyboard;
  SegueTemplate segue;
  segue.kind = UIStoryboardSegueKind::presentModally;
  segue.destination = [board]() -> std::shared_ptr<UIViewController> {
    auto storyboard = board.lock();
    if (!storyboard) storyboard = UIStoryboard::storyboardWithName(kStoryboard);
    return storyboard ? storyboard->instantiateViewControllerWithIdentifier("subscribe-provinces")
                      : nullptr;
  };
  segue.transitionStyle = UIModalTransitionStyle::crossDissolve;
  intro->addSegue(SubscribeIntroViewController::kProvinceSelectionSegue, segue);
  intro->setViewBuilder([](UIViewController& controller) -> std::shared_ptr<UIView> {
    auto& screen = static_cast<SubscribeIntroViewController&>(controller);
    auto root = std::make_shared<UIView>(screenBounds());
    root->setBackgroundColor(Globals::colourD95b43());
    screen.introLabel = addLabel(*root, CGRect::make(30, 140, 260, 200), 0, "OpenSans-Light", 20,
                                 UIColor::whiteColor());
    auto notNow = addButton(*root, CGRect::make(30, 460, 120, 44));
    notNow->addTarget(&screen, &SubscribeIntroViewController::cancelButtonTouched,
                      UIControlEvents::touchUpInside);
    screen.notNowButton = notNow;
    auto yes = addButton(*root, CGRect::make(170, 460, 120, 44));
    connectSegue(*yes, screen, SubscribeIntroViewController::kProvinceSelectionSegue);
    screen.yeahSureButton = yes;
    return root;
  });
  return intro;
}

std::shared_ptr<UITableViewCell> makeProvinceCell(const std::string& identifier, bool ticked) {
  auto cell = makeCell(identifier, kRowHeight);
  addLabel(cell->contentView(), CGRect::make(16, 8, 240, 28), 1, "OpenSans-Light", 17,
           ticked ? Globals::colour68B213() : Globals::colourA29476());
  cell->setAccessoryType(ticked ? UITableViewCellAccessoryType::checkmark
                                : UITableViewCellAccessoryType::none);
  return cell;
}

std::shared_ptr<UIViewController> makeProvinces(const std::shared_ptr<UIStoryboard>&) {
  auto provinces = std::make_shared<SubscribeProvincesViewController>();
  provinces->setViewBuilder([](UIViewController& controller) -> std::shared_ptr<UIView> {
    auto& screen = static_cast<SubscribeProvincesViewController&>(controller);
    const CGRect bounds = screenBounds();
    auto root = std::make_shared<UIView>(bounds);
    root->setBackgroundColor(UIColor::whiteColor());

    auto header = addView(*root, CGRect::make(0, 0, bounds.size.width, kHeaderHeight));
    header->setBackgroundColor(Globals::colourD95b43());
    screen.headerHeightConstraint =
        addConstraint(*header, header.get(), NSLayoutAttribute::height, kHeaderHeight);
    screen.headerLabel = addLabel(*header, CGRect::make(20, 30, bounds.size.width - 80, 50), 0,
                                  "OpenSans-Light", 18, UIColor::whiteColor());
    auto close = addButton(*header, CGRect::make(bounds.size.width - 50, 24, 40, 40));
    close->setTitle(std::string("×"), UIControlState::normal);
    close->addTarget(&screen, &SubscribeProvincesViewController::closeButtonTouched,
                     UIControlEvents::touchUpInside);
    auto selectAll = addButton(*header, CGRect::make(20, 84, 200, 30));
    selectAll->addTarget(&screen, &SubscribeProvincesViewController::selectAllTouched,
                         UIControlEvents::touchUpInside);
    screen.selectAllLabel = addLabel(*selectAll, CGRect::make(0, 0, 200, 30), 0,
                                     "OpenSans-Semibold", 14, UIColor::whiteColor());

    auto table = std::make_shared<UITableView>(
        CGRect::make(0, kHeaderHeight, bounds.size.width, bounds.size.height - kHeaderHeight));
    table->setRowHeight(kRowHeight);
    table->registerCellFactory("selected-province-cell",
                               [] { return makeProvinceCell("selected-province-cell", true); });
    table->registerCellFactory("unselected-province-cell",
                               [] { return makeProvinceCell("unselected-province-cell", false); });
    root->addSubview(table);
    screen.tableView = table;

    // The finish button waits just below the bottom edge; showing it moves it up by its height.
    auto finish =
        addButton(*root, CGRect::make(0, bounds.size.height, bounds.size.width, kFinishHeight));
    finish->setBackgroundColor(Globals::colour68B213());
    finish->addTarget(&screen, &SubscribeProvincesViewController::finishButtonTouched,
                      UIControlEvents::touchUpInside);
    screen.finishButton = finish;
    screen.finishButtonHeightConstraint =
        addConstraint(*finish, finish.get(), NSLayoutAttribute::height, kFinishHeight);
    screen.finishButtonBottomConstraint =
        addConstraint(*root, finish.get(), NSLayoutAttribute::bottom, -kFinishHeight);
    return root;
  });
  return provinces;
}

}  // namespace

void registerWalkthroughStoryboard() {
  registerStoryboardScene(kStoryboard, "walkthrough-page1",
                          [](const std::shared_ptr<UIStoryboard>&) {
                            return std::make_shared<WTPage1ViewController>();
                          });
  registerStoryboardScene(kStoryboard, "subscribe-intro", makeIntro);
  registerStoryboardScene(kStoryboard, "subscribe-provinces", makeProvinces);
}
