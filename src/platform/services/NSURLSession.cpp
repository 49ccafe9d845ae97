/*
 * Implements the session's public operations: making sessions into the process-wide registry, and
 * making, resuming, cancelling, describing and listing tasks, then invalidating. Each operation
 * takes the Impl mutex and updates the entry kept per task identifier. For a background session it
 * also writes the change into the BackgroundTransferStore record, then starts or cancels the
 * transfer on the engine. Delegate calls go only through Impl::deliver on the delegate queue. An
 * entry counts as busy from resume (started) or from cancel or finish (completionQueued) until
 * complete erases it, and invalidation waits until no entry is busy. start uses weak_from_this, so
 * it can only run once a shared_ptr owns the session.
 */
#include "platform/services/NSURLSession.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <stdexcept>

#include "platform/foundation/Container.h"
#include "platform/foundation/TestHooks.h"
#include "platform/foundation/WorkerActivity.h"
#include "platform/foundation/WorkerEnd.h"
#include "platform/services/NSURLError.h"
#include "platform/services/NSURLSessionImpl.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

// Whether a session made again returns only after its start's deliveries (tests).
std::atomic<bool>& startDeliveredFirst() {
  // Set by setStartDeliveredFirstForTests and cleared by the reset hook.
  static std::atomic<bool> first{false};
  return first;
}

}  // namespace

// --- Construction and the registry --------------------------------------------------------

std::shared_ptr<NSURLSession> NSURLSession::sessionWithConfiguration(
    const NSURLSessionConfiguration& configuration,
    std::shared_ptr<NSURLSessionDelegate> delegate) {
  // The reset hook and the worker-end step are registered once, when the first session is made, so
  // that every session that can exist is covered by both.
  static std::once_flag hook;
  std::call_once(hook, [] {
    addResetHook([] {
      terminateAll();
      // The test switches are cleared only after the sessions are ended, so that the next test
      // starts from the defaults.
      urlSessionDeliveriesHeld() = false;
      startDeliveredFirst() = false;
    });
    // The end of the workers ends the sessions before the queues their deliveries use.
    addWorkerEndStep(WorkerEndStage::services, [] { terminateAll(); });
  });
  std::shared_ptr<NSURLSession> session;
  {
    URLSessionRegistry& r = urlSessionRegistry();
    std::lock_guard lock(r.mutex);
    // The identifier check and the push_back share the registry lock, so two threads making the
    // same identifier cannot both pass the check.
    if (configuration.identifier) {
      for (const auto& live : r.sessions) {
        if (live->configuration().identifier == configuration.identifier) {
          throw std::logic_error("NSURLSession: a session with the background identifier " +
                                 *configuration.identifier + " is alive already");
        }
      }
    }
    // make_shared gives the session a shared owner before start runs; without one, weak_from_this
    // in start would be empty.
    session = std::make_shared<NSURLSession>(Private{}, configuration, std::move(delegate));
    // For a background session, start re-creates the stored tasks. It also queues their deliveries
    // before the session becomes visible in the registry.
    session->start();
    r.sessions.push_back(session);
  }
  // This wait runs outside the registry lock, so a delivery run meanwhile that makes or counts
  // sessions does not block against this thread.
  if (startDeliveredFirst() && session->impl_->store) {
    // The delegate queue runs what the start queued before the maker of the session goes on.
    SerialDispatchQueue* queue = nullptr;
    {
      std::lock_guard lock(session->impl_->mutex);
      queue = session->impl_->delegateQueue.get();
    }
    // On a serial queue, an empty sync returns only after every block queued before it has run,
    // including the start's deliveries.
    if (queue) queue->sync([] {});
  }
  return session;
}

NSURLSession::NSURLSession(Private, const NSURLSessionConfiguration& configuration,
                           std::shared_ptr<NSURLSessionDelegate> delegate)
    : impl_(std::make_unique<Impl>()) {
  impl_->owner = this;
  impl_->configuration = configuration;
  impl_->delegate = std::move(delegate);
  if (configuration.identifier) {
    // The store is opened by the identifier, which is how a later run finds the same tasks.
    impl_->store = std::make_unique<BackgroundTransferStore>(*configuration.identifier);
  }
  // Download files of sessions that are not background ones go in this folder.
  impl_->temporaryFolder = temporaryPath();
}

NSURLSession::~NSURLSession() {
  // terminate is idempotent, so destroying a session that terminateAll has already ended is
  // harmless.
  terminate();
}

void NSURLSession::start() {
  Impl& impl = *impl_;
  // Every session that is not a background one names its queue and engine "ephemeral".
  const std::string name = impl.configuration.identifier.value_or("ephemeral");
  // The queue and the engine must exist before the stored records are restored below, because
  // those records start transfers and queue completions.
  impl.delegateQueue = std::make_unique<SerialDispatchQueue>("NSURLSession delegate " + name);
  impl.engine = std::make_unique<URLTransferEngine>(impl, "NSURLSession " + name);
  if (!impl.store) return;
  // Tasks of an earlier run: deliver what finished, resume what was running.
  std::lock_guard lock(impl.mutex);
  for (const BackgroundTransferStore::Record& record : impl.store->records()) {
    std::optional<NSURL> url = NSURL::URLWithString(record.url);
    // A record whose address no longer parses is dropped from the store and never becomes a task.
    if (!url) {
      impl.store->remove(record.identifier);
      continue;
    }
    auto task = std::make_shared<NSURLSessionTask>(
        NSURLSessionTask::Private{}, weak_from_this(), record.identifier,
        NSURLSessionTask::Kind::download, NSURLRequest(*url, {}, record.timeout));
    task->description_ = record.description;
    task->response_ = record.response;
    Impl::Entry& entry = impl.entries[record.identifier];
    entry.task = task;
    entry.file = impl.store->partialPath(record.identifier);
    // Suspended records become suspended tasks that wait for resume. Running ones are restarted at
    // once, and transferFor passes the stored validator so the engine can continue the partial
    // file. Completed ones are not restarted; only their completion is queued.
    switch (record.state) {
      case BackgroundTransferStore::State::suspended:
        break;
      case BackgroundTransferStore::State::running:
        task->state_ = NSURLSessionTaskState::running;
        entry.started = true;
        entry.activity = beginActivity();
        impl.engine->start(impl.transferFor(entry));
        break;
      case BackgroundTransferStore::State::completed: {
        task->state_ = NSURLSessionTaskState::running;
        entry.started = true;
        entry.activity = beginActivity();
        entry.completionQueued = true;
        // The location is left empty when the transfer failed or the file was already delivered,
        // so complete then reports only the completion and never the file.
        const std::string location = record.error || record.fileDelivered
                                         ? ""
                                         : impl.store->downloadedPath(record.identifier);
        impl.queueCompletion(task, record.error, location);
        break;
      }
    }
  }
}

void NSURLSession::terminate() {
  Impl& impl = *impl_;
  // The exchange lets only the first call do the work.
  if (impl.terminated.exchange(true)) return;
  // The engine is stopped first, so no engine event queues a new delivery while the queue is being
  // ended.
  if (impl.engine) impl.engine->stop();
  // Blocks still queued see `terminated` and do nothing; a queue ended from one of its own
  // blocks lets its thread finish by itself.
  std::unique_ptr<SerialDispatchQueue> queue;
  {
    std::lock_guard lock(impl.mutex);
    queue = std::move(impl.delegateQueue);
  }
  // The queue is destroyed outside the mutex because the delivery it may be running takes
  // impl.mutex itself.
  queue.reset();
  // What the session still tracks will not go on in this process: its work is no longer under
  // way (a background task stays stored for a later run).
  std::lock_guard lock(impl.mutex);
  // Only the worker activity ends here. Entries and stored records stay as they are.
  for (auto& [id, entry] : impl.entries) entry.activity.reset();
}

void NSURLSession::terminateAll() {
  std::vector<std::shared_ptr<NSURLSession>> sessions;
  {
    URLSessionRegistry& r = urlSessionRegistry();
    std::lock_guard lock(r.mutex);
    // The registry is emptied under its lock, but the sessions are terminated without it. These
    // shared_ptrs may be a session's last owners, and its destructor's terminate then does
    // nothing.
    sessions.swap(r.sessions);
  }
  for (const auto& session : sessions) session->terminate();
}

void NSURLSession::setDeliveriesHeldForTests(bool held) {
  urlSessionDeliveriesHeld() = held;
}

void NSURLSession::setStartDeliveredFirstForTests(bool first) {
  startDeliveredFirst() = first;
}

size_t NSURLSession::liveSessionCount() {
  URLSessionRegistry& r = urlSessionRegistry();
  std::lock_guard lock(r.mutex);
  // This count includes invalidated sessions whose removal has not yet run on the main queue.
  return r.sessions.size();
}

const NSURLSessionConfiguration& NSURLSession::configuration() const {
  return impl_->configuration;
}

// --- Tasks ------------------------------------------------------------------------------------

std::shared_ptr<NSURLSessionTask> NSURLSession::makeTask(NSURLSessionTask::Kind kind,
                                                         const NSURLRequest& request) {
  Impl& impl = *impl_;
  std::lock_guard lock(impl.mutex);
  if (impl.invalidating) throw std::logic_error("NSURLSession: task made after invalidation");
  // A background session takes its identifier from the store, so new tasks do not collide with
  // tasks stored by earlier runs. Other sessions count from their own counter.
  const uint64_t id = impl.store ? impl.store->takeIdentifier() : impl.nextIdentifier++;
  auto task = std::make_shared<NSURLSessionTask>(NSURLSessionTask::Private{}, weak_from_this(), id,
                                                 kind, request);
  Impl::Entry& entry = impl.entries[id];
  entry.task = task;
  if (kind == NSURLSessionTask::Kind::download) {
    // The session's address is part of the temporary name so that live sessions using the same
    // task number get distinct files; for a session at address 4096, task 3 gets
    // "CFNetworkDownload_4096_3.tmp".
    entry.file = impl.store ? impl.store->partialPath(id)
                            : impl.temporaryFolder + "/CFNetworkDownload_" +
                                  std::to_string(reinterpret_cast<uintptr_t>(this)) + "_" +
                                  std::to_string(id) + ".tmp";
  }
  // The record is written when the task is made, so a later run finds the task even if the program
  // ends before it is resumed.
  if (impl.store) {
    BackgroundTransferStore::Record record;
    record.identifier = id;
    record.url = request.URL.absoluteString();
    record.timeout = request.timeoutInterval;
    impl.store->put(record);
  }
  return task;
}

std::shared_ptr<NSURLSessionTask> NSURLSession::dataTaskWithRequest(const NSURLRequest& request) {
  // The background check comes before makeTask, so no identifier or record is used up.
  if (impl_->store) {
    throw std::logic_error("NSURLSession: data tasks are not supported in background sessions");
  }
  return makeTask(NSURLSessionTask::Kind::data, request);
}

std::shared_ptr<NSURLSessionTask> NSURLSession::downloadTaskWithURL(const NSURL& url) {
  return makeTask(NSURLSessionTask::Kind::download, NSURLRequest(url));
}

std::shared_ptr<NSURLSessionTask> NSURLSession::downloadTaskWithRequest(
    const NSURLRequest& request) {
  return makeTask(NSURLSessionTask::Kind::download, request);
}

void NSURLSession::resumeTask(uint64_t identifier) {
  Impl& impl = *impl_;
  std::lock_guard lock(impl.mutex);
  if (impl.terminated) return;
  auto it = impl.entries.find(identifier);
  // A second resume, a resume after cancel and a resume of an unknown task all do nothing.
  if (it == impl.entries.end() || it->second.started || it->second.completionQueued) return;
  Impl::Entry& entry = it->second;
  entry.started = true;
  entry.activity = beginActivity();
  {
    std::lock_guard taskLock(entry.task->mutex_);
    entry.task->state_ = NSURLSessionTaskState::running;
  }
  // The record is marked running before the engine starts, so a program that ends mid-transfer
  // restarts the task in a later run.
  if (impl.store) {
    if (auto record = impl.store->record(identifier)) {
      record->state = BackgroundTransferStore::State::running;
      impl.store->put(*record);
    }
  }
  impl.engine->start(impl.transferFor(entry));
}

void NSURLSession::cancelTask(uint64_t identifier) {
  Impl& impl = *impl_;
  std::lock_guard lock(impl.mutex);
  if (impl.terminated) return;
  auto it = impl.entries.find(identifier);
  // A task whose completion is already queued, by finish or an earlier cancel, is left alone.
  if (it == impl.entries.end() || it->second.completionQueued) return;
  Impl::Entry& entry = it->second;
  entry.completionQueued = true;
  {
    std::lock_guard taskLock(entry.task->mutex_);
    entry.task->state_ = NSURLSessionTaskState::canceling;
  }
  // Only started tasks have a transfer on the engine to cancel.
  if (entry.started) impl.engine->cancel(identifier);
  // The cancellation is stored as a completed record with its error, so a later run still delivers
  // it if this run ends first.
  if (impl.store) {
    if (auto record = impl.store->record(identifier)) {
      record->state = BackgroundTransferStore::State::completed;
      record->error = urlError(kNSURLErrorCancelled);
      impl.store->put(*record);
    }
  }
  // Only the temporary file of a session that is not a background one is removed here.
  if (!entry.file.empty() && !impl.store) {
    std::error_code ignored;
    fs::remove(entry.file, ignored);
  }
  impl.queueCompletion(entry.task, urlError(kNSURLErrorCancelled), "");
}

void NSURLSession::describeTask(uint64_t identifier, const std::string& description) {
  Impl& impl = *impl_;
  // Only background sessions keep a description, in the task's stored record.
  if (!impl.store) return;
  std::lock_guard lock(impl.mutex);
  if (auto record = impl.store->record(identifier)) {
    record->description = description;
    impl.store->put(*record);
  }
}

void NSURLSession::getTasksWithCompletionHandler(TasksHandler handler) {
  // The mutex is held while deliver reads delegateQueue, which terminate moves out under the same
  // mutex.
  std::lock_guard lock(impl_->mutex);
  impl_->deliver([handler = std::move(handler)](NSURLSession& session) {
    TaskList data;
    TaskList download;
    {
      std::lock_guard lock(session.impl_->mutex);
      for (const auto& [id, entry] : session.impl_->entries) {
        // The snapshot is taken on the delegate queue, after every delivery queued before it.
        // Erased tasks are already absent; this check skips those marked completed.
        if (entry.task->state() == NSURLSessionTaskState::completed) continue;
        (entry.task->kind() == NSURLSessionTask::Kind::data ? data : download)
            .push_back(entry.task);
      }
    }
    handler(data, {}, download);
  });
}

void NSURLSession::invalidateAndCancel() {
  std::vector<uint64_t> ids;
  {
    std::lock_guard lock(impl_->mutex);
    // A second call returns here without cancelling anything again.
    if (impl_->invalidating) return;
    impl_->invalidating = true;
    for (const auto& [id, entry] : impl_->entries) ids.push_back(id);
  }
  // The ids are cancelled after the lock is released, because cancelTask takes the same mutex
  // itself.
  for (uint64_t id : ids) cancelTask(id);
  finishInvalidationIfIdle();
}

void NSURLSession::finishTasksAndInvalidate() {
  {
    std::lock_guard lock(impl_->mutex);
    // Repeated calls are harmless: invalidationQueued lets the invalidation be queued only once.
    impl_->invalidating = true;
  }
  finishInvalidationIfIdle();
}

void NSURLSession::finishInvalidationIfIdle() {
  std::lock_guard lock(impl_->mutex);
  // Tasks that were made but never resumed do not hold invalidation back. While any entry is busy,
  // complete invalidates when the last one finishes.
  const bool busy = std::any_of(impl_->entries.begin(), impl_->entries.end(), [](const auto& e) {
    return e.second.started || e.second.completionQueued;
  });
  if (busy || impl_->invalidationQueued) return;
  impl_->invalidationQueued = true;
  impl_->deliver([](NSURLSession& session) { session.impl_->becomeInvalid(session); });
}

}  // namespace platform
