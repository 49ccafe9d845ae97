// The update-info lookup: the local update servers from the highest priority down, then the
// update server, one address at a time; then the sources that answered, newest first, until one
// delivers its guide.
#include <algorithm>
#include <utility>

#include "database/DateFormatters.h"
#include "database/Restaurants.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/NSURLError.h"
#include "platform/services/NSURLRequest.h"
#include "updates/Downloader.h"
#include "updates/SourceFailures.h"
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
  updateServerEntry_.reset();
  answers_.clear();
  toTry_.clear();
  taking_.reset();
  failedGuides_.clear();
  lastFailure_.reset();
  passedOver_.reset();
  failureToSay_.reset();
  if (std::optional<platform::NSURL> server = platform::NSURL::URLWithString(updateInfoURL());
      server && server->isAbsolute()) {
    updateServerEntry_ = UpdateURL{*server, kUpdateServerPriority};
    pendingURLs_.push_back(*updateServerEntry_);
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
                             [weak, next](const auto& result, const auto& error) {
                               if (auto self = weak.lock())
                                 self->handleUpdateInfo(next, result, error);
                             });
}

void Downloader::handleUpdateInfo(
    const UpdateURL& source,
    const std::optional<platform::HTTPSessionManager::TextResponse>& result,
    const std::optional<platform::NSError>& error) {
  if (cancelled_) {  // also an answer that arrived as the person cancelled: nothing follows it
    reportError(1, platform::urlError(platform::kNSURLErrorCancelled).localizedDescription);
    return;
  }
  UpdateChecker::Reading reading = UpdateChecker::readAnswer(source.url, result, error);
  if (!reading.info) {
    tryNextURLOrFail(1, reading.failure);
    return;
  }
  answers_.push_back({source, std::move(*reading.info), source == updateServerEntry_});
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
  if (!answers_.empty()) {  // an address answered before: its answer stands
    endLookup();
    return;
  }
  UpdateChecker::logFailure("Downloading the guide failed", message);
  reportError(code, message);
}

void Downloader::endLookup() {
  // A source that failed before for what it states now is passed over; the newest of those
  // passed over says why, should no other source deliver a newer guide.
  SourceFailures& failures = *SourceFailures::shared();
  for (const SourceAnswer& answer : answers_) {
    const std::string address = answer.source.url.absoluteString();
    if (!failures.failedBefore(address, SourceFailures::statement(answer.info))) {
      toTry_.push_back(answer);
      continue;
    }
    if (passedOver_ && answer.info.versionDate <= passedOver_->date) continue;
    if (const std::optional<SourceFailures::Failure> failure = failures.find(address)) {
      passedOver_ = PassedOver{answer.info.versionDate, failure->code, failure->reason};
    }
  }
  std::stable_sort(toTry_.begin(), toTry_.end(), [](const SourceAnswer& a, const SourceAnswer& b) {
    return a.info.versionDate > b.info.versionDate;
  });
  if (lookupListener_) lookupListener_(newestDeliverable());
  // The update starts from the guide the launch ends with: a patch it found pending may still be
  // being applied, and the guide shown meanwhile is about to go.
  restaurants_->afterPatchLeft([self = shared_from_this()] { self->tryNextSource(); });
}

std::optional<platform::NSDate> Downloader::newestDeliverable() const {
  // A source recorded as failed for what it states delivers nothing; one that failed otherwise
  // (the update server, a connection) is tried again at the next update.
  SourceFailures& failures = *SourceFailures::shared();
  std::optional<platform::NSDate> newest;
  for (const SourceAnswer& answer : answers_) {
    const std::optional<SourceFailures::Failure> failure =
        failures.find(answer.source.url.absoluteString());
    if (failure && failure->statement == SourceFailures::statement(answer.info)) continue;
    if (!newest || answer.info.versionDate > *newest) newest = answer.info.versionDate;
  }
  return newest;
}

void Downloader::tryNextSource() {
  if (cancelled_) {  // cancelled while the launch's patch was applied, or as a source failed
    if (lastFailure_) {
      finishCancelled();
    } else {
      reportError(1, platform::urlError(platform::kNSURLErrorCancelled).localizedDescription);
    }
    return;
  }
  const std::optional<platform::NSDate> installed = restaurants_->databaseVersionDate();
  const bool inUse = restaurants_->ready() && installed.has_value();
  std::optional<SourceAnswer> next;
  while (!toTry_.empty() && !next) {
    SourceAnswer answer = std::move(toTry_.front());
    toTry_.erase(toTry_.begin());
    if (inUse && answer.info.versionDate <= *installed) {
      toTry_.clear();  // not newer than the guide in use, and neither are the rest
      break;
    }
    if (std::find(failedGuides_.begin(), failedGuides_.end(), answer.info.url) !=
        failedGuides_.end()) {
      // The same guide failed from another source in this update: it is not fetched again, and
      // this source states what failed.
      recordFailure(answer, lastFailure_->first, lastFailure_->second);
      continue;
    }
    next = std::move(answer);
  }
  if (failureToSay_) {
    UpdateSourceFailure failure = *std::exchange(failureToSay_, std::nullopt);
    if (next) {
      failure.next =
          UpdateSourceFailure::Source{next->source.url.absoluteString(), next->updateServer,
                                      dateFormatterA().stringFromDate(next->info.versionDate)};
    }
    toDelegate([failure](DownloaderDelegate& d) { d.downloadSourceFailed(failure); });
  }
  if (next) {
    taking_ = std::move(next);
    downloadPatch(taking_->info.versionDate, taking_->info.url);
    return;
  }
  if (lastFailure_) {
    finishWithError(lastFailure_->first, lastFailure_->second);
    return;
  }
  if (passedOver_ && !inUse) {
    // Without a guide, every source failed before for what it states: not tried again, and the
    // update ends as the newest one failed. With a guide, the guide in use is the newest to be had.
    finishWithError(passedOver_->code, passedOver_->reason);
    return;
  }
  finish([](DownloaderDelegate& d) { d.downloadUpToDate(); });
}

void Downloader::sourceFailed(int64_t code, std::string message) {
  platform::mainQueue().async([self = shared_from_this(), code, message = std::move(message)] {
    self->afterSourceFailed(code, message);
  });
}

void Downloader::afterSourceFailed(int64_t code, const std::string& message) {
  stopWatching();
  endInstall();
  if (!taking_) {  // a transfer an earlier run started: its sources are not known
    finishWithError(code, message);
    return;
  }
  const SourceAnswer failed = *std::exchange(taking_, std::nullopt);
  if (cancelled_) {
    finishCancelled();
    return;
  }
  recordFailure(failed, code, message);
  failedGuides_.push_back(failed.info.url);
  lastFailure_ = {code, message};
  failureToSay_ = UpdateSourceFailure{{failed.source.url.absoluteString(), failed.updateServer,
                                       dateFormatterA().stringFromDate(failed.info.versionDate)},
                                      message,
                                      std::nullopt};
  if (lookupListener_) lookupListener_(newestDeliverable());
  tryNextSource();
}

void Downloader::recordFailure(const SourceAnswer& answer, int64_t code,
                               const std::string& message) {
  // A local server whose guide failed for what it serves is recorded: an HTTP error, a guide not
  // taken, a transfer over the size cap or stalled, an address that does not resolve (the
  // update's own codes). A failure of the way to it (a connection refused or lost, a host not
  // found) passes on to the next source, and the source is tried again at the next update. The
  // update server is never recorded: every update tries it again (SourceFailures.h).
  const bool ofWhatIsServed = code > 0 || code == platform::kNSURLErrorDataLengthExceedsMaximum ||
                              code == platform::kNSURLErrorTimedOut;
  if (answer.updateServer || !ofWhatIsServed) return;
  SourceFailures::shared()->record(
      {answer.source.url.absoluteString(), SourceFailures::statement(answer.info), code, message});
}
