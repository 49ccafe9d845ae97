/*
 * Shows the subscription invitation texts, records on each appearance that it was seen, and relays
 * the province selection's outcome. It sets itself as the province screen's delegate in
 * prepareForSegue and hands finish and cancel, like its own not-now button, to its weakly held
 * delegate, which does any dismissing.
 */
#include "app/SubscribeIntroViewController.h"

#include "app/AppKeys.h"
#include "app/SubscribeProvincesViewController.h"
#include "core/MainThreadObserver.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIStoryboardSegue.h"

using platform::Localization;

void SubscribeIntroViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  // Observing before the first localize keeps the label and both button titles current across
  // language changes.
  languageObserver_ = observeOnMain(Localization::kLanguageChangeNotification, *this,
                                    &SubscribeIntroViewController::localize);
  localize();
}

void SubscribeIntroViewController::localize() {
  const Localization& l = Localization::shared();
  if (auto label = introLabel.lock()) label->setText(l.localized("subscribe_intro_text"));
  if (auto button = notNowButton.lock())
    button->setTitle(l.localized("subscribe_intro_not_now"), platform::UIControlState::normal);
  if (auto button = yeahSureButton.lock())
    button->setTitle(l.localized("subscribe_intro_yes_sure"), platform::UIControlState::normal);
}

void SubscribeIntroViewController::viewDidAppear(bool animated) {
  UIViewController::viewDidAppear(animated);
  // Bookkeeping of the app's own: it only keeps the invitation from showing again, so one the
  // settings cannot store is said on the console.
  const auto seen = platform::NSUserDefaults::standardUserDefaults().setBool(
      appkeys::kSubscriptionScreenSeen, true, platform::NSUserDefaults::Room::app);
  if (seen != platform::NSUserDefaults::SetResult::stored) {
    platform::log(std::string("That the subscription invitation was seen could not be stored: ") +
                  platform::NSUserDefaults::reason(seen));
  }
}

void SubscribeIntroViewController::cancelButtonTouched() {
  // With the delegate gone, the tap does nothing.
  if (auto delegate = delegate_.lock()) delegate->provinceSelectionDidCancel();
}

void SubscribeIntroViewController::prepareForSegue(platform::UIStoryboardSegue& segue,
                                                   const std::any&) {
  // Other segues are left alone; the delegate is set only when the destination really is the
  // province screen.
  if (segue.identifier() != kProvinceSelectionSegue) return;
  if (auto provinces = segue.destinationAs<SubscribeProvincesViewController>())
    provinces->setDelegate(std::dynamic_pointer_cast<SubscribeProvincesDelegate>(sharedFromThis()));
}

void SubscribeIntroViewController::provinceSelectionDidFinish(const std::set<int64_t>& provinces) {
  // The province set passes through unchanged.
  if (auto delegate = delegate_.lock()) delegate->provinceSelectionDidFinish(provinces);
}

void SubscribeIntroViewController::provinceSelectionDidCancel() {
  if (auto delegate = delegate_.lock()) delegate->provinceSelectionDidCancel();
}
