// The inside of a URL session: its tasks, its transfer engine and the deliveries queued to
// its delegate. Only NSURLSession.cpp and NSURLSessionImpl.cpp include it.
// Thread contract: as NSURLSession.h; `mutex` guards the fields marked so, and is never held
// while a delegate is called.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/services/BackgroundTransferStore.h"
#include "platform/services/NSURLSession.h"
#include "platform/services/URLTransferEngine.h"

namespace platform {

// The live sessions: the platform keeps a session until it is invalidated.
struct URLSessionRegistry {
  std::mutex mutex;
  std::vector<std::shared_ptr<NSURLSession>> sessions;
};
URLSessionRegistry& urlSessionRegistry();

// While true, finished transfers are stored but not delivered (test inspection).
std::atomic<bool>& urlSessionDeliveriesHeld();

struct NSURLSession::Impl final : URLTransferEngine::Listener {
  // One task the session still tracks (it leaves once its completion was delivered).
  struct Entry {
    std::shared_ptr<NSURLSessionTask> task;
    bool started = false;
    bool completionQueued = false;
    // From the start until the completion has been delivered (WorkerActivity.h).
    std::shared_ptr<void> activity;
    // Data tasks: body bytes waiting for the delegate.
    std::string waitingData;
    bool dataQueued = false;
    bool paused = false;
    // Download tasks: the file being written, and the size last reported.
    std::string file;
    bool progressQueued = false;
    int64_t reportedWritten = 0;
  };

  // Constant after construction.
  NSURLSession* owner = nullptr;
  NSURLSessionConfiguration configuration;
  std::unique_ptr<BackgroundTransferStore> store;  // background sessions only
  std::string temporaryFolder;

  std::atomic<bool> terminated{false};

  // Guarded by mutex.
  std::mutex mutex;
  std::shared_ptr<NSURLSessionDelegate> delegate;
  std::map<uint64_t, Entry> entries;
  uint64_t nextIdentifier = 1;
  bool invalidating = false;
  bool invalidationQueued = false;

  // Made in start(), ended in terminate(); the queue is taken out under `mutex`.
  std::unique_ptr<URLTransferEngine> engine;
  std::unique_ptr<SerialDispatchQueue> delegateQueue;

  // Runs `fn` on the delegate queue with the session alive, unless it has been ended by then.
  // REQUIRES: mutex held.
  void deliver(std::function<void(NSURLSession&)> fn);
  std::shared_ptr<NSURLSessionDelegate> currentDelegate();

  // Engine events (engine thread).
  void transferDidReceiveResponse(uint64_t id, const NSHTTPURLResponse& response,
                                  int64_t startOffset) override;
  bool transferDidReceiveData(uint64_t id, std::string_view bytes) override;
  void transferDidWriteData(uint64_t id, int64_t bytesWritten, int64_t totalWritten,
                            int64_t totalExpected) override;
  void transferDidFinish(uint64_t id, const std::optional<NSError>& failure) override;

  // Deliveries (delegate queue).
  void deliverData(NSURLSession& session, uint64_t id);
  void deliverProgress(NSURLSession& session, uint64_t id);
  void complete(NSURLSession& session, const std::shared_ptr<NSURLSessionTask>& task,
                const std::optional<NSError>& error, const std::string& location);
  void becomeInvalid(NSURLSession& session);

  // REQUIRES: mutex held.
  void queueCompletion(std::shared_ptr<NSURLSessionTask> task, std::optional<NSError> error,
                       std::string location);
  // The engine's description of a task's transfer. REQUIRES: mutex held.
  URLTransferEngine::Transfer transferFor(const Entry& entry);
};

}  // namespace platform
