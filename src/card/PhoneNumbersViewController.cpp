/*
 * Drives the phone-number sheet. viewDidLoad makes the controller its table's data source and
 * delegate, and keeps the cancel title in the current language. setNumbers fills and sizes the
 * table, and each row carries one long-press recogniser. A press records the row's number, makes
 * the sheet first responder and shows a one-item menu whose item calls copyPhone. A tap on a row
 * opens the address that dialAddress forms.
 */
#include "card/PhoneNumbersViewController.h"

#include <algorithm>

#include "card/PhoneLongPress.h"
#include "core/MainThreadObserver.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NSURL.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIMenuController.h"
#include "platform/uikit/UIPasteboard.h"
#include "ui/LinkActions.h"

using platform::Localization;
using platform::NSIndexPath;

namespace {

// The copy item's action name; canPerformAction accepts only this, so the menu offers no other
// actions.
constexpr std::string_view kCopyPhoneAction = "copyPhone:";

}  // namespace

PhoneNumbersViewController::PhoneNumbersViewController() = default;
PhoneNumbersViewController::~PhoneNumbersViewController() = default;

void PhoneNumbersViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  if (auto table = tableView.lock()) {
    table->setEstimatedRowHeight(kRowHeight);
    table->setRowHeight(platform::UITableViewAutomaticDimension);
    table->setDataSource(this);
    table->setDelegate(this);
  }
  // Re-titles the cancel button whenever the language changes, then once now for the current
  // language.
  languageObserver_ = observeOnMain(Localization::kLanguageChangeNotification, *this,
                                    &PhoneNumbersViewController::localize);
  localize();
}

void PhoneNumbersViewController::localize() {
  if (auto button = cancelButton.lock()) {
    button->setTitle(Localization::shared().localized("phones_cancel"),
                     platform::UIControlState::normal);
  }
}

void PhoneNumbersViewController::setNumbers(std::vector<std::string> numbers) {
  // Loads the view first, so the outlets and the view's frame exist for sizing.
  loadViewIfNeeded();
  numbers_ = std::move(numbers);
  // Each number gets a row height, capped by the view's height less the cancel area and never
  // below zero: e.g. 6 numbers want 6 x 75 = 450, a 400-point view leaves 350, so the table is 350
  // high and scrolls.
  const platform::CGFloat wanted = kRowHeight * static_cast<platform::CGFloat>(numbers_.size());
  const platform::CGFloat room =
      std::max<platform::CGFloat>(0, view()->frame().height() - kCancelAreaHeight);
  if (auto constraint = tableHeightConstraint.lock())
    constraint->setConstant(std::min(wanted, room));
  if (auto table = tableView.lock()) table->reloadData();
}

void PhoneNumbersViewController::cancelButtonTouched() {
  dismissViewControllerAnimated(true);
}

int PhoneNumbersViewController::numberOfRowsInSection(platform::UITableView&, int) {
  return static_cast<int>(numbers_.size());
}

std::shared_ptr<platform::UITableViewCell> PhoneNumbersViewController::cellForRowAtIndexPath(
    platform::UITableView& table, const NSIndexPath& indexPath) {
  auto cell = table.dequeueReusableCellWithIdentifier("phone-cell", indexPath);
  // Reused cells keep recognisers from earlier rows. The sheet's own (PhoneLongPress) are
  // collected first and removed after the loop, so the list is not changed while it is read, and
  // one new press is added.
  auto press = std::make_shared<PhoneLongPress>(this, &PhoneNumbersViewController::cellLongPress);
  std::vector<platform::UIGestureRecognizer*> old;
  for (auto& recognizer : cell->gestureRecognizers()) {
    if (dynamic_cast<PhoneLongPress*>(recognizer.get())) old.push_back(recognizer.get());
  }
  for (auto* recognizer : old) cell->removeGestureRecognizer(recognizer);
  if (auto label = cell->viewWithTagAs<platform::UILabel>(1))
    label->setText(numbers_[static_cast<size_t>(indexPath.row)]);
  cell->addGestureRecognizer(press);
  return cell;
}

std::optional<std::string> PhoneNumbersViewController::dialAddress(const std::string& number) {
  const std::string dialable = dialableNumber(number);
  // A number left with no digit, e.g. "*#", gives no address, so a tap on it does nothing.
  if (dialable.find_first_of("0123456789") == std::string::npos) return std::nullopt;
  return "tel:/" + dialable;
}

void PhoneNumbersViewController::didSelectRowAtIndexPath(platform::UITableView&,
                                                         const NSIndexPath& indexPath) {
  const auto address = dialAddress(numbers_[static_cast<size_t>(indexPath.row)]);
  if (!address) return;
  if (auto url = platform::NSURL::URLWithString(*address))
    platform::UIApplication::sharedApplication().openURL(*url);
}

void PhoneNumbersViewController::cellLongPress(platform::UIGestureRecognizer& recognizer) {
  // Acts only when the press begins, so one hold shows the menu once, not on each movement.
  if (!dynamic_cast<PhoneLongPress*>(&recognizer) ||
      recognizer.state() != platform::UIGestureRecognizerState::began) {
    return;
  }
  auto* cell = dynamic_cast<platform::UITableViewCell*>(recognizer.view());
  auto label = cell ? cell->viewWithTagAs<platform::UILabel>(1) : nullptr;
  if (!label || label->text().empty()) return;
  lastLongPressedNumber_ = label->text();
  // The menu needs a first responder; if that is refused, the number stays recorded but no menu
  // shows.
  if (!becomeFirstResponder()) return;
  auto& menu = platform::UIMenuController::sharedMenuController();
  // The item holds the sheet weakly, so a menu that outlives the sheet copies nothing.
  std::weak_ptr<platform::UIResponder> weak = weak_from_this();
  menu.setMenuItems({{Localization::shared().localized("phone_copy"),
                      [weak] {
                        if (auto self =
                                std::dynamic_pointer_cast<PhoneNumbersViewController>(weak.lock()))
                          self->copyPhone();
                      },
                      std::string(kCopyPhoneAction)}});
  menu.setTargetRect(cell->bounds(), cell);
  menu.setMenuVisible(true, true);
}

bool PhoneNumbersViewController::canPerformAction(std::string_view action, const void*) const {
  return action == kCopyPhoneAction;
}

void PhoneNumbersViewController::copyPhone() {
  platform::UIPasteboard::generalPasteboard().setValue(lastLongPressedNumber_,
                                                       platform::kUTTypePlainText);
}
