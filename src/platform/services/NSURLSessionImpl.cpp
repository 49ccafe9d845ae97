/*
 * Handles the session's engine events and delegate deliveries. Engine-thread events update entries
 * under the mutex. Flags merge later data and progress into a delivery still queued, so each task
 * has at most one pending delivery of each kind. On finish, transferDidFinish moves the downloaded
 * file and records the result, then queueCompletion hands over to complete on the delegate queue.
 * complete delivers the file and the completion, erases the entry, and may report that the
 * background events are finished or invalidate the session. Queued blocks do nothing once the
 * session is terminated.
 */
#include "platform/services/NSURLSessionImpl.h"

#include <algorithm>
#include <filesystem>

#include "platform/foundation/FileSteps.h"
#include "platform/foundation/WorkerActivity.h"
#include "platform/foundation/WorkerEnd.h"
#include "platform/services/NSURLError.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

// Bytes of a data task's body that may wait for the delegate before the transfer pauses.
constexpr size_t kMaxWaitingData = 256 * 1024;

}  // namespace

URLSessionRegistry& urlSessionRegistry() {
  static URLSessionRegistry registry;
  return registry;
}

std::atomic<bool>& urlSessionDeliveriesHeld() {
  static std::atomic<bool> held{false};
  return held;
}

void NSURLSession::Impl::deliver(std::function<void(NSURLSession&)> fn) {
  // Every caller shown holds mutex, so terminate cannot move the queue out between this check and
  // the async call.
  if (!delegateQueue) return;  // ended
  std::weak_ptr<NSURLSession> weak = owner->weak_from_this();
  // The block captures only a weak pointer, so a queued delivery does not keep the session alive.
  // The captured activity lasts as long as the block does.
  delegateQueue->async([weak, fn = std::move(fn), activity = beginActivity()] {
    std::shared_ptr<NSURLSession> session = weak.lock();
    if (!session || session->impl_->terminated) return;
    fn(*session);
  });
}

std::shared_ptr<NSURLSessionDelegate> NSURLSession::Impl::currentDelegate() {
  std::lock_guard lock(mutex);
  // The delegate is copied under the lock because becomeInvalid moves it out. Callers use the copy
  // with the lock released, so delegate calls never run while mutex is held.
  return delegate;
}

// --- Engine events (engine thread) ----------------------------------------------------
void NSURLSession::Impl::transferDidReceiveResponse(uint64_t id, const NSHTTPURLResponse& response,
                                                    int64_t startOffset) {
  std::lock_guard lock(mutex);
  auto it = entries.find(id);
  if (it == entries.end() || it->second.completionQueued) return;
  Entry& entry = it->second;
  {
    std::lock_guard taskLock(entry.task->mutex_);
    entry.task->response_ = response;
    entry.task->received_ = startOffset;
    // On a resumed transfer the total adds the offset: continuing at 4000 with 6000 bytes
    // announced gives 10000 expected. An unknown length, -1, stays -1.
    entry.task->expected_ =
        response.expectedContentLength >= 0 ? startOffset + response.expectedContentLength : -1;
  }
  // Counting from the offset makes the first progress report carry only the newly written bytes.
  entry.reportedWritten = startOffset;
  if (store) {
    if (auto record = store->record(id)) {
      // The stored answer supplies the validator for a resume in a later run.
      record->response = response;
      store->put(*record);
    }
  }
  if (entry.task->kind() == NSURLSessionTask::Kind::data) {
    std::shared_ptr<NSURLSessionTask> task = entry.task;
    deliver([task, response](NSURLSession& session) {
      if (auto d = session.impl_->currentDelegate())
        d->didReceiveResponse(session, *task, response);
    });
  }
}

bool NSURLSession::Impl::transferDidReceiveData(uint64_t id, std::string_view bytes) {
  std::lock_guard lock(mutex);
  auto it = entries.find(id);
  // Returning true for gone or finished tasks keeps the engine from pausing them.
  if (it == entries.end() || it->second.completionQueued) return true;
  Entry& entry = it->second;
  // A chunk is refused only when it would exceed the limit and bytes are already waiting, so a
  // chunk larger than 256 KB still passes when nothing waits. With 200 KB waiting, a 100 KB chunk
  // pauses the transfer and is not kept.
  if (entry.waitingData.size() + bytes.size() > kMaxWaitingData && !entry.waitingData.empty()) {
    entry.paused = true;
    return false;
  }
  entry.waitingData.append(bytes);
  {
    std::lock_guard taskLock(entry.task->mutex_);
    entry.task->received_ += static_cast<int64_t>(bytes.size());
  }
  if (!entry.dataQueued) {
    entry.dataQueued = true;
    deliver([id](NSURLSession& session) { session.impl_->deliverData(session, id); });
  }
  return true;
}

void NSURLSession::Impl::deliverData(NSURLSession& session, uint64_t id) {
  std::string data;
  std::shared_ptr<NSURLSessionTask> task;
  bool resume = false;
  {
    std::lock_guard lock(mutex);
    auto it = entries.find(id);
    if (it == entries.end()) return;
    Entry& entry = it->second;
    // The swap takes every waiting byte at once. The flag is cleared under the same lock, so an
    // arrival after this point queues a fresh delivery.
    data.swap(entry.waitingData);
    entry.dataQueued = false;
    resume = entry.paused;
    entry.paused = false;
    task = entry.task;
  }
  if (auto d = currentDelegate(); d && !data.empty()) d->didReceiveData(session, *task, data);
  // Reading resumes only after the delegate has consumed the bytes that filled the buffer.
  if (resume) engine->resumeReading(id);
}

void NSURLSession::Impl::transferDidWriteData(uint64_t id, int64_t, int64_t totalWritten,
                                              int64_t totalExpected) {
  std::lock_guard lock(mutex);
  auto it = entries.find(id);
  if (it == entries.end() || it->second.completionQueued) return;
  Entry& entry = it->second;
  {
    std::lock_guard taskLock(entry.task->mutex_);
    entry.task->received_ = totalWritten;
    entry.task->expected_ = totalExpected;
  }
  if (!entry.progressQueued) {
    entry.progressQueued = true;
    deliver([id](NSURLSession& session) { session.impl_->deliverProgress(session, id); });
  }
}

void NSURLSession::Impl::deliverProgress(NSURLSession& session, uint64_t id) {
  std::shared_ptr<NSURLSessionTask> task;
  int64_t written = 0;
  int64_t total = 0;
  int64_t expected = 0;
  {
    std::lock_guard lock(mutex);
    auto it = entries.find(id);
    if (it == entries.end()) return;
    Entry& entry = it->second;
    entry.progressQueued = false;
    task = entry.task;
    total = task->countOfBytesReceived();
    expected = task->countOfBytesExpectedToReceive();
    // Merged reports collapse into one call: writes reaching 1000 and then 3000 after a report at
    // 500 give bytesWritten 2500 with total 3000.
    written = total - entry.reportedWritten;
    entry.reportedWritten = total;
  }
  if (written <= 0) return;
  if (auto d = currentDelegate()) d->didWriteData(session, *task, written, total, expected);
}

void NSURLSession::Impl::transferDidFinish(uint64_t id, const std::optional<NSError>& failure) {
  std::lock_guard lock(mutex);
  auto it = entries.find(id);
  if (it == entries.end() || it->second.completionQueued) return;
  Entry& entry = it->second;
  entry.completionQueued = true;
  std::optional<NSError> error = failure;
  std::string location;
  if (entry.task->kind() == NSURLSessionTask::Kind::download && !error) {
    // Without a store, the download already sits at its final path, so no rename happens and
    // failed stays clear.
    location = store ? store->downloadedPath(id) : entry.file;
    std::error_code failed;
    if (location != entry.file) {
      fileStep("move", location, entry.file);
      fs::rename(entry.file, location, failed);
    }
    if (failed) {
      // A file that could not be moved turns a successful transfer into a write error with no
      // file.
      error = urlError(kNSURLErrorCannotWriteToFile);
      location.clear();
    }
  }
  if (store) {
    if (auto record = store->record(id)) {
      record->state = BackgroundTransferStore::State::completed;
      record->error = error;
      store->put(*record);
    }
  }
  if (error && !store && !entry.file.empty()) {
    std::error_code ignored;
    fs::remove(entry.file, ignored);
  }
  // completionQueued stays set, so a later finish or cancel of this task is ignored in this run.
  if (store && urlSessionDeliveriesHeld()) return;  // stored: a later run delivers it
  queueCompletion(entry.task, error, location);
}

void NSURLSession::Impl::queueCompletion(std::shared_ptr<NSURLSessionTask> task,
                                         std::optional<NSError> error, std::string location) {
  deliver([task, error, location](NSURLSession& session) {
    session.impl_->complete(session, task, error, location);
  });
}

void NSURLSession::Impl::complete(NSURLSession& session,
                                  const std::shared_ptr<NSURLSessionTask>& task,
                                  const std::optional<NSError>& error,
                                  const std::string& location) {
  const uint64_t id = task->taskIdentifier();
  std::shared_ptr<NSURLSessionDelegate> d = currentDelegate();
  // Only a file still present is offered to the delegate, which may move it away during the call.
  if (!location.empty() && fs::exists(location)) {
    if (d) d->didFinishDownloadingToURL(session, *task, location);
    if (terminated || workersEnding()) {
      // The session ended while the delegate had the file (the end of the process): as after
      // a kill there, a file the delegate left is delivered again in a later run; one it took
      // was delivered, and the task is forgotten with it. Nothing more is delivered now.
      std::lock_guard lock(mutex);
      // The store is checked only after the delegate returns; a file still present keeps its
      // record for a later run.
      if (store && !fs::exists(location)) store->remove(id);
      return;
    }
    std::error_code ignored;
    fileStep("remove", location);
    fs::remove(location, ignored);
    if (store) {
      if (auto record = store->record(id)) {
        // This is marked after removal, so a run ended before the completion is reported delivers
        // only the completion next time.
        record->fileDelivered = true;
        store->put(*record);
      }
    }
  }
  {
    std::lock_guard taskLock(task->mutex_);
    // The state is set before didCompleteWithError, so the delegate sees the task as completed.
    task->state_ = NSURLSessionTaskState::completed;
    task->error_ = error;
  }
  if (d) d->didCompleteWithError(session, *task, error);
  bool idle = false;
  bool invalidateNow = false;
  {
    std::lock_guard lock(mutex);
    entries.erase(id);
    if (store) store->remove(id);
    idle = std::none_of(entries.begin(), entries.end(), [](const auto& e) {
      return e.second.completionQueued || e.second.started;
    });
    invalidateNow = invalidating && idle && !invalidationQueued;
    if (invalidateNow) invalidationQueued = true;
  }
  // This runs after every completion that leaves the session idle, so it may be called more than
  // once.
  if (store && idle && d) d->didFinishEventsForBackgroundURLSession(session);
  if (invalidateNow) becomeInvalid(session);
}

void NSURLSession::Impl::becomeInvalid(NSURLSession& session) {
  std::shared_ptr<NSURLSessionDelegate> d;
  {
    std::lock_guard lock(mutex);
    // The delegate is moved out, so the session's strong reference ends after this call.
    d = std::move(delegate);
  }
  if (d) d->didBecomeInvalidWithError(session, std::nullopt);
  // The session leaves the registry on the main queue, never on its own delegate queue.
  std::shared_ptr<NSURLSession> self = session.shared_from_this();
  mainQueue().async([self] {
    URLSessionRegistry& r = urlSessionRegistry();
    std::lock_guard lock(r.mutex);
    r.sessions.erase(std::remove(r.sessions.begin(), r.sessions.end(), self), r.sessions.end());
  });
}

// The engine's description of a task's transfer. REQUIRES: mutex held.
URLTransferEngine::Transfer NSURLSession::Impl::transferFor(const Entry& entry) {
  URLTransferEngine::Transfer transfer;
  const NSURLRequest& request = entry.task->originalRequest();
  transfer.identifier = entry.task->taskIdentifier();
  transfer.url = request.URL.absoluteString();
  transfer.method = request.HTTPMethod;
  transfer.headers = request.HTTPHeaderFields;
  // A request time-out of 0 or less falls back to the configuration's, for example 60 seconds.
  transfer.idleTimeout = request.timeoutInterval > 0 ? request.timeoutInterval
                                                     : configuration.timeoutIntervalForRequest;
  transfer.resourceTimeout = configuration.timeoutIntervalForResource;
  transfer.filePath = entry.file;
  transfer.activity = activityId(entry.activity);
  if (store) {
    if (auto record = store->record(transfer.identifier); record && record->response) {
      // ETag is preferred and Last-Modified is the fallback. Either comes from the answer stored
      // by an earlier run, so the engine can continue a partial file.
      transfer.validator = record->response->valueForHTTPHeaderField("ETag");
      if (!transfer.validator) {
        transfer.validator = record->response->valueForHTTPHeaderField("Last-Modified");
      }
    }
  }
  return transfer;
}

}  // namespace platform
