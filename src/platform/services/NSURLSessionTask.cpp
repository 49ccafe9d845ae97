/*
 * Implements the task's side of a URL session. Getters read each field under the task's own lock.
 * Resume, cancel and a change of description are passed on by identifier to the session, which
 * does the work. The session is held weakly, so these calls do nothing once it is gone.
 */
#include "platform/services/NSURLSessionTask.h"

#include <stdexcept>

#include "platform/services/NSURLSession.h"

namespace platform {

NSURLSessionTask::NSURLSessionTask(Private, std::weak_ptr<NSURLSession> session,
                                   uint64_t identifier, Kind kind, NSURLRequest request)
    : session_(std::move(session)),
      identifier_(identifier),
      kind_(kind),
      request_(std::move(request)) {}

NSURLSessionTaskState NSURLSessionTask::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

std::optional<NSHTTPURLResponse> NSURLSessionTask::response() const {
  std::lock_guard lock(mutex_);
  return response_;
}

int64_t NSURLSessionTask::countOfBytesReceived() const {
  std::lock_guard lock(mutex_);
  return received_;
}

int64_t NSURLSessionTask::countOfBytesExpectedToReceive() const {
  std::lock_guard lock(mutex_);
  return expected_;
}

std::optional<NSError> NSURLSessionTask::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

std::string NSURLSessionTask::taskDescription() const {
  std::lock_guard lock(mutex_);
  return description_;
}

void NSURLSessionTask::resume() {
  // If the session no longer exists, nothing happens and the task stays as it was.
  if (auto session = session_.lock()) session->resumeTask(identifier_);
}

void NSURLSessionTask::cancel() {
  if (auto session = session_.lock()) session->cancelTask(identifier_);
}

void NSURLSessionTask::suspend() {
  // A suspended, canceling or completed task passes through unchanged; only a running one throws.
  if (state() == NSURLSessionTaskState::running) {
    throw std::logic_error("NSURLSessionTask::suspend: suspending a running task is not modelled");
  }
}

}  // namespace platform

namespace platform {

void NSURLSessionTask::setTaskDescription(std::string description) {
  {
    std::lock_guard lock(mutex_);
    description_ = description;
  }
  // The lock is released before the session is entered, because the session writes this task's
  // fields under that same lock.
  if (auto session = session_.lock()) session->describeTask(identifier_, description);
}

}  // namespace platform
