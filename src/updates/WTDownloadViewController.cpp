/*
 * Drives the download screen from the downloader's delegate calls. Each appearance resets the
 * outlets and registers the screen as delegate. Progress reports pass a throttle before the bar
 * and line change. Completion, or an up-to-date report, ends in either the ready state or an error
 * line. The ready_ flag chooses the heading, so showCaption follows every change to it, and
 * localize re-applies headings and button titles on each language change. Cancel asks the
 * downloader first, and only a cancel it accepts reaches the first page.
 */
#include "updates/WTDownloadViewController.h"

#include "core/MainThreadObserver.h"
#include "database/Restaurants.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Localization.h"
#include "updates/Downloader.h"

using platform::Localization;
using platform::NSTextAlignment;
using platform::UIControlState;

WTDownloadViewController::WTDownloadViewController()
    : restaurants_(Restaurants::shared()), downloader_(Downloader::shared()) {}

void WTDownloadViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  view()->setBackgroundColor(platform::UIColor::clearColor());
  // localize is also called directly, because the observer reacts only to later language changes
  // and not to the language already in use.
  languageObserver_ = observeOnMain(Localization::kLanguageChangeNotification, *this,
                                    &WTDownloadViewController::localize);
  localize();
}

void WTDownloadViewController::localize() {
  const Localization& l = Localization::shared();
  showCaption();
  if (auto button = cancelButton.lock())
    button->setTitle(l.localized("download_cancel"), UIControlState::normal);
  if (auto button = startButton.lock())
    button->setTitle(l.localized("wt_start"), UIControlState::normal);
}

void WTDownloadViewController::showCaption() {
  if (auto label = captionLabel.lock())
    label->setText(Localization::shared().localized(ready_ ? "download_database_ready"
                                                           : "downloading_database"));
}

void WTDownloadViewController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  // ready_ is cleared before showCaption, so a screen that reached the ready state on an earlier
  // appearance starts again under the downloading heading.
  ready_ = false;
  showCaption();
  if (auto label = downloadLabel.lock()) {
    label->setText(std::string());
    label->setTextAlignment(NSTextAlignment::right);
    label->setHidden(false);
  }
  if (auto bar = progressView.lock()) {
    // -1 gives the indeterminate bar, which stays until a progress report with a known total.
    bar->setProgress(-1);
    bar->setHidden(false);
  }
  if (auto button = startButton.lock()) {
    button->setHidden(true);
    button->setEnabled(false);
  }
  if (auto mark = checkmark.lock()) mark->setHidden(true);
  if (auto button = cancelButton.lock()) {
    button->setHidden(false);
    button->setEnabled(true);
  }
  // The delegate is set on every appearance, not once in viewDidLoad. sharedFromThis is cast to
  // the DownloaderDelegate base the downloader takes. With no downloader, nothing is registered
  // and no report will arrive.
  if (auto d = downloader_.lock())
    d->setDelegate(std::dynamic_pointer_cast<DownloaderDelegate>(sharedFromThis()));
}

void WTDownloadViewController::downloadDidFinishWithError(const platform::NSError& error) {
  showError(error.localizedDescription);
}

void WTDownloadViewController::downloadProgress(int64_t written, int64_t total) {
  // The throttle compares the current time with the last shown report and returns false for those
  // that come too soon (0.05 s per the header), so most calls stop here without touching the
  // outlets.
  if (!throttle_.shouldShow(platform::now(), written, total)) return;
  const ProgressDisplay display = downloadProgressDisplay(written, total);
  if (auto bar = progressView.lock()) bar->setProgress(display.fraction);
  if (auto label = downloadLabel.lock()) label->setText(display.line);
}

void WTDownloadViewController::downloadInstalling() {
  if (auto bar = progressView.lock()) bar->setProgress(1);
  if (auto label = downloadLabel.lock()) {
    label->setTextAlignment(NSTextAlignment::right);
    label->setText(Localization::shared().localized("info_installing"));
  }
  // Only cancel is disabled. cancelTouched also lands here when the downloader refuses to stop, so
  // both paths show the same installing state.
  if (auto button = cancelButton.lock()) button->setEnabled(false);
}

void WTDownloadViewController::downloadDidComplete() {
  if (auto bar = progressView.lock()) bar->setProgress(1);
  if (auto label = downloadLabel.lock()) label->setText(std::string(kCheckingDatabase));
  // open() runs synchronously and ready() is read right after, so this one attempt decides the
  // outcome. An unready database shows the fixed loading-failed text, not an error from open.
  restaurants_->open();
  if (restaurants_->ready())
    restaurantsDidLoad();
  else
    showError(kLoadingDatabaseFailed);
}

void WTDownloadViewController::downloadUpToDate() {
  // Nothing was downloaded: the walkthrough can go on only with a guide already open.
  if (restaurants_->ready())
    restaurantsDidLoad();
  else
    showError("no newer guide to download");
}

void WTDownloadViewController::showError(const std::string& message) {
  if (auto label = downloadLabel.lock()) {
    label->setTextAlignment(NSTextAlignment::left);
    label->setText("Error: " + message);
  }
  // Whatever failed, the download is over: the way back to the first page is open again (an
  // install that failed disabled it while it ran).
  if (auto button = cancelButton.lock()) {
    button->setHidden(false);
    button->setEnabled(true);
  }
}

void WTDownloadViewController::restaurantsDidLoad() {
  // Set before showCaption so the heading switches to the ready text. It stays set until the next
  // viewWillAppear.
  ready_ = true;
  showCaption();
  if (auto bar = progressView.lock()) bar->setHidden(true);
  if (auto label = downloadLabel.lock()) label->setHidden(true);
  // Once a guide is open, cancel is hidden and disabled, and the start button becomes the only way
  // on.
  if (auto button = cancelButton.lock()) {
    button->setHidden(true);
    button->setEnabled(false);
  }
  if (auto mark = checkmark.lock()) mark->setHidden(false);
  if (auto button = startButton.lock()) {
    button->setHidden(false);
    button->setEnabled(true);
  }
}

void WTDownloadViewController::restaurantsLoadingFailed() {
  showError(kLoadingDatabaseFailed);
}

void WTDownloadViewController::startButtonTouched() {
  if (auto delegate = delegate_.lock()) delegate->databaseReady();
}

void WTDownloadViewController::cancelTouched() {
  // Too late: the guide is being installed, and the screen stays to show it ready.
  if (auto d = downloader_.lock(); d && !d->cancel()) {
    downloadInstalling();
    return;
  }
  if (auto delegate = delegate_.lock()) delegate->downloadCanceled();
}
