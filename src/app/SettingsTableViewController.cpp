/*
 * Runs the settings table: it has the model build its row list, fills reused cells from the
 * model's cell contents, and carries out the effects the model returns for taps and switch
 * changes. The list is built at load and again on a language-change notification or a
 * developer-mode flip, and each build is followed by reloadData so the table's row count matches
 * the model. A subscription change only reloads, so the subscription row's status is read again.
 * Save results from the model and from the localisation helper go to setting_not_saved::tell.
 */
#include "app/SettingsTableViewController.h"

#include "app/AppDelegate.h"
#include "app/AppKeys.h"
#include "app/SettingSwitch.h"
#include "app/ShellServices.h"
#include "app/SubscribeProvincesViewController.h"
#include "app/Subscription.h"
#include "core/MainThreadObserver.h"
#include "database/Restaurants.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIStoryboard.h"
#include "ui/Globals.h"
#include "ui/IconFont.h"
#include "ui/MenuButton.h"
#include "ui/SettingNotSaved.h"

using platform::Localization;
using platform::NSIndexPath;
using platform::UIColor;

namespace {

std::string localized(const std::string& key) {
  return Localization::shared().localized(key);
}

// The prototype value maps to no colour, so setLabel leaves the storyboard colour in place.
std::optional<UIColor> colourOf(SettingsCell::Colour colour) {
  switch (colour) {
    case SettingsCell::Colour::prototype:
      return std::nullopt;
    case SettingsCell::Colour::chosen:
      return Globals::colour68B213();
    case SettingsCell::Colour::notChosen:
      return Globals::colourA29476();
    case SettingsCell::Colour::subscribedYes:
      return Globals::colour94cf3c();
    case SettingsCell::Colour::subscribedNo:
      return Globals::colour897C5E();
    case SettingsCell::Colour::darkText:
      return UIColor::blackColor();  // the platform's dark text colour
    case SettingsCell::Colour::red:
      return UIColor::redColor();
  }
  return std::nullopt;
}

// A cell with no label at the tag is left as it is; the colour is applied only when it is not the
// prototype value.
void setLabel(platform::UITableViewCell& cell, int tag, const std::string& text,
              SettingsCell::Colour colour) {
  auto label = cell.viewWithTagAs<platform::UILabel>(tag);
  if (!label) return;
  label->setText(text);
  if (auto c = colourOf(colour)) label->setTextColor(*c);
}

}  // namespace

// Members are initialised in declaration order, and defaults_ comes before model_, so the model
// receives a bound user-defaults reference.
SettingsTableViewController::SettingsTableViewController()
    : defaults_(platform::NSUserDefaults::standardUserDefaults()),
      restaurants_(Restaurants::shared()),
      model_(defaults_) {}

SettingsTableViewController::~SettingsTableViewController() = default;

void SettingsTableViewController::viewDidLoad() {
  UITableViewController::viewDidLoad();
  dressMenuButton(*this, &SettingsTableViewController::showMenu);
  tableView().setRowHeight(platform::UITableViewAutomaticDimension);
  tableView().setEstimatedRowHeight(44);
  // Both tokens are held in members; the language observer calls localize, the subscription
  // observer only reloads.
  languageObserver_ = observeOnMain(Localization::kLanguageChangeNotification, *this,
                                    &SettingsTableViewController::localize);
  subscriptionObserver_ = observeOnMain(appkeys::kUserSubscriptionChangedNotification, *this,
                                        &SettingsTableViewController::subscriptionChanged);
  // The list is built before the first reloadData, so the row count the table asks for matches the
  // model.
  populateCells();
  // titleLabel is a weak outlet, so the title is set only while the label still exists.
  if (auto label = titleLabel.lock()) label->setText(localized("settings_title"));
  tableView().reloadData();
}

// Row texts are fixed when the list is built, so a reload without this rebuild would keep the old
// language.
void SettingsTableViewController::localize() {
  populateCells();
  if (auto label = titleLabel.lock()) label->setText(localized("settings_title"));
  tableView().reloadData();
}

void SettingsTableViewController::subscriptionChanged() {
  tableView().reloadData();
}

void SettingsTableViewController::populateCells() {
  model_.populateCells(Subscription::canSubscribe(), localized);
}

void SettingsTableViewController::showMenu() {
  if (auto delegate = appDelegate()) delegate->showSideMenu(true);
}

int SettingsTableViewController::numberOfRowsInSection(platform::UITableView&, int) {
  return static_cast<int>(model_.rows().size());
}

std::shared_ptr<platform::UITableViewCell> SettingsTableViewController::cellForRowAtIndexPath(
    platform::UITableView& table, const NSIndexPath& indexPath) {
  const SettingsRow& row = model_.rows().at(indexPath.row);
  // Subscription::isSubscribed is asked only for the subscription row.
  const bool subscribed = row.kind == SettingsRow::Kind::subscribed && Subscription::isSubscribed();
  const SettingsCell content =
      model_.cell(indexPath.row, Localization::shared().currentLanguage(), subscribed, localized);
  // The model's identifier chooses the prototype, so tags 1 and 2 refer to that prototype's views.
  auto cell = table.dequeueReusableCellWithIdentifier(content.identifier, indexPath);
  setLabel(*cell, 1, content.label1, content.label1Colour);
  if (content.label2) setLabel(*cell, 2, *content.label2, content.label2Colour);
  // Only language rows set this: "en" gives 0, any other language kShadowLeadingPrototypeConstant
  // (15), so a cell reused from the other language is put right.
  if (content.shadowLeadingZero) {
    const platform::CGFloat constant =
        *content.shadowLeadingZero ? 0 : kShadowLeadingPrototypeConstant;
    // Every constraint of the content view with that identifier gets the same constant.
    for (const auto& constraint : cell->contentView().constraints())
      if (constraint->identifier() == "shadow-leading-constraint")
        constraint->setConstant(constant);
  }
  // A reused switch may have edited another key, so the key and state are set again on each fill.
  if (content.switchKey) {
    if (auto toggle = cell->viewWithTagAs<SettingSwitch>(2)) {
      toggle->setSetting_name(*content.switchKey);
      // Set without animation, so a cell scrolling into view shows its state at once.
      toggle->setOn(content.switchOn, false);
      // toggleChanged takes the key from the sending switch, so it needs no index path.
      toggle->addTarget(this, &SettingsTableViewController::toggleChanged,
                        platform::UIControlEvents::valueChanged);
    }
  }
  return cell;
}

void SettingsTableViewController::didSelectRowAtIndexPath(platform::UITableView& table,
                                                          const NSIndexPath& indexPath) {
  const SettingsModel::Tap tap =
      model_.tap(indexPath.row, Localization::shared().currentLanguage());
  switch (tap.effect) {
    case SettingsModel::TapEffect::none:
      break;
    case SettingsModel::TapEffect::developerModeFlipped:
      // A flip adds or removes the developer section, so the list is rebuilt before the reload.
      populateCells();
      table.reloadData();
      setting_not_saved::tell(*this, model_.lastSave());
      break;
    case SettingsModel::TapEffect::changeLanguage: {
      // The database object first: the helper's notification makes screens read it again.
      restaurants_->setLang(tap.value);
      // The helper's save result is reported whatever it is.
      const platform::NSUserDefaults::SetResult saved =
          Localization::shared().setCurrentLanguage(tap.value);
      // A language the settings could not take stays unchosen, in the guide's texts too.
      const std::string current = Localization::shared().currentLanguage();
      // Worked: a tap on "en" that the helper does not take leaves "es" current, so the database
      // object is set back to "es".
      if (current != tap.value) restaurants_->setLang(current);
      setting_not_saved::tell(*this, saved);
      break;
    }
    case SettingsModel::TapEffect::openProvinceSelection:
      openProvinceSelection();
      break;
    case SettingsModel::TapEffect::performAction:
      performAction(tap.value);
      break;
  }
  // Runs for every effect, including none.
  table.deselectRowAtIndexPath(indexPath, true);
}

void SettingsTableViewController::openProvinceSelection() {
  auto storyboard = platform::UIStoryboard::storyboardWithName("Walkthrough");
  auto provinces =
      storyboard ? storyboard->instantiate<SubscribeProvincesViewController>("subscribe-provinces")
                 : nullptr;
  auto* nav = navigationController();
  // Without the storyboard, the province screen or a navigation controller, the tap does nothing.
  if (!provinces || !nav) return;
  // If the cast fails, dynamic_pointer_cast yields a null pointer and that is what is set as the
  // delegate.
  provinces->setDelegate(std::dynamic_pointer_cast<SubscribeProvincesDelegate>(sharedFromThis()));
  nav->pushViewController(provinces, true);
}

// Names are the kAction constants the rows were built with; an unknown name does nothing.
void SettingsTableViewController::performAction(const std::string& name) {
  if (name == kActionUserDefaults) {
    performSegueWithIdentifier(kUserDefaultsSegue, sharedFromThis());
  } else if (name == kActionBuildFtsIndex) {
    restaurants_->openSearchIndex(true);
  } else if (name == kActionClearUrlCache) {
    shellServices().removeAllCachedURLResponses();
  } else if (name == kActionDeleteDatabase) {
    confirmDatabaseDeletion();
  }
}

void SettingsTableViewController::confirmDatabaseDeletion() {
  auto alert = platform::UIAlertController::alertControllerWithTitle(
      "Delete Database", "Are you sure? Restart app afterwards.",
      platform::UIAlertControllerStyle::alert);
  // The Delete handler holds only a weak reference, so the alert does not keep the database object
  // alive, and Delete does nothing once it is gone.
  std::weak_ptr<Restaurants> restaurants = restaurants_;
  alert->addAction(platform::UIAlertAction::actionWithTitle(
      "Delete", platform::UIAlertActionStyle::destructive, [restaurants](platform::UIAlertAction&) {
        if (auto db = restaurants.lock()) db->removeDatabase();
      }));
  alert->addAction(platform::UIAlertAction::actionWithTitle(
      "Cancel", platform::UIAlertActionStyle::cancel, nullptr));
  presentViewController(alert, true);
}

void SettingsTableViewController::toggleChanged(platform::UIControl& sender) {
  // Only a SettingSwitch carries a key; a tap from any other control is ignored.
  auto* toggle = dynamic_cast<SettingSwitch*>(&sender);
  if (!toggle) return;
  const SettingsModel::ToggleEffect effect =
      model_.toggleChanged(toggle->setting_name(), toggle->isOn());
  // A stored result needs no message; otherwise the message is shown, and the effect below still
  // runs in either case.
  if (model_.lastSave() != platform::NSUserDefaults::SetResult::stored) {
    // Refused: the switch shows what the setting still holds. Not written: it holds for now.
    if (model_.lastSave() != platform::NSUserDefaults::SetResult::notWritten)
      toggle->setOn(!toggle->isOn(), true);
    setting_not_saved::tell(*this, model_.lastSave());
  }
  switch (effect) {
    case SettingsModel::ToggleEffect::none:
      break;
    case SettingsModel::ToggleEffect::reloadRestaurants:
      platform::NSNotificationCenter::defaultCenter().post(appkeys::kReloadRestaurantsNotification);
      break;
    case SettingsModel::ToggleEffect::analytics:
      // Read after any flip back above; switch on means opt-out false.
      shellServices().setAnalyticsOptOut(!toggle->isOn());
      break;
    case SettingsModel::ToggleEffect::reloadInfoScreen:
      platform::NSNotificationCenter::defaultCenter().post(appkeys::kReloadInfoScreenNotification);
      break;
  }
}

// Both delegate calls pop the province screen; the chosen provinces are not used here.
void SettingsTableViewController::provinceSelectionDidFinish(const std::set<int64_t>&) {
  if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

void SettingsTableViewController::provinceSelectionDidCancel() {
  if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}
