// What a URL session tells its delegate, on the session's delegate queue.
//
// Models the NSURLSessionDelegate, NSURLSessionTaskDelegate, NSURLSessionDataDelegate and
// NSURLSessionDownloadDelegate protocols as one class whose operations do nothing unless
// overridden. For each task, in this order: the answer (data tasks), the data or the bytes
// written (repeated; several arrivals may be reported as one), the downloaded file (download
// tasks that received an answer), and last the completion, with the error when the transfer
// failed. A background session also reports when it has delivered every event it had
// (didFinishEventsForBackgroundURLSession), and every session when it has been invalidated.
// Thread contract: every call arrives on the session's delegate queue, one at a time.
// Ownership: the session holds its delegate strongly until it is invalidated.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/NSError.h"
#include "platform/services/NSHTTPURLResponse.h"

namespace platform {

class NSURLSession;
class NSURLSessionTask;

class NSURLSessionDelegate {
 public:
  virtual ~NSURLSessionDelegate() = default;

  virtual void didBecomeInvalidWithError(NSURLSession& session,
                                         const std::optional<NSError>& error) {
    (void)session;
    (void)error;
  }
  virtual void didFinishEventsForBackgroundURLSession(NSURLSession& session) { (void)session; }

  virtual void didCompleteWithError(NSURLSession& session, NSURLSessionTask& task,
                                    const std::optional<NSError>& error) {
    (void)session;
    (void)task;
    (void)error;
  }

  // Data tasks.
  virtual void didReceiveResponse(NSURLSession& session, NSURLSessionTask& task,
                                  const NSHTTPURLResponse& response) {
    (void)session;
    (void)task;
    (void)response;
  }
  virtual void didReceiveData(NSURLSession& session, NSURLSessionTask& task,
                              std::string_view data) {
    (void)session;
    (void)task;
    (void)data;
  }

  // Download tasks. `location` is the downloaded file; the session removes it when the call
  // returns, so a delegate that keeps it moves it away first.
  virtual void didFinishDownloadingToURL(NSURLSession& session, NSURLSessionTask& task,
                                         const std::string& location) {
    (void)session;
    (void)task;
    (void)location;
  }
  virtual void didWriteData(NSURLSession& session, NSURLSessionTask& task, int64_t bytesWritten,
                            int64_t totalBytesWritten, int64_t totalBytesExpectedToWrite) {
    (void)session;
    (void)task;
    (void)bytesWritten;
    (void)totalBytesWritten;
    (void)totalBytesExpectedToWrite;
  }
};

}  // namespace platform
