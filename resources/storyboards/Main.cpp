// The storyboard "Main": the launch placeholder, the side menu with its embedded table, the main
// navigation controller, the fortunes overlay, and the map and my-places screens.
#include "SceneBuilding.h"
#include "app/FortunesViewController.h"
#include "app/SideMenuTableViewController.h"
#include "app/SideMenuViewController.h"
#include "card/MyPlacesViewController.h"
#include "map/MapViewController.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UITableView.h"
#include "storyboards/AppStoryboards.h"
#include "ui/Globals.h"
#include "ui/MenuButton.h"

using namespace platform;
using namespace scenes;

namespace {

// Storyboard name for every scene registered below. AppDelegate::loadMainUI asks for the same
// literal name to instantiate the side menu, the navigation controller and the fortunes overlay.
constexpr const char* kMainStoryboard = "Main";
// Width shared by the menu's table, its container and the more-info button (the button is 40
// narrower). The entry cell's badge ends at x 242, so it fits inside this width.
constexpr CGFloat kMenuWidth = 260;

// Cell for the menu's logo row, 120 points high. The 80-point logo starts at y 20, which leaves 20
// points above and below it (20 + 80 + 20 = 120).
std::shared_ptr<UITableViewCell> makeLogoCell() {
  auto cell = makeCell("Logo Cell", 120);
  addView(cell->contentView(), CGRect::make(20, 20, 160, 80));  // the logo picture
  return cell;
}

// Cell for one menu entry, 56 points high: title label (tag 1), icon label (tag 2) and count badge
// (tag 3). The 28-point labels at y 14 sit centred (14 + 28 + 14 = 56). No label is kept in a
// field, so once the cell is built the tags are the only thing that tells them apart.
std::shared_ptr<UITableViewCell> makeEntryCell() {
  auto cell = makeCell("Entry Cell", 56);
  UIView& content = cell->contentView();
  addLabel(content, CGRect::make(64, 14, 150, 28), 1, "OpenSans-Light", 15, UIColor::whiteColor());
  addLabel(content, CGRect::make(20, 14, 32, 28), 2, "Zarbuto-Icons", 22, UIColor::whiteColor());
  auto badge = addLabel(content, CGRect::make(214, 18, 28, 20), 3, "OpenSans-Semibold", 12,
                        UIColor::whiteColor());
  badge->setBackgroundColor(Globals::colourD95b43());
  badge->setTextAlignment(NSTextAlignment::center);
  // An entry shows no badge until its tag-3 label is made visible.
  badge->setHidden(true);
  return cell;
}

// Builds the menu's table controller. The table view is made by the view builder, not here, at 260
// by 420 to match the container that makeSideMenu embeds it in. Both cell identifiers get
// factories, so the table can produce either kind of row.
std::shared_ptr<SideMenuTableViewController> makeSideMenuTable() {
  auto table = std::make_shared<SideMenuTableViewController>();
  table->setViewBuilder([](UIViewController&) -> std::shared_ptr<UIView> {
    auto view = std::make_shared<UITableView>(CGRect::make(0, 0, kMenuWidth, 420));
    view->setBackgroundColor(UIColor::clearColor());
    view->setSeparatorStyle(UITableViewCellSeparatorStyle::none);
    view->registerCellFactory("Logo Cell", makeLogoCell, true);
    view->registerCellFactory("Entry Cell", makeEntryCell, true);
    return view;
  });
  return table;
}

std::shared_ptr<UIViewController> makeSideMenu(const std::shared_ptr<UIStoryboard>&) {
  auto menu = std::make_shared<SideMenuViewController>();
  menu->setViewBuilder([](UIViewController& controller) -> std::shared_ptr<UIView> {
    // The static_cast relies on the builder only being called with the SideMenuViewController it
    // was set on. A controller of another type would be undefined behaviour, and the same holds
    // for every builder below.
    auto& screen = static_cast<SideMenuViewController&>(controller);
    auto root = std::make_shared<UIView>(screenBounds());
    root->setBackgroundColor(UIColor::clearColor());
    // The container starts 40 points down and is exactly the table's size, so the table fills it
    // without resizing.
    auto container = addView(*root, CGRect::make(0, 40, kMenuWidth, 420));
    screen.tableViewContainer = container;
    // The embedded menu table (embed segue): the screen's first child.
    auto table = makeSideMenuTable();
    // Containment order: add the child, insert its view, then tell it it has moved to its parent.
    // If the last call is left out, the child never gets that notification.
    screen.addChildViewController(table);
    container->addSubview(table->view());
    table->didMoveToParentViewController(&screen);
    // The button sits at y 480, 20 points under the container's bottom edge (40 + 420 = 460). It
    // is 220 points wide at x 20, which centres it in the 260-point menu.
    auto button = addButton(*root, CGRect::make(20, 480, kMenuWidth - 40, 44));
    // Zero lines lets the title wrap over as many lines as it needs.
    button->titleLabel().setNumberOfLines(0);
    button->setTitleColor(UIColor::whiteColor(), UIControlState::normal);
    button->addTarget(&screen, &SideMenuViewController::moreInfoTouched,
                      UIControlEvents::touchUpInside);
    screen.moreInfoButton = button;
    return root;
  });
  return menu;
}

// Builds the overlay that AppDelegate presents on a shake. The root gets no background colour of
// its own, and a tap on it reaches rootViewTapped.
std::shared_ptr<UIViewController> makeFortunes(const std::shared_ptr<UIStoryboard>&) {
  auto fortunes = std::make_shared<FortunesViewController>();
  fortunes->setViewBuilder([](UIViewController& controller) -> std::shared_ptr<UIView> {
    auto& screen = static_cast<FortunesViewController&>(controller);
    auto root = std::make_shared<UIView>(screenBounds());
    root->addGestureRecognizer(
        std::make_shared<UITapGestureRecognizer>(&screen, &FortunesViewController::rootViewTapped));
    // A 260 by 200 card at x 30, centred on a 320-point-wide screen (30 + 260 + 30). The label
    // keeps 16-point side margins (16 + 228 + 16 = 260), and the close button ends at x 256.
    auto frame = addView(*root, CGRect::make(30, 184, 260, 200));
    frame->setBackgroundColor(UIColor::whiteColor());
    screen.frameView = frame;
    screen.labelView = addLabel(*frame, CGRect::make(16, 40, 228, 140), 0, "OpenSans-Light", 18,
                                UIColor::blackColor());
    // labelView is a weak handle, so it is locked to reach the label that was just created.
    screen.labelView.lock()->setTextAlignment(NSTextAlignment::center);
    auto close = addButton(*frame, CGRect::make(216, 4, 40, 32));
    close->setTitle(std::string("×"), UIControlState::normal);
    close->setTitleColor(UIColor::blackColor(), UIControlState::normal);
    close->addTarget(&screen, &FortunesViewController::closeButtonTouched,
                     UIControlEvents::touchUpInside);
    return root;
  });
  return fortunes;
}

// My places: the title label in the navigation bar, the menu button, the segmented control
// of the three lists and the container that shows the list or the empty view.
std::shared_ptr<UIViewController> makeMyPlaces(const std::shared_ptr<UIStoryboard>&) {
  // The title view and the menu button go on the navigation item when the controller is made,
  // independently of the view builder, so they exist before the view does.
  auto screen = std::make_shared<MyPlacesViewController>();
  auto title = std::make_shared<UILabel>(CGRect::make(0, 0, 200, 44));
  title->setFont(Globals::lightFont());
  title->setTextColor(UIColor::whiteColor());
  title->setTextAlignment(NSTextAlignment::center);
  screen->navigationItem().setTitleView(title);
  screen->titleLabel = title;
  addMenuButtonItem(*screen);
  screen->setViewBuilder([](UIViewController& controller) -> std::shared_ptr<UIView> {
    auto& myPlaces = static_cast<MyPlacesViewController&>(controller);
    const CGRect bounds = screenBounds();
    auto root = std::make_shared<UIView>(bounds);
    root->setBackgroundColor(UIColor::whiteColor());
    auto segments = std::make_shared<UISegmentedControl>(
        std::vector<std::string>{"Favoritos", "Visitados", "Por visitar"});
    // Full width less 8 points on each side: 304 points wide on a 320-point screen.
    segments->setFrame(CGRect::make(8, 72, bounds.width() - 16, 29));
    segments->setTintColor(Globals::colourD95b43());
    root->addSubview(segments);
    myPlaces.segmentedControl = segments;
    // The container starts 7 points under the control's bottom edge (72 + 29 = 101) and takes the
    // remaining height, for example 568 - 108 = 460 on a 568-point screen. Flexible width and
    // height make it follow the root when the root resizes.
    auto container = addView(*root, CGRect::make(0, 108, bounds.width(), bounds.height() - 108));
    container->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                   UIViewAutoresizing::flexibleHeight);
    myPlaces.container = container;
    return root;
  });
  return screen;
}

// The empty view of my places: the list's big icon (tag 1), the message (tag 2) and the explore
// button (tag 3).
std::shared_ptr<UIViewController> makeMyPlacesEmpty(const std::shared_ptr<UIStoryboard>&) {
  auto empty = std::make_shared<UIViewController>();
  empty->setViewBuilder([](UIViewController&) -> std::shared_ptr<UIView> {
    // Fixed at 320 by 460, the container's size on a 320 by 568 screen. The icon and the explore
    // button both span x 60 to 260, which centres them in that width.
    auto root = std::make_shared<UIView>(CGRect::make(0, 0, 320, 460));
    root->setBackgroundColor(UIColor::whiteColor());
    auto icon = addLabel(*root, CGRect::make(60, 20, 200, 200), 1, "Zarbuto-Icons", 190,
                         Globals::colourF0ede8());
    icon->setTextAlignment(NSTextAlignment::center);
    auto message = addLabel(*root, CGRect::make(24, 230, 272, 110), 2, "OpenSans", 15,
                            Globals::colourA29476());
    message->setTextAlignment(NSTextAlignment::center);
    auto explore = addButton(*root, CGRect::make(60, 360, 200, 44), 3);
    explore->setBackgroundColor(Globals::colourD95b43());
    explore->setTitleColor(UIColor::whiteColor(), UIControlState::normal);
    return root;
  });
  return empty;
}

// The map screen: a spinner in the middle while the map is built, the title label in the
// navigation bar, and the left item (the menu button, or the close button of a place's map).
std::shared_ptr<UIViewController> makeMap(const std::shared_ptr<UIStoryboard>&) {
  auto map = std::make_shared<MapViewController>();
  auto title = std::make_shared<UILabel>(CGRect::make(0, 0, 200, 44));
  title->setFont(Globals::lightFont());
  title->setTextColor(UIColor::whiteColor());
  title->setTextAlignment(NSTextAlignment::center);
  map->navigationItem().setTitleView(title);
  map->titleLabel = title;
  addMenuButtonItem(*map);
  map->setViewBuilder([](UIViewController& controller) -> std::shared_ptr<UIView> {
    auto& screen = static_cast<MapViewController&>(controller);
    auto root = std::make_shared<UIView>(screenBounds());
    root->setBackgroundColor(UIColor::whiteColor());
    auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::gray);
    // Centres the 20-point spinner by placing its origin 10 points up and left of the root's
    // middle. On a 320 by 568 screen that origin is (150, 274).
    spinner->setFrame(CGRect::make(root->bounds().midX() - 10, root->bounds().midY() - 10, 20, 20));
    root->addSubview(spinner);
    screen.activityIndicator = spinner;
    return root;
  });
  return map;
}

}  // namespace

void registerMainStoryboard() {
  // The launch placeholder is a bare controller and the only scene here marked initial.
  registerStoryboardScene(
      kMainStoryboard, "launch-view-controller",
      [](const std::shared_ptr<UIStoryboard>&) { return std::make_shared<UIViewController>(); },
      /*initial=*/true);
  registerStoryboardScene(kMainStoryboard, "side-menu-view-controller", makeSideMenu);
  // Registered empty. AppDelegate::loadMainUI gives it its only controller, the search screen from
  // the Buscar storyboard.
  registerStoryboardScene(kMainStoryboard, "main-nav-controller",
                          [](const std::shared_ptr<UIStoryboard>&) {
                            return std::make_shared<UINavigationController>();
                          });
  registerStoryboardScene(kMainStoryboard, "fortunes-view-controller", makeFortunes);
  registerStoryboardScene(kMainStoryboard, "map-view-controller", makeMap);
  registerStoryboardScene(kMainStoryboard, "my-places-view-controller", makeMyPlaces);
  registerStoryboardScene(kMainStoryboard, "my-places-empty-view-controller", makeMyPlacesEmpty);
}

// Registers the scenes of every storyboard. The Main and Walkthrough scenes that AppDelegate
// instantiates by identifier come from the first two calls.
void registerAppStoryboards() {
  registerMainStoryboard();
  registerWalkthroughStoryboard();
  registerInfoSettingsStoryboard();
  registerBuscarStoryboard();
  registerFiltrosStoryboard();
  registerLugarStoryboard();
}
