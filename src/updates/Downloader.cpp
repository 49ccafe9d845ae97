// The downloader: its slot and sessions, the background session's events, cancelling, the
// running-task check and the reports to the screens. The lookup, the whole guide and the
// patch are in DownloaderLookup.cpp, DownloaderFullDatabase.cpp and DownloaderPatch.cpp.
#include "updates/Downloader.h"

#include <cmath>
#include <utility>

#include "core/DefaultKeys.h"
#include "database/AppEnding.h"
#include "database/Restaurants.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SharedSlot.h"
#include "platform/services/NSURLError.h"
#include "updates/ServiceCenter.h"

using platform::NSError;
using platform::NSURLSessionTask;

std::shared_ptr<Downloader> Downloader::shared() {
  static platform::SharedSlot<Downloader> slot([] {
    auto downloader = std::make_shared<Downloader>(Private{});
    downloader->setupSessions();
    return downloader;
  });
  return slot.get();
}

Downloader::Downloader(Private)
    : restaurants_(Restaurants::shared()),
      localUpdateServers_(offeredLocalUpdateServers),
      lookupListener_([](std::optional<platform::NSDate> newest) {
        if (std::shared_ptr<UpdateChecker> checker = appUpdateChecker()) {
          checker->lookupAnswered(newest);
        }
      }) {}

void Downloader::setupSessions() {
  // An update-info file is small: its request takes at most its time-out whole, so that a source
  // that trickles it holds the lookup no longer than one that does not answer.
  platform::NSURLSessionConfiguration ephemeral =
      platform::NSURLSessionConfiguration::ephemeralSessionConfiguration();
  ephemeral.timeoutIntervalForResource = kRequestTimeout;
  ephemeralManager_ = std::make_shared<platform::HTTPSessionManager>(ephemeral);
  std::weak_ptr<Downloader> weak = weak_from_this();
  platform::HTTPSessionManager::Handlers handlers;
  handlers.taskDidComplete = [weak](platform::NSURLSession&, NSURLSessionTask& task,
                                    const std::optional<NSError>& error) {
    if (auto self = weak.lock()) self->taskDidComplete(task, error);
  };
  handlers.downloadTaskDidFinishDownloading =
      [weak](platform::NSURLSession&, NSURLSessionTask& task, const std::string& location) {
        if (auto self = weak.lock()) self->downloadDidFinish(task, location);
      };
  handlers.downloadTaskDidWriteData = [weak](platform::NSURLSession&, NSURLSessionTask& task,
                                             int64_t now, int64_t total, int64_t expected) {
    if (auto self = weak.lock()) self->downloadDidWriteData(task, now, total, expected);
  };
  handlers.didFinishEventsForBackgroundURLSession = [weak](platform::NSURLSession&) {
    if (auto self = weak.lock()) self->backgroundEventsDelivered();
  };
  backgroundManager_ = std::make_shared<platform::HTTPSessionManager>(
      platform::NSURLSessionConfiguration::backgroundSessionConfigurationWithIdentifier(
          kBackgroundID),
      std::move(handlers));
  // A transfer of an earlier run that goes on is an update in progress. One that run made but
  // was ended before it started it is started now: it is that update's transfer.
  backgroundManager_->session()->getTasksWithCompletionHandler(
      [weak](const auto&, const auto&, const platform::NSURLSession::TaskList& downloads) {
        for (const auto& task : downloads) {
          if (task->state() == platform::NSURLSessionTaskState::suspended) task->resume();
        }
        const bool going = !downloads.empty();
        platform::mainQueue().async([weak, going] {
          auto self = weak.lock();
          if (!self) return;
          if (going) self->updateRunning_ = true;
          self->tasksExamined_ = true;
          // An update asked for before the earlier run's transfers were known starts now (or
          // is that transfer).
          if (std::exchange(self->checkWaiting_, false)) self->checkForUpdate();
        });
      });
}

// --- State ------------------------------------------------------------------------------------

DownloadState Downloader::state() const {
  const std::optional<std::string> text =
      platform::NSUserDefaults::standardUserDefaults().stringForKey(DefaultKeys::downloaderState);
  return text ? downloadStateNamed(*text).value_or(DownloadState::Idle) : DownloadState::Idle;
}

platform::NSUserDefaults::SetResult Downloader::setState(DownloadState state) {
  return platform::NSUserDefaults::standardUserDefaults().setString(
      DefaultKeys::downloaderState, rawValue(state), platform::NSUserDefaults::Room::app);
}

bool Downloader::storedForUpdate(platform::NSUserDefaults::SetResult result, const char* what) {
  if (result == platform::NSUserDefaults::SetResult::stored) return true;
  const std::string message = std::string("couldn't store the update's ") + what +
                              " in the settings: " + platform::NSUserDefaults::reason(result);
  platform::log("The update stops: " + message);
  finishWithError(kSettingsNotStoredCode, message);
  return false;
}

DownloadState Downloader::kindOf(const NSURLSessionTask& task) const {
  return downloadStateNamed(task.taskDescription()).value_or(state());
}

int64_t Downloader::maxDownloadSize() const {
  const int64_t limit =
      platform::NSUserDefaults::standardUserDefaults().integerForKey(kMaxDownloadSizeKey);
  return limit > 0 ? limit : kDefaultMaxDownloadSize;
}

void Downloader::setLocalUpdateServers(LocalUpdateServers servers) {
  localUpdateServers_ = std::move(servers);
}

void Downloader::setLookupListener(LookupListener listener) {
  lookupListener_ = std::move(listener);
}

void Downloader::startDownload(const platform::NSURL& address, DownloadState kind) {
  // A transfer an earlier run left is handed over on the session's queue as soon as the session
  // exists, which may be before setupSessions has kept it: the next transfer (the whole guide
  // after a patch the server does not have) starts on the main queue, after the set-up.
  if (!platform::isMainThread()) {
    platform::mainQueue().async(
        [self = shared_from_this(), address, kind] { self->startDownload(address, kind); });
    return;
  }
  if (cancelled_) {  // a patch that cannot be used, say: the cancelled update goes no further
    finishCancelled();
    return;
  }
  if (!storedForUpdate(setState(kind), "state")) return;
  std::shared_ptr<NSURLSessionTask> task =
      backgroundManager_->session()->downloadTaskWithURL(address);
  task->setTaskDescription(rawValue(kind));
  task->resume();
  watchTransfer(task);
}

double Downloader::stallSeconds() const {
  const double bound =
      platform::NSUserDefaults::standardUserDefaults().doubleForKey(kStallSecondsKey);
  return std::isfinite(bound) && bound > 0 ? bound : kDefaultStallSeconds;
}

void Downloader::watchTransfer(const std::shared_ptr<NSURLSessionTask>& task) {
  stopWatching();
  watchedTask_ = task->taskIdentifier();
  watchedBytes_ = 0;
  stalledTask_ = 0;
  std::weak_ptr<Downloader> weak = weak_from_this();
  std::weak_ptr<NSURLSessionTask> watched = task;
  auto before = std::make_shared<int64_t>(0);  // the bytes at the last look
  stallTimer_ = platform::NSTimer::scheduledTimer(
      stallSeconds(), true, [weak, watched, before](platform::NSTimer& timer) {
        std::shared_ptr<Downloader> self = weak.lock();
        std::shared_ptr<NSURLSessionTask> task = watched.lock();
        if (!self || !task || task->state() != platform::NSURLSessionTaskState::running) {
          timer.invalidate();
          return;
        }
        const int64_t bytes = self->watchedBytes_;
        if (bytes - *before >= kStallBytes) {
          *before = bytes;
          return;
        }
        // Stalled: the transfer ends as cancelled, which taskDidComplete takes for the stall.
        timer.invalidate();
        self->stalledTask_ = task->taskIdentifier();
        task->cancel();
      });
}

void Downloader::stopWatching() {
  if (stallTimer_) stallTimer_->invalidate();
  stallTimer_.reset();
  watchedTask_ = 0;
}

// --- Delegate and reports ----------------------------------------------------------------------

void Downloader::setDelegate(std::shared_ptr<DownloaderDelegate> delegate) {
  const bool listens = delegate != nullptr;
  {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
  }
  if (listens && installedUnheard_ && platform::isMainThread()) {
    installedUnheard_ = false;
    toDelegate([](DownloaderDelegate& d) { d.downloadDidComplete(); });
  }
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
    if (self->cancelled_) return;  // the person no longer follows this update
    if (std::shared_ptr<DownloaderDelegate> delegate = self->delegate()) fn(*delegate);
  });
}

bool Downloader::endUpdate() {
  updateRunning_ = false;
  endInstall();
  stopWatching();
  toTry_.clear();
  taking_.reset();
  // The state only names a transfer under way; the task's own description tells its kind.
  if (const auto result = setState(DownloadState::Idle);
      result != platform::NSUserDefaults::SetResult::stored) {
    platform::log(std::string("The end of the update could not be stored: ") +
                  platform::NSUserDefaults::reason(result));
  }
  if (cancelled_.exchange(false) && restartWaiting_) {
    restartIfReady();
    return false;
  }
  return true;
}

void Downloader::restartIfReady() {
  if (!restartWaiting_ || updateRunning_ || cancelsUnderWay_ > 0) return;
  restartWaiting_ = false;
  checkForUpdate();
}

void Downloader::finish(std::function<void(DownloaderDelegate&)> report) {
  platform::mainQueue().async([self = shared_from_this(), report = std::move(report)] {
    if (!self->endUpdate()) return;
    if (std::shared_ptr<DownloaderDelegate> delegate = self->delegate()) report(*delegate);
  });
}

void Downloader::finishInstalled() {
  platform::mainQueue().async([self = shared_from_this()] {
    if (!self->endUpdate()) return;
    if (std::shared_ptr<DownloaderDelegate> delegate = self->delegate()) {
      delegate->downloadDidComplete();
    } else {
      self->installedUnheard_ = true;
    }
  });
}

void Downloader::finishWithError(int64_t code, std::string message) {
  finish([code, message = std::move(message)](DownloaderDelegate& d) {
    d.downloadDidFinishWithError(NSError::make(kErrorDomain, code, message));
  });
}

void Downloader::finishCancelled() {
  const NSError cancelled = platform::urlError(platform::kNSURLErrorCancelled);
  finishWithError(cancelled.code, cancelled.localizedDescription);
}

bool Downloader::beginInstall() {
  std::lock_guard lock(installMutex_);
  if (cancelled_) return false;
  installing_ = true;
  return true;
}

void Downloader::endInstall() {
  std::lock_guard lock(installMutex_);
  installing_ = false;
}

bool Downloader::installing() const {
  std::lock_guard lock(installMutex_);
  return installing_;
}

void Downloader::reportError(int64_t code, const std::string& message) {
  finishWithError(code, message);
}

// --- Background session events -----------------------------------------------------------------

void Downloader::markUpdateUnderWay() {
  // Posted before anything the handling of the transfer posts, so it comes before the update's
  // own finish; and before the block that ends the examination of an earlier run's transfers,
  // which a transfer delivered at the session's start precedes on the delegate queue.
  platform::mainQueue().async([self = shared_from_this()] { self->updateRunning_ = true; });
}

void Downloader::taskDidComplete(NSURLSessionTask& task, const std::optional<NSError>& error) {
  if (!error) return;  // the file arrived through downloadDidFinish
  markUpdateUnderWay();
  if (stalledTask_ != 0 && stalledTask_.exchange(0) == task.taskIdentifier()) {
    const NSError stalled = platform::urlError(platform::kNSURLErrorTimedOut);
    sourceFailed(stalled.code, stalled.localizedDescription);
    return;
  }
  if (oversized_.erase(task.taskIdentifier()) > 0) {
    const NSError tooLarge = platform::urlError(platform::kNSURLErrorDataLengthExceedsMaximum);
    sourceFailed(tooLarge.code, tooLarge.localizedDescription);
    return;
  }
  if (kindOf(task) == DownloadState::DownloadingPatch &&
      error->code == platform::kNSURLErrorFileDoesNotExist) {
    downloadFullDB();
    return;
  }
  // A cancel, or a phone without network, is not the source's doing: the update ends. Any other
  // transfer error is the source's.
  if (error->code == platform::kNSURLErrorCancelled ||
      error->code == platform::kNSURLErrorNotConnectedToInternet) {
    finishWithError(error->code, error->localizedDescription);
    return;
  }
  sourceFailed(error->code, error->localizedDescription);
}

void Downloader::downloadDidFinish(NSURLSessionTask& task, const std::string& location) {
  // The app is ending: the file stays with the session, which hands it over again at the next
  // launch (NSURLSession.h).
  if (AppEnding::hasBegun()) return;
  const DownloadState kind = kindOf(task);
  if (kind != DownloadState::DownloadingPatch && kind != DownloadState::DownloadingDB) return;
  markUpdateUnderWay();
  // The person cancelled as the transfer ended, too late for the task to stop: what it brought
  // is neither unpacked nor verified.
  if (cancelled_) {
    finishCancelled();
    return;
  }
  const std::optional<platform::NSHTTPURLResponse> response = task.response();
  const int64_t status = response ? response->statusCode : 0;
  const bool arrived = status == 200 || status == 206;
  if (arrived && task.countOfBytesReceived() > maxDownloadSize()) {
    const NSError tooLarge = platform::urlError(platform::kNSURLErrorDataLengthExceedsMaximum);
    sourceFailed(tooLarge.code, tooLarge.localizedDescription);
    return;
  }
  if (kind == DownloadState::DownloadingPatch) {
    if (!arrived) {
      downloadFullDB();
      return;
    }
    toDelegate([](DownloaderDelegate& d) { d.patchStarted(); });
    unzipPatch(location, task.originalRequest().URL);
    return;
  }
  if (!arrived) {
    sourceFailed(3, "download finished with code " + std::to_string(status));
    return;
  }
  verifyNewDB(location);
}

void Downloader::downloadDidWriteData(NSURLSessionTask& task, int64_t, int64_t totalBytesWritten,
                                      int64_t totalBytesExpected) {
  if (task.taskIdentifier() == watchedTask_) watchedBytes_ = totalBytesWritten;
  const int64_t limit = maxDownloadSize();
  if (totalBytesWritten > limit || totalBytesExpected > limit) {
    if (oversized_.insert(task.taskIdentifier()).second) task.cancel();
    return;
  }
  const std::optional<platform::NSHTTPURLResponse> response = task.response();
  if (!response || !response->isSuccess()) return;
  toDelegate([totalBytesWritten, totalBytesExpected](DownloaderDelegate& d) {
    d.downloadProgress(totalBytesWritten, totalBytesExpected);
  });
}

void Downloader::backgroundEventsDelivered() {
  platform::mainQueue().async([self = shared_from_this()] {
    std::function<void()> handler;
    {
      std::lock_guard lock(self->mutex_);
      handler = std::move(self->backgroundCompletionHandler_);
      self->backgroundCompletionHandler_ = nullptr;
    }
    if (handler) handler();
  });
}

// --- Cancelling and the running-task check ------------------------------------------------------

namespace {

using TaskSet = std::vector<std::shared_ptr<NSURLSessionTask>>;

// Collects the tasks of both sessions, then hands them to `completion` (on the ephemeral
// session's delegate queue).
void allTasks(const platform::HTTPSessionManager& background,
              const platform::HTTPSessionManager& ephemeral,
              std::function<void(TaskSet)> completion) {
  std::shared_ptr<platform::NSURLSession> second = ephemeral.session();
  background.session()->getTasksWithCompletionHandler(
      [second, completion = std::move(completion)](const auto& data, const auto& upload,
                                                   const auto& download) {
        TaskSet tasks;
        for (const auto* list : {&data, &upload, &download}) {
          tasks.insert(tasks.end(), list->begin(), list->end());
        }
        second->getTasksWithCompletionHandler(
            [tasks, completion](const auto& d, const auto& u, const auto& w) mutable {
              for (const auto* list : {&d, &u, &w})
                tasks.insert(tasks.end(), list->begin(), list->end());
              completion(std::move(tasks));
            });
      });
}

}  // namespace

bool Downloader::cancel() {
  {
    // Decided against the worker's beginInstall: one of the two comes first.
    std::lock_guard lock(installMutex_);
    if (installing_) return false;
    if (updateRunning_) cancelled_ = true;
  }
  pendingURLs_.clear();
  checkWaiting_ = false;
  restartWaiting_ = false;
  // The sessions list their tasks later, on their own queue: until they have, an update asked
  // for waits, or its first tasks would be listed and cancelled with these.
  ++cancelsUnderWay_;
  backgroundManager_->session()->getTasksWithCompletionHandler(
      [](const auto&, const auto&, const platform::NSURLSession::TaskList& downloads) {
        for (const auto& task : downloads) task->cancel();
      });
  allTasks(*backgroundManager_, *ephemeralManager_, [self = shared_from_this()](TaskSet tasks) {
    for (const auto& task : tasks) task->cancel();
    platform::mainQueue().async([self] {
      --self->cancelsUnderWay_;
      self->restartIfReady();
    });
  });
  return true;
}

void Downloader::reportRunningTasks(std::function<void(bool)> completion) {
  std::weak_ptr<Downloader> weak = weak_from_this();
  allTasks(*backgroundManager_, *ephemeralManager_,
           [weak, completion = std::move(completion)](TaskSet tasks) {
             bool running = false;
             for (const auto& task : tasks) {
               running = running || task->state() == platform::NSURLSessionTaskState::running;
             }
             // Asked after the session delivered what an earlier run left finished: a guide it
             // installed unheard counts as a download to show.
             platform::mainQueue().async([weak, completion, running] {
               auto self = weak.lock();
               completion(running || (self && self->installedUnheard_));
             });
           });
}

// --- PatchDelegate ----------------------------------------------------------------------------

void Downloader::patchProgress(int64_t done, int64_t total) {
  toDelegate([done, total](DownloaderDelegate& d) { d.patchProgress(done, total); });
}

void Downloader::patchSucceeded() {
  patchOutcomeReported_ = true;
  finish([](DownloaderDelegate& d) { d.patchSuceeded(); });
}

void Downloader::patchFailed(const std::string& message, PatchFailedAction action) {
  patchOutcomeReported_ = true;
  if (action == PatchFailedAction::downloadFullDB) {
    // Nothing was installed: the whole guide's transfer may be cancelled again.
    endInstall();
    downloadFullDB();
    return;
  }
  finish([message](DownloaderDelegate& d) { d.patchFailed(message); });
}
