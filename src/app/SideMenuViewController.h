// The menu side of the side-menu container: the embedded menu table (its first child), the
// switching of the content between search, map, my places, info and settings, and the button that
// invites to the SMS subscription.
//
// The content's navigation stack is always the search screen alone or with one of the four other
// screens above it: each goTo pops to the root and pushes the kept screen, without animation,
// then hides the menu. The four screens are made on first use from their storyboards and kept.
// The invitation button shows while the phone can subscribe and nothing is subscribed; it follows
// the SMS availability, the subscription, the developer switch "dev-enable-subscribe" and a
// finished province selection.
// Made by the app delegate from "Main" as "side-menu-view-controller", the container's menu.
// Thread contract: main thread only (an SMS-availability notice from another thread moves to the
// main queue).
// Ownership: owns the menu table (child) and the kept screens; shares the content navigation
// controller with the container; outlets are weak.
#pragma once

#include <memory>
#include <set>

#include "app/SideMenuDelegate.h"
#include "app/SubscribeProvincesDelegate.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIViewController.h"

class SideMenuTableViewController;

namespace platform {
class NSUserDefaults;
class UINavigationController;
}

class SideMenuViewController : public platform::UIViewController,
                               public SideMenuDelegate,
                               public SubscribeProvincesDelegate {
 public:
  static constexpr double kDiscoverDelay = 0.5;

  SideMenuViewController();
  ~SideMenuViewController() override;

  // Outlets.
  std::weak_ptr<platform::UIView> tableViewContainer;
  std::weak_ptr<platform::UIButton> moreInfoButton;

  // The kept screens (made on first use).
  std::shared_ptr<platform::UIViewController> mapViewController();
  std::shared_ptr<platform::UIViewController> myPlacesViewController();
  std::shared_ptr<platform::UIViewController> infoViewController();
  std::shared_ptr<platform::UIViewController> settingsViewController();
  void setMapViewController(std::shared_ptr<platform::UIViewController> c) { map_ = std::move(c); }
  void setMyPlacesViewController(std::shared_ptr<platform::UIViewController> c) {
    myPlaces_ = std::move(c);
  }
  void setInfoViewController(std::shared_ptr<platform::UIViewController> c) {
    info_ = std::move(c);
  }
  void setSettingsViewController(std::shared_ptr<platform::UIViewController> c) {
    settings_ = std::move(c);
  }
  const std::shared_ptr<platform::UINavigationController>& contentController() const {
    return contentController_;
  }
  const std::shared_ptr<SideMenuTableViewController>& tableVC() const { return tableVC_; }
  platform::NSUserDefaults& defaults() const { return defaults_; }

  void viewDidLoad() override;

  // SideMenuDelegate.
  void goToSearch() override;
  void goToMap() override;
  void goToMyPlaces() override;
  void goToInfo() override;
  void goToSettings() override;
  void goToDiscover();

  // The invitation button.
  void moreInfoTouched();

  // SubscribeProvincesDelegate.
  void provinceSelectionDidFinish(const std::set<int64_t>& provinces) override;
  void provinceSelectionDidCancel() override;

  void registerObservers();
  void smsCapabilityChanged();
  void updateMoreInfoButton();
  void localize();

 private:
  void show(const std::shared_ptr<platform::UIViewController>& screen);
  std::shared_ptr<platform::UIViewController> kept(
      std::shared_ptr<platform::UIViewController>& slot, const char* storyboard,
      const char* identifier);

  platform::NSUserDefaults& defaults_;
  std::shared_ptr<platform::UIViewController> map_;
  std::shared_ptr<platform::UIViewController> myPlaces_;
  std::shared_ptr<platform::UIViewController> info_;
  std::shared_ptr<platform::UIViewController> settings_;
  std::shared_ptr<platform::UINavigationController> contentController_;
  std::shared_ptr<SideMenuTableViewController> tableVC_;
  std::vector<platform::ObserverToken> observers_;
};
