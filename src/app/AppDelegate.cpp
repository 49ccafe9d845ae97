/*
 * Drives startup and top-level navigation. At launch, firstScreen, given whether the restaurant
 * database is ready, picks either the walkthrough or the subscription step, and the subscription
 * step leads to the main interface of drawer, navigation controller and search screen. The
 * delegate sets itself as delegate of the walkthrough page and the intro, so databaseReady,
 * provinceSelectionDidFinish and provinceSelectionDidCancel move the flow forward. It holds the
 * drawer, the fortunes overlay, the fortune table, the shake history, the rotation flag and the
 * update objects, and the menu, fortune and download calls do nothing until their objects exist. A
 * process-wide slot holds the current delegate.
 */
#include "app/AppDelegate.h"

#include "app/AppKeys.h"
#include "app/FortunesViewController.h"
#include "app/LaunchRules.h"
#include "app/ShellServices.h"
#include "app/SubscribeIntroViewController.h"
#include "app/Subscription.h"
#include "core/Helpers.h"
#include "database/Restaurants.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/TestHooks.h"
#include "platform/services/SideMenuContainer.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIStoryboard.h"
#include "text/ColorNotation.h"
#include "ui/DimmingTransitioningDelegate.h"

using platform::UIViewController;

namespace {

std::shared_ptr<AppDelegate>& appDelegateSlot() {
  // A function-local static built once. Its initialiser registers a reset hook on first use, so a
  // platform reset clears the delegate. Until setAppDelegate runs, appDelegate() returns null.
  static std::shared_ptr<AppDelegate> slot = [] {
    platform::addResetHook([] { appDelegateSlot().reset(); });
    return std::shared_ptr<AppDelegate>();
  }();
  return slot;
}

constexpr const char* kFortunesDimmingColour = "#7f1616dd";

}  // namespace

std::shared_ptr<AppDelegate> appDelegate() {
  return appDelegateSlot();
}
void setAppDelegate(std::shared_ptr<AppDelegate> delegate) {
  appDelegateSlot() = std::move(delegate);
}

AppDelegate::AppDelegate()
    : restaurants_(Restaurants::shared()),
      fortuneTransitioningDelegate_(std::make_shared<DimmingTransitioningDelegate>()) {
  // Leftovers are removed whenever the machinery offers that function, installed or not. Without
  // installation, serviceCenter_ and updateChecker_ stay null, and later code checks for that.
  const UpdateMachinery& machinery = updateMachinery();
  if (machinery.removeLeftovers) machinery.removeLeftovers();
  if (!machinery.installed()) {
    platform::log("The update machinery is not installed: no update checks, no downloads");
    return;
  }
  serviceCenter_ = machinery.makeServiceCenter();
  updateChecker_ = machinery.makeUpdateChecker();
}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::applicationDidFinishLaunchingWithOptions(
    platform::UIApplication& app, const platform::UIApplicationLaunchOptions&) {
  // shared_from_this needs the delegate to be owned by a shared_ptr already; otherwise it throws
  // bad_weak_ptr.
  setAppDelegate(shared_from_this());
  // Defaults are registered before startAnalytics, which reads the analytics flag and falls back
  // on the registered default when the user never set it.
  registerDefaults();
  ShellServices& services = shellServices();
  services.startMapKit(ShellServices::kMapConnectivityOffline);
  services.cancelLocationUpdates();
  startAnalytics();
  platform::Localization& localization = platform::Localization::shared();
  // The language is only rewritten when launchLanguage maps the current one to a different value.
  const std::string language = launchLanguage(localization.currentLanguage());
  if (language != localization.currentLanguage()) localization.setCurrentLanguage(language);
  if (firstScreen(restaurants_->ready()) == FirstScreen::walkthrough)
    showDatabaseUI();
  else
    showSubscriptionUI();
  // Only present when the update machinery is installed.
  if (updateChecker_) updateChecker_->startMonitoring();
  app.setStatusBarStyle(platform::UIStatusBarStyle::lightContent);
  return true;
}

void AppDelegate::registerDefaults() {
  auto path = platform::NSBundle::mainBundle().pathForResource("Defaults", "plist");
  if (!path) return;
  auto defaults = platform::readPlistFile(*path);
  if (!defaults || !defaults->isDictionary()) return;  // a fault of the bundle: nothing registered
  platform::NSUserDefaults::standardUserDefaults().registerDefaults(defaults->asDictionary());
}

void AppDelegate::startAnalytics() {
  ShellServices& services = shellServices();
  services.configureAnalytics();  // a configuration error changes nothing here
  if (!services.hasAnalyticsReporter()) return;
  services.reportUncaughtExceptions();
  // Opt-out is only ever switched on here, when the flag is false. A true flag leaves the
  // reporter's setting unchanged.
  if (!platform::NSUserDefaults::standardUserDefaults().boolForKey(appkeys::kAnalyticsEnabled))
    services.setAnalyticsOptOut(true);
}

void AppDelegate::showDatabaseUI() {
  auto storyboard = platform::UIStoryboard::storyboardWithName("Walkthrough");
  auto page = storyboard ? storyboard->instantiateViewControllerWithIdentifier("walkthrough-page1")
                         : nullptr;
  // The page must implement DatabaseReadySource. The delegate then receives databaseReady, which
  // moves on to showSubscriptionUI.
  auto source = std::dynamic_pointer_cast<DatabaseReadySource>(page);
  if (!source) return;  // a fault of the bundle
  source->setDatabaseReadyDelegate(shared_from_this());
  page->setModalTransitionStyle(platform::UIModalTransitionStyle::crossDissolve);
  changeRootVC(page);
}

void AppDelegate::showSubscriptionUI() {
  // When screenAfterDatabaseReady says so, the invitation is skipped. Otherwise the intro reports
  // back through provinceSelectionDidFinish or provinceSelectionDidCancel, and both lead to
  // loadMainUI.
  if (screenAfterDatabaseReady() == FirstScreen::mainInterface) {
    loadMainUI();
    return;
  }
  auto storyboard = platform::UIStoryboard::storyboardWithName("Walkthrough");
  auto intro = storyboard ? storyboard->instantiate<SubscribeIntroViewController>("subscribe-intro")
                          : nullptr;
  if (!intro) return;  // a fault of the bundle
  intro->setDelegate(shared_from_this());
  intro->setModalTransitionStyle(platform::UIModalTransitionStyle::crossDissolve);
  changeRootVC(intro);
}

void AppDelegate::loadMainUI() {
  auto main = platform::UIStoryboard::storyboardWithName("Main");
  auto buscar = platform::UIStoryboard::storyboardWithName("Buscar");
  if (!main || !buscar) return;  // a fault of the bundle
  auto sideMenu = main->instantiateViewControllerWithIdentifier("side-menu-view-controller");
  auto nav = main->instantiate<platform::UINavigationController>("main-nav-controller");
  auto search = buscar->instantiateViewControllerWithIdentifier("search-view-controller");
  if (!sideMenu || !nav || !search) {
    platform::log("The main interface cannot be built: a scene is missing from the bundle");
    return;
  }
  // The search screen becomes the navigation controller's only controller, set without animation
  // before anything is shown.
  nav->setViewControllers({search}, false);

  auto drawer = std::make_shared<platform::SideMenuContainer>(nav, sideMenu);
  drawer->setBackgroundImage(platform::UIImage::imageNamed("menu-bg"));
  drawer->setModalPresentationStyle(platform::UIModalPresentationStyle::fullScreen);
  drawer->setModalTransitionStyle(platform::UIModalTransitionStyle::crossDissolve);
  // Kept so showSideMenu and hideSideMenu can reach the drawer; before loadMainUI has run, both do
  // nothing.
  drawer_ = drawer;
  changeRootVC(drawer);

  // Null if the scene cannot be made, in which case _showFortunesVC shows nothing.
  fortunesViewController_ = main->instantiate<FortunesViewController>("fortunes-view-controller");

  // A missing fortunes file leaves fortunes_ as it was. An unreadable one installs an empty table,
  // which is still shuffled.
  if (auto path = platform::NSBundle::mainBundle().pathForResource("fortunes", "plist")) {
    auto plist = platform::readPlistFile(*path);
    // An unreadable list is a fault of the bundle: no fortunes then.
    auto table = plist ? Fortunes::tableFromPlist(*plist) : std::nullopt;
    fortunes_.setTable(table.value_or(Fortunes::Table{}));
    fortunes_.shuffleAll();
  }
}

void AppDelegate::changeRootVC(std::shared_ptr<UIViewController> controller) {
  // Without a window the controller is dropped and nothing changes.
  if (window_) window_->setRootViewController(std::move(controller));
}

void AppDelegate::showSideMenu(bool animated) {
  ShellServices& services = shellServices();
  // The event is sent before the drawer check, so it goes out even when no drawer exists yet.
  if (services.hasDefaultTracker())
    services.sendAnalyticsEvent({"Navigation", "Opened side menu", "", 0});
  if (drawer_) drawer_->presentMenuViewController(animated);
}

void AppDelegate::hideSideMenu(bool animated) {
  if (drawer_) drawer_->hideMenuViewController(animated);
}

platform::UIInterfaceOrientationMask AppDelegate::supportedInterfaceOrientationsForWindow(
    platform::UIApplication&, platform::UIWindow* window) {
  // Only the delegate's own window counts as main; a null window or any other window passes false.
  const bool isMainWindow = window && window_ && window == window_.get();
  return static_cast<platform::UIInterfaceOrientationMask>(
      supportedOrientations(isMainWindow, allowRotation_));
}

void AppDelegate::allowRotation() {
  allowRotation_ = true;
  // Asks the platform to query orientations again now, so the new flag applies at once.
  // preventRotation skips this call, so its change waits for the next query.
  UIViewController::attemptRotationToDeviceOrientation();
}

void AppDelegate::forcePortrait() {
  allowRotation_ = false;
  UIViewController::attemptRotationToDeviceOrientation();
}

void AppDelegate::preventRotation() {
  allowRotation_ = false;
}

void AppDelegate::handleEventsForBackgroundURLSession(platform::UIApplication&, const std::string&,
                                                      std::function<void()> completion) {
  // The downloader is fetched lazily, once, and only when the update machinery is installed.
  if (!downloader_ && updateMachinery().installed()) downloader_ = updateMachinery().downloader();
  if (downloader_) downloader_->setBackgroundDownloadCompletionHandler(std::move(completion));
}

void AppDelegate::databaseReady() {
  showSubscriptionUI();
}

void AppDelegate::provinceSelectionDidFinish(const std::set<int64_t>& provinces) {
  Subscription::setProvinces(provinces);
  loadMainUI();
}

void AppDelegate::provinceSelectionDidCancel() {
  loadMainUI();
}

void AppDelegate::shaken() {
  if (!window_ || !window_->rootViewController()) return;
  // The shake is recorded before the overlay is prepared, so fortuneForShake already sees it in
  // shakes_.
  shakes_.record(platform::now() - kReferenceDateOffset);
  showFortunesVCOnTopOf(window_->rootViewController().get());
}

void AppDelegate::showFortunesVCOnTopOf(UIViewController* controller) {
  // The top-most controller: the controllers presented one over the other, down to a navigation
  // controller, whose top controller takes the overlay (it is not searched further).
  std::shared_ptr<UIViewController> current =
      controller ? controller->sharedFromThis() : std::shared_ptr<UIViewController>();
  // Example: the root is a drawer presenting a navigation controller. The drawer is not a
  // navigation controller, its presented controller is, so that controller's top controller gets
  // the overlay. When nothing more is presented, the last controller reached gets it.
  while (current) {
    if (auto nav = std::dynamic_pointer_cast<platform::UINavigationController>(current)) {
      _showFortunesVC(nav->topViewController());
      return;
    }
    auto presented = current->presentedViewController();
    if (!presented) break;
    current = presented;
  }
  _showFortunesVC(current);
}

void AppDelegate::_showFortunesVC(const std::shared_ptr<UIViewController>& target) {
  auto overlay = fortunesViewController_;
  if (!overlay) return;
  // Nothing is shown when there is no target, when the target is the overlay itself, or when the
  // overlay is already visible, so repeated shakes do not present it twice.
  if (!target || target == overlay || overlay->isVisible()) return;
  overlay->setModalPresentationStyle(platform::UIModalPresentationStyle::custom);
  // Custom presentation through the dimming delegate, whose colour is parsed from
  // kFortunesDimmingColour on every show.
  fortuneTransitioningDelegate_->setDimmingColor(initWithHtmlColor(kFortunesDimmingColour));
  overlay->setTransitioningDelegate(fortuneTransitioningDelegate_);

  const std::string language = platform::Localization::shared().currentLanguage();
  // The warning text is only built through this callback, in the current language. When
  // fortuneForShake returns nothing, the overlay keeps whatever fortune it last had.
  auto text = fortuneForShake(fortunes_, shakes_, language, [&language] {
    return shakeWarningText(localizedString(language, "careful_with_the_shaking"),
                            shellServices().localizedModel());
  });
  if (text) overlay->setFortune(*text);
  target->presentViewController(overlay, true);
}
