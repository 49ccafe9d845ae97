// The application delegate: what exists before launching finishes, the launch sequence, the
// choice of the first screen (walkthrough, subscription invitation or main interface), the main
// interface (side-menu container around the search screen), rotation control, background
// download events, and the shake that shows a fortune.
//
// Launch runs, in order: the global slot; registered defaults from the bundle's "Defaults";
// the map kit (offline); location updates stopped; usage analytics configured, uncaught
// exceptions reported and the opt-out set when the user switched analytics off; the interface
// language ("es" stays, anything else becomes "en"); the first screen; the update checker's
// monitoring; the light status bar. Only this delegate replaces the window's root controller,
// without a transition of its own. Each loadMainUI builds a new container, side menu,
// navigation controller, search screen and fortunes overlay.
// Shakes: the seven most recent are kept; seven within less than thirty seconds show a warning
// instead of a fortune. The overlay goes on the top-most controller: the presented controllers
// are followed from the root down to a navigation controller, whose top controller takes it
// (what that top controller presents is not searched).
// Thread contract: main thread only.
// Ownership: the application owns the delegate; the delegate owns the window, the container,
// the overlay, the service browser, the update checker and the overlay's transitioning
// delegate, and shares the database object and the downloader.
#pragma once

#include <memory>
#include <set>

#include "app/DatabaseReadyDelegate.h"
#include "app/Fortunes.h"
#include "app/ShakeRecord.h"
#include "app/SubscribeProvincesDelegate.h"
#include "app/UpdateMachinery.h"
#include "platform/uikit/UIApplication.h"

class Restaurants;
class DimmingTransitioningDelegate;
class FortunesViewController;

namespace platform {
class SideMenuContainer;
}

class AppDelegate : public platform::UIApplicationDelegate,
                    public DatabaseReadyDelegate,
                    public SubscribeProvincesDelegate,
                    public std::enable_shared_from_this<AppDelegate> {
 public:
  // The seconds between the platform's reference date (2001-01-01 UTC) and 1970-01-01 UTC.
  static constexpr double kReferenceDateOffset = 978307200.0;

  // Takes the shared database object (creating and opening it when the slot is empty), starts
  // the browser of local update servers and creates the update checker (both from the installed
  // update machinery).
  AppDelegate();
  ~AppDelegate() override;
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  // --- Launch and first screens.
  bool applicationDidFinishLaunchingWithOptions(
      platform::UIApplication& app, const platform::UIApplicationLaunchOptions& options) override;
  void showDatabaseUI();
  void showSubscriptionUI();
  void loadMainUI();
  // Makes the controller the window's root (nothing without a window).
  void changeRootVC(std::shared_ptr<platform::UIViewController> controller);

  // --- Side menu.
  void showSideMenu(bool animated);
  void hideSideMenu(bool animated);

  // --- Rotation.
  platform::UIInterfaceOrientationMask supportedInterfaceOrientationsForWindow(
      platform::UIApplication& app, platform::UIWindow* window) override;
  void allowRotation();
  void forcePortrait();
  void preventRotation();
  // The `_allowRotation` flag, which the picture gallery also writes directly.
  bool rotationAllowed() const { return allowRotation_; }
  void setRotationAllowed(bool allowed) { allowRotation_ = allowed; }

  // --- Background downloads.
  void handleEventsForBackgroundURLSession(platform::UIApplication& app,
                                           const std::string& identifier,
                                           std::function<void()> completion) override;

  // --- DatabaseReadyDelegate and SubscribeProvincesDelegate.
  void databaseReady() override;
  void provinceSelectionDidFinish(const std::set<int64_t>& provinces) override;
  void provinceSelectionDidCancel() override;

  // --- Shakes and fortunes.
  void shaken();
  void showFortunesVCOnTopOf(platform::UIViewController* controller);
  void _showFortunesVC(const std::shared_ptr<platform::UIViewController>& controller);

  // --- Fields.
  const std::shared_ptr<Restaurants>& restaurants() const { return restaurants_; }
  std::shared_ptr<platform::UIWindow> window() const override { return window_; }
  void setWindow(std::shared_ptr<platform::UIWindow> window) override {
    window_ = std::move(window);
  }
  const std::shared_ptr<platform::SideMenuContainer>& drawer() const { return drawer_; }
  void setDrawer(std::shared_ptr<platform::SideMenuContainer> drawer) {
    drawer_ = std::move(drawer);
  }
  const std::shared_ptr<FortunesViewController>& fortunesViewController() const {
    return fortunesViewController_;
  }
  void setFortunesViewController(std::shared_ptr<FortunesViewController> controller) {
    fortunesViewController_ = std::move(controller);
  }
  Fortunes& fortunes() { return fortunes_; }
  const std::shared_ptr<UpdateServerBrowser>& serviceCenter() const { return serviceCenter_; }
  const std::shared_ptr<UpdateMonitor>& updateChecker() const { return updateChecker_; }
  const std::shared_ptr<BackgroundDownloads>& downloader() const { return downloader_; }
  const std::shared_ptr<DimmingTransitioningDelegate>& fortuneTransitioningDelegate() const {
    return fortuneTransitioningDelegate_;
  }
  ShakeRecord& last_shakes_timestamps() { return shakes_; }

 private:
  void registerDefaults();
  void startAnalytics();

  std::shared_ptr<Restaurants> restaurants_;
  std::shared_ptr<platform::UIWindow> window_;
  std::shared_ptr<platform::SideMenuContainer> drawer_;
  std::shared_ptr<FortunesViewController> fortunesViewController_;
  Fortunes fortunes_;
  std::shared_ptr<UpdateServerBrowser> serviceCenter_;
  std::shared_ptr<UpdateMonitor> updateChecker_;
  bool allowRotation_ = false;
  std::shared_ptr<BackgroundDownloads> downloader_;
  std::shared_ptr<DimmingTransitioningDelegate> fortuneTransitioningDelegate_;
  ShakeRecord shakes_;
};

// The running app delegate: empty until launching finishes, then set for the life of the
// process (a test reset empties it).
std::shared_ptr<AppDelegate> appDelegate();
void setAppDelegate(std::shared_ptr<AppDelegate> delegate);
