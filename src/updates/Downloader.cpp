#include "updates/Downloader.h"

#include "database/Restaurants.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedSlot.h"
#include "ui/DefaultKeys.h"
#include "ui/Globals.h"

std::shared_ptr<Downloader> Downloader::shared() {
  static platform::SharedSlot<Downloader> slot(
      [] { return std::make_shared<Downloader>(Private{}); });
  return slot.get();
}

Downloader::Downloader(Private) : restaurants_(Restaurants::shared()) {}

void Downloader::applyPatch(const std::string& path) {
  platform::NSUserDefaults::standardUserDefaults().setString(DefaultKeys::patchAvailable, path);
  restaurants_->setPatchDelegate(shared_from_this());
  Globals::operationQueue().addOperation([restaurants = restaurants_] { restaurants->reload(); });
}

void Downloader::setDelegate(std::shared_ptr<DownloaderDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
}

std::shared_ptr<DownloaderDelegate> Downloader::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_;
}

void Downloader::setBackgroundDownloadCompletionHandler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  backgroundCompletionHandler_ = std::move(handler);
}

std::function<void()> Downloader::backgroundDownloadCompletionHandler() const {
  std::lock_guard lock(mutex_);
  return backgroundCompletionHandler_;
}

void Downloader::toDelegate(std::function<void(DownloaderDelegate&)> fn) {
  platform::mainQueue().async([self = shared_from_this(), fn = std::move(fn)] {
    if (std::shared_ptr<DownloaderDelegate> delegate = self->delegate()) fn(*delegate);
  });
}

void Downloader::patchProgress(int64_t done, int64_t total) {
  toDelegate([done, total](DownloaderDelegate& d) { d.patchProgress(done, total); });
}

void Downloader::patchSucceeded() {
  toDelegate([](DownloaderDelegate& d) { d.patchSuceeded(); });
}

void Downloader::patchFailed(const std::string& message, PatchFailedAction action) {
  if (action == PatchFailedAction::downloadFullDB) {
    downloadFullDB();
    return;
  }
  toDelegate([message](DownloaderDelegate& d) { d.patchFailed(message); });
}

void Downloader::downloadFullDB(const std::optional<std::string>& address) {
  // The transfer itself belongs to the background download session, which is not part of this
  // downloader yet; the address it would fetch is resolved here.
  const std::optional<std::string> url =
      address
          ? address
          : platform::NSUserDefaults::standardUserDefaults().stringForKey(DefaultKeys::fullDBURL);
  (void)url;
}
