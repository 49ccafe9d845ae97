/*
 * Sets the select screen's texts on load and on each language change, and turns its two button
 * taps into the first page's download and copy-in choices.
 */
#include "updates/WTSelectViewController.h"

#include "core/MainThreadObserver.h"
#include "platform/foundation/Localization.h"

using platform::Localization;

void WTSelectViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  view()->setBackgroundColor(platform::UIColor::clearColor());
  // The token is kept as a member so the observation stays with the screen. The direct call fills
  // the labels for the current language.
  languageObserver_ = observeOnMain(Localization::kLanguageChangeNotification, *this,
                                    &WTSelectViewController::localize);
  localize();
}

void WTSelectViewController::localize() {
  const Localization& l = Localization::shared();
  if (auto label = captionLabel.lock()) label->setText(l.localized("wt_help_us_find_the_database"));
  if (auto label = downloadLabel.lock()) label->setText(l.localized("wt_action_download"));
  if (auto label = itunesLabel.lock()) label->setText(l.localized("wt_action_copy_with_itunes"));
}

void WTSelectViewController::downloadButtonTouched() {
  if (auto delegate = delegate_.lock()) delegate->didSelectDownload();
}

void WTSelectViewController::iTunesButtonTouched() {
  if (auto delegate = delegate_.lock()) delegate->didSelectiTunes();
}
