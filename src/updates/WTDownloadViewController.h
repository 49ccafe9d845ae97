// The walkthrough's download screen: follows the download of the whole guide that the first
// page started, then opens it.
//
// Each appearance resets the screen (an empty right-aligned line, the indeterminate bar, the
// cancel button) and makes it the downloader's delegate. Progress shows the megabytes received
// and expected, rewritten at most every 0.05 s (ProgressTexts.h; an unknown total keeps the bar
// indeterminate); completion shows "Checking database" on a full bar while the database object
// opens the new file, then the checkmark and the start button under the heading that says the
// guide is ready ("download_database_ready"; "downloading_database" until then), or "Error:
// Loading database failed". Every failure of the downloader shows as "Error: " + its message,
// left-aligned, with the cancel button shown and enabled (also after an install that failed),
// so that no error leaves the screen without a way back. Cancel stops every transfer, then tells
// the first page. Once the downloaded guide is being installed the update can no longer be
// cancelled: the bar is full, the line says the guide is being installed and the cancel button is
// disabled; a cancel the downloader refuses shows the same and keeps the screen. A final "up to
// date" report (the servers offer nothing newer than a guide in use) is shown as the ready state
// when the database object has a guide open, and as an error otherwise. Thread contract: main
// thread only (the downloader calls its delegate on the main queue). Ownership: shares the database
// object and refers to the downloader weakly (the downloader holds this screen as its delegate);
// the walkthrough delegate (the first page, which owns this screen) is held weakly; outlets are
// weak references into the view.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/services/NSURLSessionTask.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewController.h"
#include "ui/DownloadProgressView.h"
#include "updates/DownloaderDelegate.h"
#include "updates/ProgressTexts.h"
#include "updates/WalkthroughDelegate.h"

class Downloader;
class Restaurants;

class WTDownloadViewController : public platform::UIViewController, public DownloaderDelegate {
 public:
  static constexpr const char* kCheckingDatabase = "Checking database";
  static constexpr const char* kLoadingDatabaseFailed = "Loading database failed";

  WTDownloadViewController();

  // Outlets.
  std::weak_ptr<platform::UILabel> captionLabel;
  std::weak_ptr<DownloadProgressView> progressView;
  std::weak_ptr<platform::UILabel> downloadLabel;
  std::weak_ptr<platform::UILabel> checkmark;
  std::weak_ptr<platform::UIButton> startButton;
  std::weak_ptr<platform::UIButton> cancelButton;

  std::shared_ptr<WalkthroughDelegate> walkthroughDelegate() const { return delegate_.lock(); }
  void setWalkthroughDelegate(const std::shared_ptr<WalkthroughDelegate>& d) { delegate_ = d; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  virtual void localize();

  // --- DownloaderDelegate.
  void downloadDidFinishWithError(const platform::NSError& error) override;
  void downloadProgress(int64_t written, int64_t total) override;
  void downloadInstalling() override;
  void downloadDidComplete() override;
  void downloadingPatch() override {}
  void patchStarted() override {}
  void patchProgress(int64_t, int64_t) override {}
  void patchSuceeded() override {}
  void patchFailed(const std::string&) override {}
  void downloadUpToDate() override;

  void showError(const std::string& message);
  // The ready state: the checkmark and the start button, the heading saying the guide is ready.
  void restaurantsDidLoad();
  // Shows "Error: Loading database failed" (the completion of a download says so itself).
  void restaurantsLoadingFailed();
  // Nothing: the downloader's completion (downloadDidComplete) does the work.
  void databaseDidDownload() {}

  // The buttons.
  void startButtonTouched();
  void cancelTouched();

  // When the progress line was last written (seconds on the process clock).
  double lastProgressUpdate() const { return throttle_.lastUpdate(); }
  void setLastProgressUpdate(double seconds) { throttle_.setLastUpdate(seconds); }

  // A transfer task the screen may be given; the screen itself neither sets nor reads it.
  std::shared_ptr<platform::NSURLSessionTask> task;

 private:
  // The heading of the state shown, in the current language.
  void showCaption();

  const std::shared_ptr<Restaurants> restaurants_;
  // Weak: the downloader holds this screen as its delegate.
  const std::weak_ptr<Downloader> downloader_;
  std::weak_ptr<WalkthroughDelegate> delegate_;
  ProgressThrottle throttle_;
  platform::ObserverToken languageObserver_;
  // The ready state shows (its heading says so), from restaurantsDidLoad to the next appearance.
  bool ready_ = false;
};
