// The storyboard "Walkthrough": the walkthrough's first page and its three children, the paging
// shell over the walkthrough's pages with its second page (which nothing in the app shows), and
// the two screens of the SMS subscription (the invitation and the province selection, joined by
// "show-province-selection").
#include "SceneBuilding.h"
#include "app/SubscribeIntroViewController.h"
#include "app/SubscribeProvincesViewController.h"
#include "platform/foundation/Localization.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UIStoryboardSegue.h"
#include "platform/uikit/UITableView.h"
#include "storyboards/AppStoryboards.h"
#include "ui/DownloadProgressView.h"
#include "ui/Globals.h"
#include "updates/WTDownloadViewController.h"
#include "updates/WTPage1ViewController.h"
#include "updates/WTSelectViewController.h"
#include "updates/WTiTunesViewController.h"
#include "updates/xWTPage2ViewController.h"
#include "updates/xWalkthroughPageViewController.h"

using namespace platform;
using namespace scenes;

namespace {

// Storyboard name for every scene below. makeIntro also uses it to look the storyboard up again
// once its own is gone.
constexpr const char* kWalkthroughStoryboard = "Walkthrough";
// Height of the province screen's header. The table also starts at this y, so one value keeps the
// two in step.
constexpr CGFloat kHeaderHeight = 120;
// Height of the finish button. It is used for the frame, for the height constraint and, negated,
// for the bottom constraint's starting constant.
constexpr CGFloat kFinishHeight = 72;
// Shared by the table's row height and each province cell's height, so rows and cells match.
constexpr CGFloat kWalkthroughRowHeight = 44;

// Builds the SMS invitation. Its segue to province selection is added when the controller is made,
// before the view builder runs. That way the yes button, wired by connectSegue under the same key,
// finds it.
std::shared_ptr<UIViewController> makeIntro(const std::shared_ptr<UIStoryboard>& storyboard) {
  auto intro = std::make_shared<SubscribeIntroViewController>();
  // Weak capture, so the segue does not keep the storyboard alive. If the storyboard has gone, the
  // destination looks it up again by name, and yields null if that also fails.
  std::weak_ptr<UIStoryboard> board = storyboard;
  SegueTemplate segue;
  segue.kind = UIStoryboardSegueKind::presentModally;
  segue.destination = [board]() -> std::shared_ptr<UIViewController> {
    auto storyboard = board.lock();
    if (!storyboard) storyboard = UIStoryboard::storyboardWithName(kWalkthroughStoryboard);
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
    // Two 120-point buttons at x 30 and 170 leave 30-point outer margins and a 20-point gap on a
    // 320-point screen.
    auto notNow = addButton(*root, CGRect::make(30, 460, 120, 44));
    // "Not now" goes straight to cancelButtonTouched; only the yes button triggers the segue.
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

// Makes a province cell whose look is fixed at creation. Ticked cells get colour68B213 text and a
// checkmark accessory; unticked ones get colourA29476 text and no accessory. Each of the two
// identifiers registered below therefore always yields one look.
std::shared_ptr<UITableViewCell> makeProvinceCell(const std::string& identifier, bool ticked) {
  auto cell = makeCell(identifier, kWalkthroughRowHeight);
  addLabel(cell->contentView(), CGRect::make(16, 8, 240, 28), 1, "OpenSans-Light", 17,
           ticked ? Globals::colour68B213() : Globals::colourA29476());
  cell->setAccessoryType(ticked ? UITableViewCellAccessoryType::checkmark
                                : UITableViewCellAccessoryType::none);
  return cell;
}

std::shared_ptr<UIViewController> makeWalkthroughProvinces(const std::shared_ptr<UIStoryboard>&) {
  auto provinces = std::make_shared<SubscribeProvincesViewController>();
  provinces->setViewBuilder([](UIViewController& controller) -> std::shared_ptr<UIView> {
    auto& screen = static_cast<SubscribeProvincesViewController&>(controller);
    const CGRect bounds = screenBounds();
    auto root = std::make_shared<UIView>(bounds);
    root->setBackgroundColor(UIColor::whiteColor());

    // On a 320-point screen the header label spans x 20 to 260, the close button 270 to 310, and
    // select-all 20 to 220 at y 84 to 114. All of them sit inside the 120-point header.
    auto header = addView(*root, CGRect::make(0, 0, bounds.size.width, kHeaderHeight));
    header->setBackgroundColor(Globals::colourD95b43());
    // The screen keeps the header's height constraint, so it can resize the header by changing the
    // constant from 120.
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
    // The select-all text is a label filling the button rather than the button's own title. The
    // screen keeps it as selectAllLabel.
    screen.selectAllLabel = addLabel(*selectAll, CGRect::make(0, 0, 200, 30), 0,
                                     "OpenSans-Semibold", 14, UIColor::whiteColor());

    // The table runs from the header's bottom edge to the screen's bottom edge: 568 - 120 = 448
    // points high on a 568-point screen.
    auto table = std::make_shared<UITableView>(
        CGRect::make(0, kHeaderHeight, bounds.size.width, bounds.size.height - kHeaderHeight));
    table->setRowHeight(kWalkthroughRowHeight);
    // Each factory passes makeProvinceCell the same identifier it is registered under, so dequeued
    // cells carry the right identifier.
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

// --- The walkthrough: the first page and its three children.

constexpr CGFloat kSplashOffset = -120;  // the splash picture starts that far above its place
// Top of the children's container on page 1. On a 568-point screen this leaves 368 points, the
// height of the select, download and copy-in roots.
constexpr CGFloat kContainerTop = 200;
constexpr const char* kCheckmark = "\u2713";

// Builds the walkthrough's first page: a splash picture and a container below it, both kept by the
// screen. The child scenes' 320 by 368 roots are sized for that container.
std::shared_ptr<UIViewController> makePage1(const std::shared_ptr<UIStoryboard>&) {
  auto page = std::make_shared<WTPage1ViewController>();
  page->setViewBuilder([](UIViewController& controller) -> std::shared_ptr<UIView> {
    auto& screen = static_cast<WTPage1ViewController&>(controller);
    const CGRect bounds = screenBounds();
    auto root = std::make_shared<UIView>(bounds);
    root->setBackgroundColor(Globals::colourD95b43());
    auto splash =
        std::make_shared<UIImageView>(CGRect::make(bounds.size.width / 2 - 60, 60, 120, 120));
    splash->setImage(UIImage::imageNamed("splash"));
    root->addSubview(splash);
    screen.splashAnimImageView = splash;
    // Keeping the centre-Y constraint lets the screen move the splash by changing its constant
    // from the starting -120.
    screen.splashVerticalConstraint =
        addConstraint(*root, splash.get(), NSLayoutAttribute::centerY, kSplashOffset);
    auto container = addView(*root, CGRect::make(0, kContainerTop, bounds.size.width,
                                                 bounds.size.height - kContainerTop));
    screen.container = container;
    return root;
  });
  return page;
}

// Two 280 by 50 buttons at y 90 and 160, each covered by a label of the same size that carries its
// text. The caption sits above them at y 0.
std::shared_ptr<UIViewController> makeSelect(const std::shared_ptr<UIStoryboard>&) {
  auto select = std::make_shared<WTSelectViewController>();
  select->setViewBuilder([](UIViewController& controller) -> std::shared_ptr<UIView> {
    auto& screen = static_cast<WTSelectViewController&>(controller);
    auto root = std::make_shared<UIView>(CGRect::make(0, 0, 320, 368));
    screen.captionLabel = addLabel(*root, CGRect::make(20, 0, 280, 60), 0, "OpenSans-Light", 18,
                                   UIColor::whiteColor());
    auto download = addButton(*root, CGRect::make(20, 90, 280, 50));
    download->addTarget(&screen, &WTSelectViewController::downloadButtonTouched,
                        UIControlEvents::touchUpInside);
    screen.downloadLabel =
        addLabel(*download, CGRect::make(0, 0, 280, 50), 0, "OpenSans", 17, UIColor::whiteColor());
    auto itunes = addButton(*root, CGRect::make(20, 160, 280, 50));
    itunes->addTarget(&screen, &WTSelectViewController::iTunesButtonTouched,
                      UIControlEvents::touchUpInside);
    screen.itunesLabel =
        addLabel(*itunes, CGRect::make(0, 0, 280, 50), 0, "OpenSans", 17, UIColor::whiteColor());
    return root;
  });
  return select;
}

// In the starting layout, the caption, progress bar, status text and cancel button are visible,
// while the checkmark and the start button are hidden.
std::shared_ptr<UIViewController> makeDownload(const std::shared_ptr<UIStoryboard>&) {
  auto download = std::make_shared<WTDownloadViewController>();
  download->setViewBuilder([](UIViewController& controller) -> std::shared_ptr<UIView> {
    auto& screen = static_cast<WTDownloadViewController&>(controller);
    auto root = std::make_shared<UIView>(CGRect::make(0, 0, 320, 368));
    screen.captionLabel = addLabel(*root, CGRect::make(20, 0, 280, 40), 0, "OpenSans-Light", 18,
                                   UIColor::whiteColor());
    auto bar = std::make_shared<DownloadProgressView>(CGRect::make(20, 70, 280, 4));
    bar->setProgressTintColor(UIColor::whiteColor());
    bar->setupBouncer();
    root->addSubview(bar);
    screen.progressView = bar;
    screen.downloadLabel = addLabel(*root, CGRect::make(20, 84, 280, 40), 0, "OpenSans-Light", 14,
                                    UIColor::whiteColor());
    auto mark =
        addLabel(*root, CGRect::make(130, 60, 60, 60), 0, "OpenSans", 44, UIColor::whiteColor());
    mark->setText(std::string(kCheckmark));
    mark->setHidden(true);
    screen.checkmark = mark;
    auto start = addButton(*root, CGRect::make(20, 150, 280, 50));
    start->addTarget(&screen, &WTDownloadViewController::startButtonTouched,
                     UIControlEvents::touchUpInside);
    start->setHidden(true);
    screen.startButton = start;
    auto cancel = addButton(*root, CGRect::make(20, 220, 280, 44));
    cancel->addTarget(&screen, &WTDownloadViewController::cancelTouched,
                      UIControlEvents::touchUpInside);
    screen.cancelButton = cancel;
    return root;
  });
  return download;
}

std::shared_ptr<UIViewController> makeCopyIn(const std::shared_ptr<UIStoryboard>&) {
  auto copyIn = std::make_shared<WTiTunesViewController>();
  copyIn->setViewBuilder([](UIViewController& controller) -> std::shared_ptr<UIView> {
    auto& screen = static_cast<WTiTunesViewController&>(controller);
    auto root = std::make_shared<UIView>(CGRect::make(0, 0, 320, 368));
    // Pointers to the four step fields let one loop fill them in order. The labels land at y 10,
    // 54, 98 and 142 (10 + 44 × i), and the last one ends at 182.
    std::weak_ptr<UILabel>* steps[] = {&screen.step1, &screen.step2, &screen.step3, &screen.step4};
    for (int i = 0; i < 4; ++i) {
      *steps[i] = addLabel(*root, CGRect::make(20, 10 + 44 * i, 280, 40), 0, "OpenSans-Light", 16,
                           UIColor::whiteColor());
    }
    // At x 145 and 30 wide, the spinner is centred on x 160. The checkmark added below covers y
    // 180 to 230, which includes the spinner's 190 to 220.
    auto spinner = std::make_shared<UIActivityIndicatorView>(CGRect::make(145, 190, 30, 30));
    root->addSubview(spinner);
    screen.activityIndicator = spinner;
    screen.statusLabel = addLabel(*root, CGRect::make(20, 226, 280, 40), 0, "OpenSans-Light", 13,
                                  UIColor::whiteColor());
    auto mark =
        addLabel(*root, CGRect::make(130, 180, 60, 50), 0, "OpenSans", 44, UIColor::whiteColor());
    mark->setText(std::string(kCheckmark));
    mark->setHidden(true);
    screen.checkmark = mark;
    auto start = addButton(*root, CGRect::make(20, 270, 280, 44));
    start->addTarget(&screen, &WTiTunesViewController::startButtonTouched,
                     UIControlEvents::touchUpInside);
    // The start button begins both hidden and disabled, so both states must be changed before it
    // can be used.
    start->setHidden(true);
    start->setEnabled(false);
    screen.startButton = start;
    // Spans y 320 to 364, inside the 368-point root.
    auto cancel = addButton(*root, CGRect::make(20, 320, 280, 44));
    cancel->addTarget(&screen, &WTiTunesViewController::cancelTouched,
                      UIControlEvents::touchUpInside);
    screen.cancelButton = cancel;
    return root;
  });
  return copyIn;
}

// --- The paging shell and its second page.

std::shared_ptr<UIViewController> makePages(const std::shared_ptr<UIStoryboard>&) {
  // The paging shell gets no view builder here; it is a scrolling, horizontal page controller set
  // up entirely by its class.
  return std::make_shared<xWalkthroughPageViewController>(
      UIPageViewControllerTransitionStyle::scroll,
      UIPageViewControllerNavigationOrientation::horizontal);
}

std::shared_ptr<UIViewController> makePage2(const std::shared_ptr<UIStoryboard>&) {
  auto page = std::make_shared<xWTPage2ViewController>();
  page->setViewBuilder([](UIViewController& controller) -> std::shared_ptr<UIView> {
    auto& screen = static_cast<xWTPage2ViewController&>(controller);
    const CGRect bounds = screenBounds();
    auto root = std::make_shared<UIView>(bounds);
    root->setBackgroundColor(Globals::colourD95b43());
    // Sits 120 points above the bottom edge, y 448 on a 568-point screen. The title is the
    // localised "wt_start" text read once, when the view is built.
    auto start = addButton(*root, CGRect::make(20, bounds.size.height - 120, 280, 50));
    start->setTitle(Localization::shared().localized("wt_start"), UIControlState::normal);
    start->addTarget(&screen, &xWTPage2ViewController::startButtonTouched,
                     UIControlEvents::touchUpInside);
    screen.startButton = start;
    return root;
  });
  return page;
}

}  // namespace

// Code elsewhere asks for these identifiers: AppDelegate uses walkthrough-page1 and
// subscribe-intro, and the intro's segue uses subscribe-provinces.
void registerWalkthroughStoryboard() {
  registerStoryboardScene(kWalkthroughStoryboard, "walkthrough-page1", makePage1);
  registerStoryboardScene(kWalkthroughStoryboard, "walkthrough-select", makeSelect);
  registerStoryboardScene(kWalkthroughStoryboard, "walkthrough-itunes", makeCopyIn);
  registerStoryboardScene(kWalkthroughStoryboard, "walkthrough-download", makeDownload);
  registerStoryboardScene(kWalkthroughStoryboard, "walkthrough-pages", makePages);
  registerStoryboardScene(kWalkthroughStoryboard, "walkthrough-page2", makePage2);
  registerStoryboardScene(kWalkthroughStoryboard, "subscribe-intro", makeIntro);
  registerStoryboardScene(kWalkthroughStoryboard, "subscribe-provinces", makeWalkthroughProvinces);
}
