/*
 * Runs GET requests whose body is collected as text, and forwards every other session event to the
 * caller's handlers. `GETText` registers each text request with the `Delegate` under its task
 * identifier before the task resumes. The delegate's callbacks then fill that entry with the
 * response and body; at completion they remove it and post one outcome to the main queue. Tasks
 * without an entry go to `taskDidComplete`.
 */
#include "platform/services/HTTPSessionManager.h"

#include <map>
#include <mutex>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UTF8.h"
#include "platform/services/NSURLError.h"

namespace platform {

namespace {

// True when the bytes are well-formed UTF-8 without NUL.
bool isText(std::string_view bytes) {
  // NUL is rejected by its own check, whether or not the UTF-8 check would accept it.
  return bytes.find('\0') == std::string_view::npos && isWellFormedUTF8(bytes);
}

}  // namespace

class HTTPSessionManager::Delegate final : public NSURLSessionDelegate {
 public:
  explicit Delegate(Handlers handlers) : handlers_(std::move(handlers)) {}

  // State of one text request from its start to its completion. `tooLong` marks a body cut off at
  // `maximumLength`; later data for it is dropped.
  struct TextRequest {
    size_t maximumLength = 0;
    std::string body;
    std::optional<NSHTTPURLResponse> response;
    bool tooLong = false;
    TextCompletion completion;
  };

  void addTextRequest(uint64_t id, TextRequest request) {
    std::lock_guard lock(mutex_);
    texts_[id] = std::move(request);
  }

  void didBecomeInvalidWithError(NSURLSession& session,
                                 const std::optional<NSError>& error) override {
    if (handlers_.sessionDidBecomeInvalid) handlers_.sessionDidBecomeInvalid(session, error);
  }
  void didFinishEventsForBackgroundURLSession(NSURLSession& session) override {
    if (handlers_.didFinishEventsForBackgroundURLSession) {
      handlers_.didFinishEventsForBackgroundURLSession(session);
    }
  }
  void didReceiveResponse(NSURLSession&, NSURLSessionTask& task,
                          const NSHTTPURLResponse& response) override {
    std::lock_guard lock(mutex_);
    if (auto it = texts_.find(task.taskIdentifier()); it != texts_.end()) {
      // A later response for the same task replaces the earlier one.
      it->second.response = response;
    }
  }
  void didReceiveData(NSURLSession&, NSURLSessionTask& task, std::string_view data) override {
    bool stop = false;
    {
      std::lock_guard lock(mutex_);
      auto it = texts_.find(task.taskIdentifier());
      if (it == texts_.end() || it->second.tooLong) return;
      TextRequest& request = it->second;
      // A chunk that would pass the limit is not appended. With a limit of 10, 8 bytes held and 5
      // arriving, 13 exceeds 10, so the body stays at 8 and the task is cancelled. A body of
      // exactly 10 bytes is accepted.
      if (request.body.size() + data.size() > request.maximumLength) {
        request.tooLong = true;
        stop = true;
      } else {
        request.body.append(data);
      }
    }
    // Cancelled after the lock is released, so the mutex is not held while calling into the task.
    if (stop) task.cancel();
  }
  void didCompleteWithError(NSURLSession& session, NSURLSessionTask& task,
                            const std::optional<NSError>& error) override {
    std::optional<TextRequest> text;
    {
      std::lock_guard lock(mutex_);
      // The entry is moved out and erased under the lock, and finished only after the lock is
      // released.
      if (auto it = texts_.find(task.taskIdentifier()); it != texts_.end()) {
        text = std::move(it->second);
        texts_.erase(it);
      }
    }
    if (text) {
      finishText(std::move(*text), error);
    } else if (handlers_.taskDidComplete) {
      handlers_.taskDidComplete(session, task, error);
    }
  }
  void didFinishDownloadingToURL(NSURLSession& session, NSURLSessionTask& task,
                                 const std::string& location) override {
    if (handlers_.downloadTaskDidFinishDownloading) {
      handlers_.downloadTaskDidFinishDownloading(session, task, location);
    }
  }
  void didWriteData(NSURLSession& session, NSURLSessionTask& task, int64_t bytesWritten,
                    int64_t totalBytesWritten, int64_t totalBytesExpected) override {
    if (handlers_.downloadTaskDidWriteData) {
      handlers_.downloadTaskDidWriteData(session, task, bytesWritten, totalBytesWritten,
                                         totalBytesExpected);
    }
  }

 private:
  static void finishText(TextRequest text, std::optional<NSError> error) {
    std::optional<TextResponse> result;
    // Checks run in order, so `tooLong` wins over the transfer's own error (the cancellation it
    // caused). A missing response or a non-text body fails only when the transfer had no error. A
    // result is made only when no error is set, so exactly one of the two reaches the completion.
    if (text.tooLong) {
      error = urlError(kNSURLErrorDataLengthExceedsMaximum);
    } else if (!error && !text.response) {
      error = urlError(kNSURLErrorBadServerResponse);
    } else if (!error && !isText(text.body)) {
      error = urlError(kNSURLErrorCannotDecodeContentData);
    } else if (!error) {
      result = TextResponse{*text.response, std::move(text.body)};
    }
    mainQueue().async([completion = std::move(text.completion), result = std::move(result),
                       error = std::move(error)] { completion(result, error); });
  }

  const Handlers handlers_;
  std::mutex mutex_;
  std::map<uint64_t, TextRequest> texts_;  // guarded by mutex_
};

HTTPSessionManager::HTTPSessionManager(const NSURLSessionConfiguration& configuration,
                                       Handlers handlers)
    : delegate_(std::make_shared<Delegate>(std::move(handlers))),
      session_(NSURLSession::sessionWithConfiguration(configuration, delegate_)) {}

std::shared_ptr<NSURLSessionTask> HTTPSessionManager::GETText(const NSURLRequest& request,
                                                              size_t maximumLength,
                                                              TextCompletion completion) {
  NSURLRequest get = request;
  get.HTTPMethod = "GET";
  std::shared_ptr<NSURLSessionTask> task = session_->dataTaskWithRequest(get);
  Delegate::TextRequest text;
  text.maximumLength = maximumLength;
  text.completion = std::move(completion);
  // Registered before `resume` so that the delegate's first callbacks find the entry.
  delegate_->addTextRequest(task->taskIdentifier(), std::move(text));
  task->resume();
  return task;
}

}  // namespace platform
