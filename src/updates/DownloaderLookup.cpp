// The update-info lookup: the local update servers from the highest priority down, then the
// update server, one address at a time; the newest guide any of them names is the update.
#include <algorithm>
#include <utility>

#include "database/Restaurants.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/NSURLError.h"
#include "platform/services/NSURLRequest.h"
#include "updates/Downloader.h"
#include "updates/UpdateChecker.h"
#include "updates/UpdateInfoAddress.h"

void Downloader::checkForUpdate() {
  if (!tasksExamined_) {
    checkWaiting_ = true;
    return;
  }
  // One update at a time. After a cancel, this one follows once the cancelled update has ended
  // and its transfers have been told to stop.
  if (updateRunning_ || cancelsUnderWay_ > 0) {
    if (cancelled_ || cancelsUnderWay_ > 0) restartWaiting_ = true;
    return;
  }
  updateRunning_ = true;
  pendingURLs_.clear();
  lookupNewest_.reset();
  if (std::optional<platform::NSURL> server = platform::NSURL::URLWithString(updateInfoURL());
      server && server->isAbsolute()) {
    pendingURLs_.push_back({*server, kUpdateServerPriority});
  }
  std::vector<UpdateURL> local =
      localUpdateServers_ ? localUpdateServers_() : std::vector<UpdateURL>{};
  std::stable_sort(local.begin(), local.end(),
                   [](const UpdateURL& a, const UpdateURL& b) { return a.priority < b.priority; });
  pendingURLs_.insert(pendingURLs_.end(), local.begin(), local.end());
  if (pendingURLs_.empty()) {
    UpdateChecker::logFailure("Downloading the guide failed", "no update-info address");
    reportError(1, "no update-info address");
    return;
  }
  requestNextUpdateInfo();
}

void Downloader::requestNextUpdateInfo() {
  if (pendingURLs_.empty()) {  // cancelled between two addresses
    reportError(1, platform::urlError(platform::kNSURLErrorCancelled).localizedDescription);
    return;
  }
  const UpdateURL next = pendingURLs_.back();
  pendingURLs_.pop_back();
  platform::NSURLRequest request(
      next.url, platform::NSURLRequestCachePolicy::reloadIgnoringLocalCacheData, kRequestTimeout);
  std::weak_ptr<Downloader> weak = weak_from_this();
  ephemeralManager_->GETText(request, kMaxUpdateInfoLength,
                             [weak, address = next.url](const auto& result, const auto& error) {
                               if (auto self = weak.lock())
                                 self->handleUpdateInfo(address, result, error);
                             });
}

void Downloader::handleUpdateInfo(
    const platform::NSURL& address,
    const std::optional<platform::HTTPSessionManager::TextResponse>& result,
    const std::optional<platform::NSError>& error) {
  if (cancelled_) {  // also an answer that arrived as the person cancelled: nothing follows it
    reportError(1, platform::urlError(platform::kNSURLErrorCancelled).localizedDescription);
    return;
  }
  UpdateChecker::Reading reading = UpdateChecker::readAnswer(address, result, error);
  if (!reading.info) {
    tryNextURLOrFail(1, reading.failure);
    return;
  }
  // A later date wins; among equal ones, the address asked first.
  if (!lookupNewest_ || reading.info->versionDate > lookupNewest_->versionDate) {
    lookupNewest_ = std::move(reading.info);
  }
  if (!pendingURLs_.empty()) {
    platform::mainQueue().async([self = shared_from_this()] { self->requestNextUpdateInfo(); });
    return;
  }
  endLookup();
}

void Downloader::tryNextURLOrFail(int64_t code, const std::string& message) {
  if (!pendingURLs_.empty()) {
    platform::mainQueue().async([self = shared_from_this()] { self->requestNextUpdateInfo(); });
    return;
  }
  if (lookupNewest_) {  // an address answered before: its answer stands
    endLookup();
    return;
  }
  UpdateChecker::logFailure("Downloading the guide failed", message);
  reportError(code, message);
}

void Downloader::endLookup() {
  const UpdateChecker::UpdateInfo newest = *std::exchange(lookupNewest_, std::nullopt);
  if (lookupListener_) lookupListener_(newest.versionDate);
  // The update starts from the guide the launch ends with: a patch it found pending may still be
  // being applied, and the guide shown meanwhile is about to go.
  restaurants_->afterPatchLeft([self = shared_from_this(), newest] { self->updateTo(newest); });
}

void Downloader::updateTo(const UpdateChecker::UpdateInfo& info) {
  if (cancelled_) {  // cancelled while the launch's patch was being applied
    reportError(1, platform::urlError(platform::kNSURLErrorCancelled).localizedDescription);
    return;
  }
  const std::optional<platform::NSDate> installed = restaurants_->databaseVersionDate();
  if (restaurants_->ready() && installed && info.versionDate <= *installed) {
    finish([](DownloaderDelegate& d) { d.downloadUpToDate(); });
    return;
  }
  downloadPatch(info.versionDate, info.url);
}
