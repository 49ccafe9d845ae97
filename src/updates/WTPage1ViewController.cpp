/*
 * Builds and switches the first page's children. viewDidLoad loads the three screens, makes the
 * page their delegate, hides the container and shows the select screen, then asks the downloader
 * whether a task is still running. viewDidAppear runs the splash animations once. Every delegate
 * callback ends in showView, which swaps the single view in the container.
 */
#include "updates/WTPage1ViewController.h"

#include "platform/uikit/UIStoryboard.h"
#include "updates/Downloader.h"
#include "updates/WTDownloadViewController.h"
#include "updates/WTSelectViewController.h"
#include "updates/WTiTunesViewController.h"

using platform::CGPoint;
using platform::UIView;
using platform::UIViewAnimationOptions;

WTPage1ViewController::WTPage1ViewController() = default;
WTPage1ViewController::~WTPage1ViewController() = default;

void WTPage1ViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  // Each child receives the page as its WalkthroughDelegate through this shared pointer and keeps
  // it weakly.
  auto self = std::dynamic_pointer_cast<WalkthroughDelegate>(sharedFromThis());
  if (const auto& board = storyboard()) {
    selectVC_ = board->instantiate<WTSelectViewController>("walkthrough-select");
    if (selectVC_) selectVC_->setWalkthroughDelegate(self);
    itunesVC_ = board->instantiate<WTiTunesViewController>("walkthrough-itunes");
    if (itunesVC_) itunesVC_->setWalkthroughDelegate(self);
    downloadVC_ = board->instantiate<WTDownloadViewController>("walkthrough-download");
    if (downloadVC_) downloadVC_->setWalkthroughDelegate(self);
  }
  // All three children are required, so any identifier missing from the storyboard throws here,
  // before the container is touched.
  if (!selectVC_ || !itunesVC_ || !downloadVC_)
    throw std::logic_error("the storyboard Walkthrough lacks a child screen of the first page");
  if (auto area = container.lock()) area->setAlpha(0);
  // Only copy-in and download become child controllers; selectVC_ is held by the page alone.
  addChildViewController(itunesVC_);
  addChildViewController(downloadVC_);
  showView(selectVC_->view());
  if (auto constraint = splashVerticalConstraint.lock()) {
    // The storyboard's offset is saved before the constant is set to 0. The splash starts off its
    // place, and viewDidAppear restores this value.
    animOffset_ = constraint->constant();
    constraint->setConstant(0);
  }
  std::weak_ptr<UIViewController> weak = sharedFromThis();
  // The callback holds the page weakly. If the page is gone or no task is running, the select
  // screen stays.
  Downloader::shared()->reportRunningTasks([weak](bool running) {
    auto page = std::static_pointer_cast<WTPage1ViewController>(weak.lock());
    if (page && running) page->showView(page->downloadVC_->view());
  });
}

void WTPage1ViewController::viewDidAppear(bool animated) {
  UIViewController::viewDidAppear(animated);
  // firstTime_ limits the splash to the first appearance; later appearances return here.
  if (!firstTime_) return;
  firstTime_ = false;
  if (auto constraint = splashVerticalConstraint.lock()) constraint->setConstant(animOffset_);
  const platform::CGFloat offset = animOffset_;
  std::weak_ptr<platform::UIImageView> splash = splashAnimImageView;
  UIView::animateWithDuration(
      kAnimationDuration, kSlideDelay, UIViewAnimationOptions::none,
      [splash, offset] {
        if (auto picture = splash.lock()) {
          const CGPoint c = picture->center();
          picture->setCenter(CGPoint{c.x, c.y + offset});
        }
      },
      nullptr);
  std::weak_ptr<UIView> area = container;
  UIView::animateWithDuration(
      kAnimationDuration, kFadeDelay, UIViewAnimationOptions::none,
      [area] {
        if (auto view = area.lock()) view->setAlpha(1);
      },
      nullptr);
}

void WTPage1ViewController::showView(const std::shared_ptr<UIView>& view) {
  auto area = container.lock();
  if (!area || !view) return;
  // The subviews are copied into a vector first, because removeFromSuperview changes the
  // container's list while it is being walked.
  for (const auto& subview : std::vector<std::shared_ptr<UIView>>(area->subviews()))
    subview->removeFromSuperview();
  area->addSubview(view);
  view->setFrame(platform::CGRect::make(0, 0, area->bounds().width(), area->bounds().height()));
}

void WTPage1ViewController::showDownloadView() {
  showView(downloadVC_->view());
}

void WTPage1ViewController::didSelectDownload() {
  // The update check starts before the download screen appears. That screen becomes the
  // downloader's delegate in its viewWillAppear, when showView adds its view.
  Downloader::shared()->checkForUpdate();
  showView(downloadVC_->view());
}

void WTPage1ViewController::didSelectiTunes() {
  showView(itunesVC_->view());
}

void WTPage1ViewController::iTunesCanceled() {
  showView(selectVC_->view());
}

void WTPage1ViewController::downloadCanceled() {
  showView(selectVC_->view());
}

void WTPage1ViewController::databaseReady() {
  if (auto delegate = delegate_.lock()) delegate->databaseReady();
}
