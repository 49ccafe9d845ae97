/*
 * Runs the info screen as a one-section table whose row kinds live in cells_, where only row 1
 * ever changes, swapping between the update row and a single ProgressCell kept for the screen's
 * life. viewDidLoad wires the progress cell, makes the screen the downloader's delegate, builds
 * the rows and subscribes to language, reload, known-newest-guide and check-changed notifications.
 * cellForRowAtIndexPath fills rows from two lookup tables plus fillUpdateCell, which asks
 * UpdateOffer what to say and whether to offer the update. The downloader's reports then drive the
 * progress cell and swap row 1 back when an update ends.
 */
#include "updates/InfoTableViewController.h"

#include "app/AppDelegate.h"
#include "app/AppKeys.h"
#include "core/DefaultKeys.h"
#include "core/MainThreadObserver.h"
#include "database/Restaurants.h"
#include "platform/foundation/Deployment.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "ui/MenuButton.h"
#include "updates/Downloader.h"
#include "updates/UpdateChecker.h"
#include "updates/UpdateOffer.h"

using platform::Localization;
using platform::NSIndexPath;
using platform::UITableViewRowAnimation;

namespace {

constexpr const char* kProgressCellIdentifier = "info-progress-cell";

std::string localized(const std::string& key) {
  return Localization::shared().localized(key);
}

// Maps each row kind to its storyboard reuse identifier; the empty string only comes back for a
// value outside the enum.
const char* reuseIdentifier(InfoCellType kind) {
  switch (kind) {
    case InfoCellType::versionHeader:
      return "info-version-header";
    case InfoCellType::update:
      return "info-update-cell";
    case InfoCellType::progress:
      return kProgressCellIdentifier;
    case InfoCellType::contactHeader:
      return "info-contact-header";
    case InfoCellType::website:
      return "info-website-cell";
    case InfoCellType::email:
      return "info-email-cell";
    case InfoCellType::socialNetworks:
      return "info-social-cell";
    case InfoCellType::separator:
      return "info-separator-cell";
    case InfoCellType::rateApp:
      return "info-rateapp-cell";
    case InfoCellType::shake:
      return "info-shake-cell";
  }
  return "";
}

// The text of the label with tag 1 of the simple rows; none for the others.
const char* titleKey(InfoCellType kind) {
  switch (kind) {
    case InfoCellType::versionHeader:
      return "info_header_version";
    case InfoCellType::contactHeader:
      return "info_header_contact";
    case InfoCellType::website:
      return "info_subheader_website";
    case InfoCellType::email:
      return "info_subheader_email";
    case InfoCellType::socialNetworks:
      return "info_subheader_social_networks";
    case InfoCellType::rateApp:
      return "info_rate_app";
    case InfoCellType::shake:
      return "info_shake_app_to_get_fortunes";
    case InfoCellType::update:
    case InfoCellType::progress:
    case InfoCellType::separator:
      return nullptr;
  }
  return nullptr;
}

}  // namespace

// Both collaborators come from their shared instances, so the screen and the rest of the app see
// the same database and downloader.
InfoTableViewController::InfoTableViewController()
    : restaurants_(Restaurants::shared()), downloader_(Downloader::shared()) {}

InfoTableViewController::~InfoTableViewController() {
  // Detaches only if the downloader still names this screen as its delegate, so a delegate set
  // later by someone else is left alone.
  if (auto d = downloader_.lock(); d && d->delegate().get() == this) d->setDelegate(nullptr);
}

void InfoTableViewController::viewDidLoad() {
  UITableViewController::viewDidLoad();
  tableView().setRowHeight(platform::UITableViewAutomaticDimension);
  tableView().setEstimatedRowHeight(100);
  dressMenuButton(*this, &InfoTableViewController::showMenu);
  // Dequeued once, without an index path, and kept: cellForRowAtIndexPath returns this same object
  // for the progress row, so its bar and message survive row swaps and reloads.
  progressCell_ = std::dynamic_pointer_cast<ProgressCell>(
      tableView().dequeueReusableCellWithIdentifier(kProgressCellIdentifier));
  if (!progressCell_) throw std::logic_error("the info screen's table has no progress cell");
  // The closure holds the screen weakly because the screen owns the cell that stores the closure.
  std::weak_ptr<UIViewController> weak = sharedFromThis();
  progressCell_->onCancel = [weak] {
    if (auto self = std::static_pointer_cast<InfoTableViewController>(weak.lock()))
      self->cancelButtonTouched();
  };
  // Becomes the delegate only after progressCell_ exists, since every delegate report uses
  // progressCell_ without a null check.
  if (auto d = downloader_.lock())
    d->setDelegate(std::dynamic_pointer_cast<DownloaderDelegate>(sharedFromThis()));
  setupCells();
  languageObserver_ = observeOnMain(Localization::kLanguageChangeNotification, *this,
                                    &InfoTableViewController::localize);
  reloadObserver_ = observeOnMain(appkeys::kReloadInfoScreenNotification, *this,
                                  &InfoTableViewController::reload);
  newestKnownObserver_ =
      observeKeyOnMain(platform::NSUserDefaults::standardUserDefaults(),
                       DefaultKeys::newestDatabaseKnown, *this, &InfoTableViewController::reload);
  checkObserver_ = observeOnMain(UpdateChecker::kCheckChangedNotification, *this,
                                 &InfoTableViewController::reload);
  // The title and the progress cell are localized here as well as in localize, so the first
  // display matches the current language.
  if (auto label = titleLabel.lock()) label->setText(localized("info_title"));
  progressCell_->localize();
  tableView().reloadData();
}

// Row 1 is pushed before reportRunningTasks is asked, so its callback always finds a row to
// replace, whether it runs at once or later. A screen opened while the downloader still has tasks
// running therefore shows the progress row. Resulting rows: versionHeader, update, contactHeader,
// website, email, socialNetworks, separator, rateApp, shake.
void InfoTableViewController::setupCells() {
  cells_.push_back(InfoCellType::versionHeader);
  cells_.push_back(InfoCellType::update);
  std::weak_ptr<UIViewController> weak = sharedFromThis();
  if (auto d = downloader_.lock())
    d->reportRunningTasks([weak](bool running) {
      auto self = std::static_pointer_cast<InfoTableViewController>(weak.lock());
      if (self && running) self->showProgressCell();
    });
  for (InfoCellType kind : {InfoCellType::contactHeader, InfoCellType::website, InfoCellType::email,
                            InfoCellType::socialNetworks, InfoCellType::separator,
                            InfoCellType::rateApp, InfoCellType::shake})
    cells_.push_back(kind);
}

void InfoTableViewController::reload() {
  tableView().reloadData();
}

void InfoTableViewController::localize() {
  if (auto label = titleLabel.lock()) label->setText(localized("info_title"));
  if (progressCell_) progressCell_->localize();
  tableView().reloadData();
}

void InfoTableViewController::showMenu() {
  if (auto delegate = appDelegate()) delegate->showSideMenu(true);
}

// The section argument is ignored because numberOfSectionsInTableView always returns 1.
int InfoTableViewController::numberOfRowsInSection(platform::UITableView&, int) {
  return static_cast<int>(cells_.size());
}

std::shared_ptr<platform::UITableViewCell> InfoTableViewController::cellForRowAtIndexPath(
    platform::UITableView& table, const NSIndexPath& indexPath) {
  // at() throws std::out_of_range for a row outside cells_ instead of reading past it.
  const InfoCellType kind = cells_.at(static_cast<size_t>(indexPath.row));
  if (kind == InfoCellType::progress) return progressCell_;
  auto cell = table.dequeueReusableCellWithIdentifier(reuseIdentifier(kind), indexPath);
  // Only the kinds with a title key get the tag 1 label set; the update row fills tag 1 itself
  // with the app version.
  if (const char* key = titleKey(kind)) {
    if (auto label = cell->viewWithTagAs<platform::UILabel>(1)) label->setText(localized(key));
  }
  if (kind == InfoCellType::update) fillUpdateCell(*cell);
  if (kind == InfoCellType::socialNetworks) {
    // Tags 2, 3 and 4 of the social row hold the three page buttons; a missing tag is skipped.
    auto connect = [&](int tag, void (InfoTableViewController::*action)(platform::UIControl&)) {
      if (auto button = cell->viewWithTagAs<platform::UIButton>(tag))
        button->addTarget(this, action, platform::UIControlEvents::touchUpInside);
    };
    connect(2, &InfoTableViewController::facebookButtonTouched);
    connect(3, &InfoTableViewController::twitterButtonTouched);
    connect(4, &InfoTableViewController::googlePlusButtonTouched);
  }
  return cell;
}

// The three reasons to offer an update exclude each other in this order: an expired guide wins,
// then a newer guide the checker knows, then the developer switch. With no update checker,
// newerGuideKnown is false and lastCheck is none.
UpdateOffer InfoTableViewController::updateOffer() {
  const auto checker = appUpdateChecker();
  UpdateOffer::Facts facts;
  facts.guideExpired = restaurants_->hasExpired();
  facts.newerGuideKnown = !facts.guideExpired && checker && checker->hasNewerDatabase();
  facts.alwaysOffered = !facts.guideExpired && !facts.newerGuideKnown &&
                        platform::NSUserDefaults::standardUserDefaults().boolForKey(
                            DefaultKeys::devUpdateAlwaysEnabled);
  facts.lastCheck = checker ? checker->lastCheck() : UpdateChecker::CheckStatus::none;
  return UpdateOffer::decide(facts);
}

void InfoTableViewController::fillUpdateCell(platform::UITableViewCell& cell) {
  // Falls back to "-" when the bundle has no short version or holds a non-string there, so the
  // label reads "... v-".
  const auto version =
      platform::NSBundle::mainBundle().objectForInfoDictionaryKey("CFBundleShortVersionString");
  if (auto label = cell.viewWithTagAs<platform::UILabel>(1)) {
    label->setText("Zarbuto App v" +
                   (version && version->isString() ? version->asString() : std::string("-")));
  }
  const UpdateOffer offer = updateOffer();
  const bool available = offer.offered;
  // sayWhyNotChecked runs each time this row is filled while no check succeeded, so every reload
  // writes the reason again.
  if (std::string_view(offer.statusKey) == "info_db_not_checked") {
    if (const auto checker = appUpdateChecker()) checker->sayWhyNotChecked();
  }
  if (auto label = cell.viewWithTagAs<platform::UILabel>(2)) {
    // For example, a status text "Up to date", a version word "Version" and database version "42"
    // give "Up to date\n(Version 42)". A failed source adds one more line, worded by
    // nextSourceTaken_.
    std::string status = localized(offer.statusKey) + "\n(" + localized("info_version") + " " +
                         restaurants_->databaseVersion() + ")";
    if (sourceFailure_) status += "\n" + sourceFailure_->note(nextSourceTaken_);
    label->setText(status);
  }
  auto button = cell.viewWithTagAs<platform::UIButton>(kUpdateButtonTag);
  auto upToDate = cell.viewWithTagAs<platform::UILabel>(4);
  if (button) {
    // The button is hidden rather than removed, so the cell's layout stays the same when no update
    // is offered.
    button->setHidden(!available);
    if (available) {
      button->setTitle(localized("info_update_db"), platform::UIControlState::normal);
      button->addTarget(this, &InfoTableViewController::updateButtonTouched,
                        platform::UIControlEvents::touchUpInside);
    }
  }
  // Tag 4 is the up-to-date mark, shown only when UpdateOffer sets upToDateMark.
  if (upToDate) upToDate->setHidden(!offer.upToDateMark);
}

// Replaces row 1 in both cells_ and the table inside one update block, so the row count stays the
// same. For example, versionHeader, update, contactHeader… becomes versionHeader, progress,
// contactHeader…, with one row sliding out and the other sliding in.
void InfoTableViewController::updateProgressRow(InfoCellType kind, UITableViewRowAnimation leaving,
                                                UITableViewRowAnimation arriving) {
  platform::UITableView& table = tableView();
  table.beginUpdates();
  cells_.erase(cells_.begin() + 1);
  cells_.insert(cells_.begin() + 1, kind);
  table.deleteRowsAtIndexPaths({NSIndexPath::indexPathForRow(1, 0)}, leaving);
  table.insertRowsAtIndexPaths({NSIndexPath::indexPathForRow(1, 0)}, arriving);
  table.endUpdates();
}

// The progress row enters from the right while the update row leaves to the left; showInfoCell
// mirrors this.
void InfoTableViewController::showProgressCell() {
  updateProgressRow(InfoCellType::progress, UITableViewRowAnimation::left,
                    UITableViewRowAnimation::right);
}

void InfoTableViewController::showInfoCell() {
  updateProgressRow(InfoCellType::update, UITableViewRowAnimation::right,
                    UITableViewRowAnimation::left);
}

void InfoTableViewController::updateButtonTouched() {
  // A new update clears the previous one's source-failure line and its taken flag.
  sourceFailure_.reset();
  nextSourceTaken_ = false;
  if (auto d = downloader_.lock()) d->checkForUpdate();
  progressCell_->startDownload();
  progressCell_->setLabelText(localized("info_updating"));
  showProgressCell();
}

void InfoTableViewController::cancelButtonTouched() {
  // Too late: the update installs its guide, which goes on; the row stays and says so.
  if (auto d = downloader_.lock(); d && !d->cancel()) {
    showInstalling();
    return;
  }
  showInfoCell();
}

void InfoTableViewController::showInstalling() {
  progressCell_->disableCancelButton();
  progressCell_->setLabelText(localized("info_installing"));
}

void InfoTableViewController::didSelectRowAtIndexPath(platform::UITableView&,
                                                      const NSIndexPath& indexPath) {
  switch (cells_.at(static_cast<size_t>(indexPath.row))) {
    case InfoCellType::update:
      // A tap on the update row asks the checker for a check no sooner than kManualCheckInterval
      // (10 s) after a successful one.
      if (auto checker = appUpdateChecker()) checker->checkForUpdate(kManualCheckInterval);
      break;
    case InfoCellType::website:
      openAddress(platform::deploymentSetting("WebSite"));
      break;
    case InfoCellType::email:
      openAddress("mailto:" + platform::deploymentSetting("SupportEmail"));
      break;
    case InfoCellType::rateApp:
      // The store address is built from the deployment's store identifier appended to a fixed
      // prefix.
      openAddress("itms-apps://itunes.apple.com/app/id" +
                  platform::deploymentSetting("StoreIdentifier"));
      break;
    default:
      break;
  }
}

void InfoTableViewController::openAddress(const std::string& address) {
  // An address that does not parse as a URL is silently ignored.
  if (auto url = platform::NSURL::URLWithString(address))
    platform::UIApplication::sharedApplication().openURL(*url);
}

void InfoTableViewController::openSocialPage(platform::UIControl& sender,
                                             const std::string& settingName) {
  // Highlights the button that was touched before leaving the app for the page.
  sender.setHighlighted(true);
  openAddress(platform::deploymentSetting(settingName));
}

void InfoTableViewController::facebookButtonTouched(platform::UIControl& sender) {
  openSocialPage(sender, "FacebookPage");
}
void InfoTableViewController::twitterButtonTouched(platform::UIControl& sender) {
  openSocialPage(sender, "TwitterPage");
}
void InfoTableViewController::googlePlusButtonTouched(platform::UIControl& sender) {
  openSocialPage(sender, "GooglePlusPage");
}

// --- The downloader's reports --------------------------------------------------------------

void InfoTableViewController::showError(const std::string& text) {
  // An error ends the update, so the cancel button comes back for the person to dismiss the
  // progress row.
  progressCell_->enableCancelButton();
  // The update is over: a title that said its guide was being installed no longer holds.
  progressCell_->setLabelText(localized("info_updating"));
  showDownloadError(text);
}

void InfoTableViewController::showDownloadError(const std::string& text) {
  progressCell_->showError(text);
  tableView().reloadRowsAtIndexPaths({NSIndexPath::indexPathForRow(2, 0)},
                                     UITableViewRowAnimation::none);
}

void InfoTableViewController::downloadDidFinishWithError(const platform::NSError& error) {
  showError(error.localizedDescription);
}

void InfoTableViewController::downloadProgress(int64_t written, int64_t total) {
  // Each download progress report restores the cancel button and the downloading title.
  progressCell_->enableCancelButton();
  progressCell_->setLabelText(localized("info_updating"));
  progressCell_->downloadProgress(written, total);
}

void InfoTableViewController::downloadInstalling() {
  showInstalling();
}

void InfoTableViewController::downloadDidComplete() {
  // The next source counts as taken only if a source failed earlier in this update.
  nextSourceTaken_ = sourceFailure_.has_value();
  progressCell_->enableCancelButton();
  // A whole new guide must be reloaded before use; if it still is not ready, the progress row
  // shows the error and stays.
  restaurants_->reload();
  if (restaurants_->ready())
    showInfoCell();
  else
    showError("new DB passed validation but failed to load");
}

void InfoTableViewController::patchStarted() {
  // A start is reported as 0 of 100 so the bar restarts from empty before the first real count.
  patchProgress(0, 100);
}

void InfoTableViewController::patchProgress(int64_t done, int64_t total) {
  // Patching installs the guide, so cancel stays disabled for every patch report.
  progressCell_->disableCancelButton();
  progressCell_->patchProgress(done, total);
  progressCell_->setLabelText(localized("info_applying_patches"));
}

void InfoTableViewController::patchSuceeded() {
  nextSourceTaken_ = sourceFailure_.has_value();
  progressCell_->enableCancelButton();
  showInfoCell();
}

void InfoTableViewController::patchFailed(const std::string& message) {
  showError(message);
}

void InfoTableViewController::downloadUpToDate() {
  progressCell_->enableCancelButton();
  // The up-to-date message replaces the progress on the same row, and the cancel button is what
  // brings the update row back.
  progressCell_->showMsg(localized("info_db_up_to_date"));
  tableView().reloadRowsAtIndexPaths({NSIndexPath::indexPathForRow(2, 0)},
                                     UITableViewRowAnimation::none);
}

void InfoTableViewController::downloadSourceFailed(const UpdateSourceFailure& failure) {
  // The first source that failed is the one whose guide was wanted; the source taken in the end
  // is the last one the update went on with.
  if (!sourceFailure_) {
    sourceFailure_ = failure;
  } else {
    sourceFailure_->next = failure.next;
  }
}
