// The walkthrough's first page: the first-run flow that obtains the guide database.
//
// The app delegate shows it when launch finds no guide ready. A splash picture slides into
// place, then a container fades in that shows one child screen at a time: the select screen
// (download, or copy in through file sharing), the download screen or the copy-in screen. The
// children report the person's choices here (WalkthroughDelegate) and the page swaps the child
// shown; choosing download starts the shared downloader's update first. When a download is
// still running from an earlier launch, the download screen shows at once. Once a child has a
// guide open and the person taps its start button, the page tells its DatabaseReadyDelegate
// (the app delegate), which shows the main interface. It is page 1 of the paging shell
// (xWalkthroughPageViewController.h), which nothing in the app shows.
// Loading: the three children come from the page's own storyboard ("walkthrough-select",
// "walkthrough-itunes", "walkthrough-download"); copy-in and download are child controllers
// (their appearance work runs each time their view enters the container), the select screen's
// view is placed without its controller. Showing a child empties the container and adds the
// child's view over the container's bounds, so showing the child already shown runs its
// appearance work again. The first appearance runs the splash: the picture's constraint goes
// back to the storyboard's offset and the picture's centre moves down by it (0.8 s after 0.5 s),
// then the container's alpha goes to 1 (0.8 s after 1.5 s); later appearances change nothing.
// Thread contract: main thread only.
// Ownership: the page owns its three children; the database-ready delegate is held weakly (the
// app delegate outlives the page, which its window owns); outlets are weak references.
#pragma once

#include <memory>

#include "app/UpdateMachinery.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIViewController.h"
#include "updates/PagedViewController.h"
#include "updates/WalkthroughDelegate.h"

class WTSelectViewController;
class WTiTunesViewController;
class WTDownloadViewController;

class WTPage1ViewController : public platform::UIViewController,
                              public WalkthroughDelegate,
                              public PagedViewController,
                              public DatabaseReadySource {
 public:
  static constexpr double kSlideDelay = 0.5;
  static constexpr double kFadeDelay = 1.5;
  static constexpr double kAnimationDuration = 0.8;

  WTPage1ViewController();
  ~WTPage1ViewController() override;

  // Outlets.
  std::weak_ptr<platform::UIImageView> splashAnimImageView;
  std::weak_ptr<platform::NSLayoutConstraint> splashVerticalConstraint;
  std::weak_ptr<platform::UIView> container;

  std::shared_ptr<DatabaseReadyDelegate> databaseReadyDelegate() const { return delegate_.lock(); }
  void setDatabaseReadyDelegate(const std::shared_ptr<DatabaseReadyDelegate>& delegate) override {
    delegate_ = delegate;
  }

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  bool prefersStatusBarHidden() const override { return true; }
  int pageno() const override { return 1; }

  // Puts one view into the container.
  void showView(const std::shared_ptr<platform::UIView>& view);
  void showDownloadView();

  // --- WalkthroughDelegate.
  void didSelectDownload() override;
  void didSelectiTunes() override;
  void iTunesCanceled() override;
  void downloadCanceled() override;
  void databaseReady() override;

  bool firstTime() const { return firstTime_; }
  platform::CGFloat animOffset() const { return animOffset_; }
  const std::shared_ptr<WTSelectViewController>& selectVC() const { return selectVC_; }
  const std::shared_ptr<WTiTunesViewController>& itunesVC() const { return itunesVC_; }
  const std::shared_ptr<WTDownloadViewController>& downloadVC() const { return downloadVC_; }

 private:
  std::weak_ptr<DatabaseReadyDelegate> delegate_;
  bool firstTime_ = true;
  platform::CGFloat animOffset_ = 0;
  std::shared_ptr<WTSelectViewController> selectVC_;
  std::shared_ptr<WTiTunesViewController> itunesVC_;
  std::shared_ptr<WTDownloadViewController> downloadVC_;
};
