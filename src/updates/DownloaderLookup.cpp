// The update-info lookup: the local update servers from the highest priority down, then the
// update server, one address at a time, until one answer reads as update info.
#include <algorithm>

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
  if (updateRunning_) return;  // one update at a time
  updateRunning_ = true;
  pendingURLs_.clear();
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
                             [weak](const auto& result, const auto& error) {
                               if (auto self = weak.lock()) self->handleUpdateInfo(result, error);
                             });
}

void Downloader::handleUpdateInfo(
    const std::optional<platform::HTTPSessionManager::TextResponse>& result,
    const std::optional<platform::NSError>& error) {
  if (!result) {
    tryNextURLOrFail(1, error ? error->localizedDescription : "");
    return;
  }
  if (!result->response.isSuccess()) {
    tryNextURLOrFail(
        1, "update info answered with code " + std::to_string(result->response.statusCode));
    return;
  }
  std::string message;
  const std::optional<UpdateChecker::UpdateInfo> info =
      UpdateChecker::parseUpdateInfo(result->text, message);
  if (!info) {
    tryNextURLOrFail(1, message);
    return;
  }
  pendingURLs_.clear();  // the lookup ends here
  const std::optional<platform::NSDate> installed = restaurants_->databaseVersionDate();
  if (restaurants_->ready() && installed && info->versionDate <= *installed) {
    finish([](DownloaderDelegate& d) { d.downloadUpToDate(); });
    return;
  }
  downloadPatch(info->versionDate, info->url);
}

void Downloader::tryNextURLOrFail(int64_t code, const std::string& message) {
  if (!pendingURLs_.empty()) {
    platform::mainQueue().async([self = shared_from_this()] { self->requestNextUpdateInfo(); });
    return;
  }
  reportError(code, message);
}
