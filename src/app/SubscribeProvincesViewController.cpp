/*
 * Drives the province-picking screen. ProvinceSelection holds the ticks and decides when the
 * finish button should move, and this controller feeds the table from it, renders the localized
 * texts and animates the button through its bottom constraint. viewDidLoad seeds the ticks from
 * the stored subscription and starts the button hidden. Each tap or select-all then asks
 * updateFinishButton whether to slide the button in or out. Finishing records the ticked set as
 * pending and opens the SMS composer, and only a composer result of sent commits that set and
 * tells the delegate.
 */
#include "app/SubscribeProvincesViewController.h"

#include "app/AppKeys.h"
#include "app/Subscription.h"
#include "app/SubscriptionMessage.h"
#include "core/MainThreadObserver.h"
#include "database/Restaurants.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/uikit/UINavigationController.h"
#include "text/MarkupEscaping.h"
#include "text/RichString.h"
#include "text/StringParser.h"
#include "ui/SettingNotSaved.h"

using platform::Localization;
using platform::NSIndexPath;

namespace {

// Three named styles for the finish button's markup: center for alignment, finish for the large
// title and sub for the smaller line under it. localize() wraps its strings in these tags.
std::shared_ptr<const RichString> finishStyleSheet() {
  return RichString::make({
      "center { text-alignment: center; }",
      "finish { font-name: OpenSans-Light; font-size: 24; color: white; }",
      "sub { font-name: OpenSans-Light; font-size: 13; color: white; }",
  });
}

}  // namespace

// Both members are fixed for the controller's life: the style sheet is built once here, and every
// localize() reads provinces from the same shared database object.
SubscribeProvincesViewController::SubscribeProvincesViewController()
    : R_(finishStyleSheet()), restDB_(Restaurants::shared()) {}

SubscribeProvincesViewController::~SubscribeProvincesViewController() = default;

void SubscribeProvincesViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  // Recorded once at load, before anything can change the header; originalHeaderHeight() hands it
  // out.
  if (auto constraint = headerHeightConstraint.lock())
    originalHeaderHeight_ = constraint->constant();
  if (auto table = tableView.lock()) {
    // Set before localize() below calls reloadData, so that reload asks this controller for rows
    // and cells.
    table->setDataSource(this);
    table->setDelegate(this);
  }
  // Zero lines lets the two-part attributed title (title, newline, SMS note) wrap instead of being
  // cut off.
  if (auto button = finishButton.lock()) button->titleLabel().setNumberOfLines(0);
  // When nothing usable is stored (absent, or an element that is not an integer), the selection
  // keeps whatever it started with.
  if (auto stored = Subscription::provinces()) selection_.setCurrentSelection(*stored);
  // The token is held in a member for as long as the screen exists, and each language change
  // rebuilds the province names and texts.
  languageObserver_ = observeOnMain(Localization::kLanguageChangeNotification, *this,
                                    [](SubscribeProvincesViewController& screen) {
                                      screen.localize();
                                      // The ticks went back to the stored subscription: the
                                      // finish button follows them.
                                      screen.updateFinishButton();
                                    });
  // Fills rows and texts once now, because the observer only covers later language changes.
  localize();
  auto bottom = finishButtonBottomConstraint.lock();
  auto height = finishButtonHeightConstraint.lock();
  // Starts the button hidden just below the edge: a height of 60 gives a bottom constant of -60.
  // updateFinishButton treats only a constant of 0 as shown.
  if (bottom && height) bottom->setConstant(-height->constant());
}

void SubscribeProvincesViewController::localize() {
  std::vector<std::pair<int64_t, std::string>> provinces;
  // A province with no object still gets a row, with an empty name, so the rows follow the
  // database's list one for one.
  for (const auto& [id, province] : restDB_->provinces())
    provinces.emplace_back(id, province ? province->name : std::string());
  selection_.rebuild(std::move(provinces));

  const Localization& l = Localization::shared();
  if (auto button = finishButton.lock()) {
    // Translations are escaped before they go between tags, so markup characters in them cannot
    // break the parse. The newline puts the SMS note under the title.
    const std::string markup =
        "<body><center><finish>" + escapeForMarkup(l.localized("notifications_provinces_finish")) +
        "</finish>\n<sub>" +
        escapeForMarkup(l.localized("notifications_provinces_will_send_an_sms")) +
        "</sub></center></body>";
    button->setAttributedTitle(StringParser::render(markup, R_), platform::UIControlState::normal);
  }
  if (auto label = headerLabel.lock())
    label->setText(l.localized("notifications_provinces_select_provinces"));
  if (auto label = selectAllLabel.lock())
    label->setText(l.localized("notifications_provinces_select_all"));
  // Reloaded last, so the rows show the rebuilt names.
  if (auto table = tableView.lock()) table->reloadData();
}

void SubscribeProvincesViewController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  if (auto* nav = navigationController()) {
    // Remembers the bar's state before hiding it, so viewWillDisappear restores the previous
    // screen's choice instead of forcing the bar visible.
    barWasHidden_ = nav->isNavigationBarHidden();
    nav->setNavigationBarHidden(true);
  }
}

void SubscribeProvincesViewController::viewWillDisappear(bool animated) {
  UIViewController::viewWillDisappear(animated);
  if (auto* nav = navigationController()) nav->setNavigationBarHidden(barWasHidden_);
}

int SubscribeProvincesViewController::numberOfRowsInSection(platform::UITableView&, int) {
  return static_cast<int>(selection_.entries().size());
}

std::shared_ptr<platform::UITableViewCell> SubscribeProvincesViewController::cellForRowAtIndexPath(
    platform::UITableView& table, const NSIndexPath& indexPath) {
  // at() throws on a row outside the entries instead of reading past them.
  const ProvinceEntry& entry = selection_.entries().at(indexPath.row);
  auto cell = table.dequeueReusableCellWithIdentifier(
      entry.selected ? "selected-province-cell" : "unselected-province-cell", indexPath);
  if (auto label = cell->viewWithTagAs<platform::UILabel>(1)) label->setText(entry.name);
  return cell;
}

void SubscribeProvincesViewController::didSelectRowAtIndexPath(platform::UITableView& table,
                                                               const NSIndexPath& indexPath) {
  // Only the tapped row is reloaded, which swaps its prototype cell. The finish button may then
  // move, and the scroll keeps the tapped row in view.
  selection_.toggle(indexPath.row);
  table.reloadRowsAtIndexPaths({indexPath}, platform::UITableViewRowAnimation::none);
  updateFinishButton();
  table.scrollToRowAtIndexPath(indexPath, platform::UITableViewScrollPosition::none, true);
}

void SubscribeProvincesViewController::selectAllTouched() {
  // Every row may change, so the whole table reloads before the button is reconsidered.
  selection_.selectAllTouched();
  if (auto table = tableView.lock()) table->reloadData();
  updateFinishButton();
}

void SubscribeProvincesViewController::updateFinishButton() {
  auto bottom = finishButtonBottomConstraint.lock();
  if (!bottom) return;
  // The button counts as shown exactly when its bottom constant is 0. The selection answers show,
  // hide or none from that, so a call that changes nothing starts no animation.
  switch (selection_.finishButtonChange(bottom->constant() == 0)) {
    case ProvinceSelection::FinishButtonChange::show:
      moveFinishButton(true);
      break;
    case ProvinceSelection::FinishButtonChange::hide:
      moveFinishButton(false);
      break;
    case ProvinceSelection::FinishButtonChange::none:
      break;
  }
}

void SubscribeProvincesViewController::moveFinishButton(bool show) {
  // Showing shrinks the table and raises the button by the button's own height. With a height of
  // 60, the table loses 60 and the button's centre moves up 60, and hiding does the reverse. The
  // constraint is then set to agree with the moved frames. If any outlet is gone when the block
  // runs, nothing changes.
  platform::UIView::animateWithDuration(kFinishButtonAnimationDuration, [this, show] {
    auto table = tableView.lock();
    auto button = finishButton.lock();
    auto bottom = finishButtonBottomConstraint.lock();
    if (!table || !button || !bottom) return;
    const platform::CGFloat height = button->frame().size.height;
    const platform::CGFloat change = show ? height : -height;
    platform::CGRect frame = table->frame();
    frame.size.height -= change;
    table->setFrame(frame);
    platform::CGPoint centre = button->center();
    centre.y -= change;
    button->setCenter(centre);
    bottom->setConstant(show ? 0 : -height);
  });
}

void SubscribeProvincesViewController::finishButtonTouched() {
  // Sends the ticked set; nothing is stored until the composer reports the message sent.
  subscribe(selection_.ticked());
}

void SubscribeProvincesViewController::subscribe(const std::set<int64_t>& provinces) {
  // The pending set is recorded before any check, so it is kept even when no composer opens.
  selection_.setPendingSelection(provinces);
  // Without text messaging the tap ends here, with no log and no delegate call.
  if (!platform::MFMessageComposeViewController::canSendText()) return;
  auto recipient = subscriptionRecipient(restDB_->phoneNumber());
  if (!recipient) {
    platform::log("The guide has no subscription number: no message can be sent");
    return;
  }
  auto composer = std::make_shared<platform::MFMessageComposeViewController>();
  // The composer's delegate is this controller itself, reached through its shared owner.
  composer->setMessageComposeDelegate(
      std::dynamic_pointer_cast<platform::MFMessageComposeViewControllerDelegate>(
          sharedFromThis()));
  // With the intro "Hi" and provinces {3, 12}, the body is "Hi &&0&3-12".
  composer->setBody(subscriptionMessageBody(
      Localization::shared().localized("subscribe_sms_body_intro"), provinces));
  composer->setRecipients({*recipient});
  presentViewController(composer, true);
}

void SubscribeProvincesViewController::messageComposeViewControllerDidFinishWithResult(
    platform::MFMessageComposeViewController& composer, platform::MessageComposeResult result) {
  (void)composer;
  // A subscription the settings cannot keep is said once the composer has gone.
  auto saved = std::make_shared<platform::NSUserDefaults::SetResult>(
      platform::NSUserDefaults::SetResult::stored);
  // The completion reads the save result through the shared pointer, which the commit below fills
  // in. The weak reference lets a screen that is already released skip the message.
  std::weak_ptr<platform::UIViewController> weak = sharedFromThis();
  dismissViewControllerAnimated(true, [weak, saved] {
    if (auto self = weak.lock()) setting_not_saved::tell(*self, *saved);
  });
  // Only sent commits. A cancelled or failed message leaves the stored subscription alone, tells
  // the delegate nothing, and hands the completion the initial stored.
  if (result == platform::MessageComposeResult::sent) *saved = commitSubscription();
}

platform::NSUserDefaults::SetResult SubscribeProvincesViewController::commitSubscription() {
  platform::NSUserDefaults::SetResult saved = platform::NSUserDefaults::SetResult::stored;
  // When commitPending declines, nothing is written and the result stays stored.
  if (selection_.commitPending()) {
    saved = Subscription::setProvinces(selection_.currentSelection());
    // The change notification goes out only after a successful write, so listeners never hear of a
    // write the defaults refused.
    if (saved == platform::NSUserDefaults::SetResult::stored) {
      platform::NSNotificationCenter::defaultCenter().post(
          appkeys::kUserSubscriptionChangedNotification);
    }
  }
  // The delegate hears of every sent message, even one that changed nothing, with the selection as
  // committed.
  if (auto delegate = delegate_.lock())
    delegate->provinceSelectionDidFinish(selection_.currentSelection());
  return saved;
}

void SubscribeProvincesViewController::closeButtonTouched() {
  // Cancel only informs the delegate; the ticks and the pending set stay as they are.
  if (auto delegate = delegate_.lock()) delegate->provinceSelectionDidCancel();
}
