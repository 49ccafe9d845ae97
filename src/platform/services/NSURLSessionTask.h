// One transfer of a URL session: a data task (the answer in memory, handed to the session's
// delegate piece by piece) or a download task (the answer streamed to a file the delegate
// receives when the transfer has finished).
//
// Models NSURLSessionTask and its data and download kinds. A task is made suspended by its
// session; resume() starts it; cancel() ends it with the "cancelled" error (kNSURLErrorCancelled).
// Its state, response and byte counts follow the transfer; a background session's tasks keep
// their identifier and description across restarts of the program (NSURLSession.h).
// Not modelled: suspending a running task (fails loudly), priorities, progress objects,
// resume data, upload and stream tasks (the session's upload list is always empty).
// Thread contract: any thread. The session updates the fields under the task's lock; readers
// see each field as it was at some moment of the transfer.
// Ownership: shared by the session (until the task has completed and been reported) and by
// whoever holds it; the task holds its session weakly.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/services/NSHTTPURLResponse.h"
#include "platform/services/NSURLRequest.h"

namespace platform {

class NSURLSession;

enum class NSURLSessionTaskState { running = 0, suspended = 1, canceling = 2, completed = 3 };

class NSURLSessionTask final {
 public:
  enum class Kind { data, download };

  NSURLSessionTask(const NSURLSessionTask&) = delete;
  NSURLSessionTask& operator=(const NSURLSessionTask&) = delete;

  // Unique within its session (and, for a background session, across restarts).
  uint64_t taskIdentifier() const { return identifier_; }
  Kind kind() const { return kind_; }
  const NSURLRequest& originalRequest() const { return request_; }

  NSURLSessionTaskState state() const;
  // The answer's status and headers, once they have arrived.
  std::optional<NSHTTPURLResponse> response() const;
  int64_t countOfBytesReceived() const;
  // -1 while unknown (no answer yet, or no length announced).
  int64_t countOfBytesExpectedToReceive() const;
  // Why the task failed, once it has completed with an error.
  std::optional<NSError> error() const;

  // A text of the caller's; a background session keeps it with the task.
  std::string taskDescription() const;
  void setTaskDescription(std::string description);

  // Starts a suspended task; nothing for a task that runs or has ended.
  void resume();
  // Ends a task that has not completed: its session reports kNSURLErrorCancelled.
  void cancel();
  // Nothing for a task that has not started. REQUIRES: the task is not running
  // (std::logic_error: not modelled).
  void suspend();

  // Made by NSURLSession only.
  struct Private {};
  NSURLSessionTask(Private, std::weak_ptr<NSURLSession> session, uint64_t identifier, Kind kind,
                   NSURLRequest request);

 private:
  friend class NSURLSession;

  // Constant after construction.
  const std::weak_ptr<NSURLSession> session_;
  const uint64_t identifier_;
  const Kind kind_;
  const NSURLRequest request_;

  // Guarded by mutex_ (written by the session).
  mutable std::mutex mutex_;
  NSURLSessionTaskState state_ = NSURLSessionTaskState::suspended;
  std::optional<NSHTTPURLResponse> response_;
  int64_t received_ = 0;
  int64_t expected_ = -1;
  std::optional<NSError> error_;
  std::string description_;
};

}  // namespace platform
