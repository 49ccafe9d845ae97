// URL sessions: HTTP transfers with a delegate, and background downloads that outlive the
// program.
//
// Models NSURLSession as the app uses it. A session makes tasks (NSURLSessionTask.h) that run
// on its transfer engine (URLTransferEngine.h: libcurl on a worker thread of the session's
// own) and reports their events to its delegate (NSURLSessionDelegate.h) on its delegate
// queue, a serial queue with a thread of its own. Data and download progress reported while an
// earlier report is still queued is merged into it, so a slow delegate is never flooded; the
// body of a data task waits in memory for the delegate (at most 256 KB; the transfer pauses
// beyond that).
//
// Background sessions (a configuration with an identifier) keep their download tasks in the
// data container (BackgroundTransferStore.h): identifier, address, description, state and
// answer, the partial file while a transfer runs and the finished file until the app has
// received it. When the program ends (or is killed) in the middle, a session made again with
// the same identifier, in a later run, finds its tasks: it delivers the events of those that
// finished and were not yet reported (the file first, when the app has not received it yet,
// then the completion), and resumes those that were running, continuing the partial file when
// the server can (a validator and a range answer) and starting again otherwise. A task is
// forgotten once its completion has been delivered. After delivering completions, whenever no
// task is left running, a background session calls didFinishEventsForBackgroundURLSession.
// Background sessions make download tasks only (a data task fails loudly); one live session
// per identifier in a process (a second fails loudly).
//
// Sessions live until invalidated, as on the platform (the registry of live sessions holds
// them). The end of the workers (WorkerEnd.h) ends every session as the end of the process
// does, and so does the test reset: transfers stop where they are, nothing more is delivered,
// background tasks stay stored, and a delivery under way is waited for. A downloaded file whose
// delivery the end cut short is delivered again in a later run when the delegate left it where
// it was; when the delegate took it, the task is forgotten.
// Not modelled: caches, cookies, credentials and authentication challenges, upload and stream
// tasks, a delegate queue of the caller's choosing, completion-handler variants of the task
// makers, resume data, the system relaunching the app by itself.
// Thread contract: any thread. Delegate calls come on the delegate queue only.
// Ownership: the session holds its delegate strongly until it has been invalidated (a delegate
// that holds its session must break that cycle by invalidating, or be ended by the reset).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/NSURLRequest.h"
#include "platform/services/NSURLSessionConfiguration.h"
#include "platform/services/NSURLSessionDelegate.h"
#include "platform/services/NSURLSessionTask.h"

namespace platform {

class NSURLSession final : public std::enable_shared_from_this<NSURLSession> {
 public:
  using TaskList = std::vector<std::shared_ptr<NSURLSessionTask>>;
  // Data tasks, upload tasks (always empty) and download tasks that have not completed.
  using TasksHandler = std::function<void(const TaskList& dataTasks, const TaskList& uploadTasks,
                                          const TaskList& downloadTasks)>;

  static std::shared_ptr<NSURLSession> sessionWithConfiguration(
      const NSURLSessionConfiguration& configuration,
      std::shared_ptr<NSURLSessionDelegate> delegate);

  ~NSURLSession();
  NSURLSession(const NSURLSession&) = delete;
  NSURLSession& operator=(const NSURLSession&) = delete;

  const NSURLSessionConfiguration& configuration() const;

  // New suspended tasks. REQUIRES: the session is not invalidated (std::logic_error); data
  // tasks only in sessions that are not background ones (std::logic_error).
  std::shared_ptr<NSURLSessionTask> dataTaskWithRequest(const NSURLRequest& request);
  std::shared_ptr<NSURLSessionTask> downloadTaskWithURL(const NSURL& url);
  std::shared_ptr<NSURLSessionTask> downloadTaskWithRequest(const NSURLRequest& request);

  // Hands the tasks that have not completed to `handler`, on the delegate queue.
  void getTasksWithCompletionHandler(TasksHandler handler);

  // Cancels every task, then tells the delegate the session became invalid and releases it.
  void invalidateAndCancel();
  // Lets the tasks finish, then tells the delegate the session became invalid and releases it.
  void finishTasksAndInvalidate();

  // --- Test inspection -------------------------------------------------------------------
  // While held, finished transfers of background sessions are stored but their events are not
  // delivered in this process (as when the program ends between the two); a session made
  // after a restart delivers them. The reset releases the hold.
  static void setDeliveriesHeldForTests(bool held);
  // While set, a background session made returns only once its delegate queue has run the
  // deliveries its start queued (the events of an earlier run): the order in which a delegate
  // queue quicker than its maker runs them. The reset clears it.
  static void setStartDeliveredFirstForTests(bool first);
  // Live sessions in the process.
  static size_t liveSessionCount();

  // Made by sessionWithConfiguration.
  struct Private {};
  NSURLSession(Private, const NSURLSessionConfiguration& configuration,
               std::shared_ptr<NSURLSessionDelegate> delegate);

 private:
  friend class NSURLSessionTask;
  struct Impl;

  std::shared_ptr<NSURLSessionTask> makeTask(NSURLSessionTask::Kind kind,
                                             const NSURLRequest& request);
  void resumeTask(uint64_t identifier);
  void cancelTask(uint64_t identifier);
  void describeTask(uint64_t identifier, const std::string& description);
  void start();
  void finishInvalidationIfIdle();
  // Ends the session as the end of the process would. Idempotent.
  void terminate();
  static void terminateAll();

  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
