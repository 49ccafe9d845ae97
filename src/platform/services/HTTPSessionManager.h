// The app's HTTP client: a session manager over one URL session.
//
// Models the HTTP-client library the app uses over the platform's URL sessions: a manager
// makes its session from a configuration with a session delegate of its own, on which the
// caller installs handlers for the session's events (given at construction, so that a
// background session's events of an earlier run, delivered as soon as the session exists,
// reach them); and it answers GET requests as text.
// A text request succeeds with the answer (status and headers, whatever the status) and its
// body decoded as UTF-8 text. It fails with the transfer's error, with
// kNSURLErrorDataLengthExceedsMaximum when the body grows beyond the caller's limit (the
// transfer stops there), or with kNSURLErrorCannotDecodeContentData when the body is not
// UTF-8 text (invalid sequences or a NUL byte).
// Thread contract: any thread. Handlers run on the session's delegate queue; text completions
// on the main queue.
// Ownership: the manager shares its session, which lives until invalidated (NSURLSession.h);
// the session's delegate holds the handlers, never the manager.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/services/NSHTTPURLResponse.h"
#include "platform/services/NSURLRequest.h"
#include "platform/services/NSURLSession.h"

namespace platform {

class HTTPSessionManager final {
 public:
  struct Handlers {
    std::function<void(NSURLSession&, const std::optional<NSError>&)> sessionDidBecomeInvalid;
    std::function<void(NSURLSession&)> didFinishEventsForBackgroundURLSession;
    std::function<void(NSURLSession&, NSURLSessionTask&, const std::optional<NSError>&)>
        taskDidComplete;
    std::function<void(NSURLSession&, NSURLSessionTask&, const std::string& location)>
        downloadTaskDidFinishDownloading;
    std::function<void(NSURLSession&, NSURLSessionTask&, int64_t bytesWritten,
                       int64_t totalBytesWritten, int64_t totalBytesExpected)>
        downloadTaskDidWriteData;
  };

  // The answer to a text request.
  struct TextResponse {
    NSHTTPURLResponse response;
    std::string text;
  };
  // Exactly one of the two is set.
  using TextCompletion = std::function<void(const std::optional<TextResponse>& result,
                                            const std::optional<NSError>& error)>;

  explicit HTTPSessionManager(const NSURLSessionConfiguration& configuration,
                              Handlers handlers = {});
  HTTPSessionManager(const HTTPSessionManager&) = delete;
  HTTPSessionManager& operator=(const HTTPSessionManager&) = delete;

  const std::shared_ptr<NSURLSession>& session() const { return session_; }

  // Starts a GET request whose body is wanted as text of at most `maximumLength` bytes; the
  // completion runs once, on the main queue.
  std::shared_ptr<NSURLSessionTask> GETText(const NSURLRequest& request, size_t maximumLength,
                                            TextCompletion completion);

 private:
  class Delegate;
  std::shared_ptr<Delegate> delegate_;
  std::shared_ptr<NSURLSession> session_;
};

}  // namespace platform
