/*
 * Switches the drawer's content between the search root and four storyboard screens, and runs the
 * subscription invitation button. viewDidLoad wires the first child table to this object as its
 * menu delegate, takes the drawer's content navigation controller, then sets up the button and its
 * observers. Each goTo goes through show, which resets the content stack and hides the menu; the
 * four screens come from kept, which makes each once and reuses it. The button's visibility is
 * recomputed from Subscription on each observed notice and after a finished province selection.
 */
#include "app/SideMenuViewController.h"

#include "app/AppDelegate.h"
#include "app/AppKeys.h"
#include "app/SideMenuTableViewController.h"
#include "app/SubscribeIntroViewController.h"
#include "app/Subscription.h"
#include "core/MainThreadObserver.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/MFMessageComposeViewController.h"
#include "platform/services/SideMenuContainer.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIStoryboard.h"

using platform::UIViewController;

SideMenuViewController::SideMenuViewController()
    : defaults_(platform::NSUserDefaults::standardUserDefaults()) {}

SideMenuViewController::~SideMenuViewController() = default;

void SideMenuViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  // The menu table is expected as the first embedded child; without it tableVC_ stays null, no
  // delegate is set, and taps on the menu reach no screen.
  if (!childViewControllers().empty()) {
    tableVC_ =
        std::dynamic_pointer_cast<SideMenuTableViewController>(childViewControllers().front());
  }
  if (tableVC_)
    tableVC_->setMenuDelegate(std::dynamic_pointer_cast<SideMenuDelegate>(sharedFromThis()));
  auto delegate = appDelegate();
  if (delegate && delegate->drawer()) {
    contentController_ = std::dynamic_pointer_cast<platform::UINavigationController>(
        delegate->drawer()->contentViewController());
  }
  updateMoreInfoButton();
  registerObservers();
  localize();
}

std::shared_ptr<UIViewController> SideMenuViewController::kept(
    std::shared_ptr<UIViewController>& slot, const char* storyboard, const char* identifier) {
  // A slot already filled, by first use or a setter, is returned as is; if the storyboard or
  // identifier yields nothing the slot stays empty and show pushes nothing.
  if (!slot) {
    if (auto board = platform::UIStoryboard::storyboardWithName(storyboard))
      slot = board->instantiateViewControllerWithIdentifier(identifier);
  }
  return slot;
}

std::shared_ptr<UIViewController> SideMenuViewController::mapViewController() {
  return kept(map_, "Main", "map-view-controller");
}

std::shared_ptr<UIViewController> SideMenuViewController::myPlacesViewController() {
  return kept(myPlaces_, "Main", "my-places-view-controller");
}

std::shared_ptr<UIViewController> SideMenuViewController::infoViewController() {
  return kept(info_, "Info_Settings", "info-view-controller");
}

std::shared_ptr<UIViewController> SideMenuViewController::settingsViewController() {
  return kept(settings_, "Info_Settings", "settings-view-controller");
}

void SideMenuViewController::show(const std::shared_ptr<UIViewController>& screen) {
  if (contentController_) {
    // Popping first without animation keeps the stack at the root plus at most one screen; search
    // passes null and so ends at the root alone.
    contentController_->popToRootViewControllerAnimated(false);
    if (screen) contentController_->pushViewController(screen, false);
  }
  // The menu is hidden even when there is no content controller.
  if (auto delegate = appDelegate(); delegate && delegate->drawer())
    delegate->drawer()->hideMenuViewController(true);
}

void SideMenuViewController::goToSearch() {
  show(nullptr);
}
void SideMenuViewController::goToMap() {
  show(mapViewController());
}
void SideMenuViewController::goToMyPlaces() {
  show(myPlacesViewController());
}
void SideMenuViewController::goToInfo() {
  show(infoViewController());
}
void SideMenuViewController::goToSettings() {
  show(settingsViewController());
}

void SideMenuViewController::goToDiscover() {
  if (auto delegate = appDelegate()) delegate->showSideMenu(true);
  std::weak_ptr<UIResponder> weakSelf = weak_from_this();
  // After showing the menu, the tap on row 1 waits kDiscoverDelay (0.5 s) and is skipped if this
  // screen is gone or has no table.
  platform::mainQueue().asyncAfter(kDiscoverDelay, [weakSelf, this] {
    if (!weakSelf.lock() || !tableVC_) return;
    tableVC_->didSelectRowAtIndexPath(tableVC_->tableView(),
                                      platform::NSIndexPath::indexPathForRow(1, 0));
  });
}

void SideMenuViewController::moreInfoTouched() {
  auto storyboard = platform::UIStoryboard::storyboardWithName("Walkthrough");
  auto intro = storyboard ? storyboard->instantiate<SubscribeIntroViewController>("subscribe-intro")
                          : nullptr;
  if (!intro) return;
  // This screen becomes the intro's delegate, so the intro's finish and cancel arrive here and
  // dismiss it.
  intro->setDelegate(std::dynamic_pointer_cast<SubscribeProvincesDelegate>(sharedFromThis()));
  presentViewController(intro, true);
}

void SideMenuViewController::provinceSelectionDidFinish(const std::set<int64_t>&) {
  dismissViewControllerAnimated(true);
  // A finished selection rechecks the button; a cancel only dismisses.
  updateMoreInfoButton();
}

void SideMenuViewController::provinceSelectionDidCancel() {
  dismissViewControllerAnimated(true);
}

void SideMenuViewController::registerObservers() {
  // The tokens are kept in observers_ for this screen's lifetime; the SMS notice goes through
  // smsCapabilityChanged rather than straight to updateMoreInfoButton so it can hop to the main
  // thread.
  observers_.push_back(observeOnMain(
      platform::MFMessageComposeViewController::kTextMessageAvailabilityDidChangeNotification,
      *this, &SideMenuViewController::smsCapabilityChanged));
  observers_.push_back(observeOnMain(appkeys::kUserSubscriptionChangedNotification, *this,
                                     &SideMenuViewController::updateMoreInfoButton));
  observers_.push_back(observeOnMain(platform::Localization::kLanguageChangeNotification, *this,
                                     &SideMenuViewController::localize));
  observers_.push_back(observeKeyOnMain(defaults_, appkeys::kDevEnableSubscribe, *this,
                                        &SideMenuViewController::updateMoreInfoButton));
}

void SideMenuViewController::smsCapabilityChanged() {
  if (platform::isMainThread()) {
    updateMoreInfoButton();
    return;
  }
  // The platform gives no promise about the thread of this notice.
  std::weak_ptr<UIResponder> weakSelf = weak_from_this();
  platform::mainQueue().async([weakSelf, this] {
    if (weakSelf.lock()) updateMoreInfoButton();
  });
}

void SideMenuViewController::updateMoreInfoButton() {
  // Hidden unless Subscription::invitationButtonVisible; an unset outlet makes this a no-op.
  if (auto button = moreInfoButton.lock())
    button->setHidden(!Subscription::invitationButtonVisible());
}

void SideMenuViewController::localize() {
  if (auto button = moreInfoButton.lock())
    button->setTitle(platform::Localization::shared().localized("notifications_receive_more_info"),
                     platform::UIControlState::normal);
}
