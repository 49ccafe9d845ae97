// Operations and operation queues.
//
// Models the platform's NSOperation/NSBlockOperation and NSOperationQueue. A queue runs its
// operations on real worker threads: concurrently by default, with no fixed pool size (a new
// thread starts whenever an operation is waiting and no idle thread can take it, up to 256
// threads, and idle threads retire after two seconds, so operations that block on each other
// cannot starve the queue); at most N at a time when the maximum is N, and one at a time in the
// order added (FIFO) when it is 1. The main operation queue runs its operations as tasks of the
// main run loop (RunLoop.h). Not modelled: dependencies, priorities, quality of service,
// asynchronous (concurrent) operations, suspension, key-value observation. An exception escaping an
// operation on a worker thread is a programming error: it is logged and the process terminates.
// Thread contract: any thread, except as noted. Operations are shared_ptr-owned; the queue keeps
// an operation alive until it has finished or been dropped. The end of the workers
// (WorkerEnd.h) ends every queue: from then on, operations added are dropped.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

class NSOperation {
 public:
  NSOperation() = default;
  virtual ~NSOperation();
  NSOperation(const NSOperation&) = delete;
  NSOperation& operator=(const NSOperation&) = delete;

  // Marks the operation cancelled: if it has not started it never runs its work; if it is
  // running, main() sees isCancelled() and should return early.
  void cancel() { cancelled_.store(true); }
  bool isCancelled() const { return cancelled_.load(); }
  bool isExecuting() const { return executing_.load(); }
  bool isFinished() const { return finished_.load(); }

  // Runs on the thread that finishes the operation, after it is marked finished (also when it
  // finished by being cancelled before it started).
  // REQUIRES: called before the operation is added to a queue.
  void setCompletionBlock(std::function<void()> block) { completion_ = std::move(block); }

  // Blocks until the operation has finished.
  // REQUIRES: not called from the operation itself.
  void waitUntilFinished();

  // Runs main() unless cancelled, then marks the operation finished and runs the completion
  // block. Queues call it; call it directly only for an operation in no queue.
  void start();
  // Marks an operation that will never start finished (a queue dropping it).
  void finishWithoutRunning();

 protected:
  // The work.
  virtual void main() = 0;

 private:
  void markFinished();

  std::atomic<bool> cancelled_{false};
  std::atomic<bool> executing_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> started_{false};
  std::function<void()> completion_;
  std::mutex mutex_;
  std::condition_variable finishedChanged_;

  friend class NSOperationQueue;
  std::atomic<bool> enqueued_{false};
  // Queues other than the main one: the work under way, from adding to finishing
  // (WorkerActivity.h).
  std::shared_ptr<void> activity_;
};

class NSBlockOperation final : public NSOperation {
 public:
  explicit NSBlockOperation(std::function<void()> block) : block_(std::move(block)) {}
  static std::shared_ptr<NSBlockOperation> make(std::function<void()> block) {
    return std::make_shared<NSBlockOperation>(std::move(block));
  }

 protected:
  void main() override {
    if (block_) block_();
  }

 private:
  std::function<void()> block_;
};

class NSOperationQueue final {
 public:
  static constexpr int kDefaultMaxConcurrentOperationCount = -1;

  NSOperationQueue();
  // Cancels and drops the operations that have not started, then waits for the running ones.
  // REQUIRES: not called from one of the queue's own operations.
  ~NSOperationQueue();
  NSOperationQueue(const NSOperationQueue&) = delete;
  NSOperationQueue& operator=(const NSOperationQueue&) = delete;

  // The queue whose operations run as main run loop tasks, on the main thread.
  static NSOperationQueue& mainQueue();

  // REQUIRES: the operation was never added to a queue before (std::logic_error otherwise).
  void addOperation(std::shared_ptr<NSOperation> operation);
  void addOperation(std::function<void()> block);

  // -1 (the default) = as many as there are operations; 1 = serial, FIFO. The main queue is
  // always 1.
  void setMaxConcurrentOperationCount(int count);
  int maxConcurrentOperationCount() const;

  // Cancels every operation of the queue: the ones that have not started are dropped (marked
  // cancelled and finished, never run); the running ones see isCancelled().
  void cancelAllOperations();
  // Blocks until no operation is waiting or running.
  // REQUIRES: not called from one of the queue's own operations (std::logic_error); for the
  // main queue, not called on the main thread (std::logic_error; run the main loop instead).
  void waitUntilAllOperationsAreFinished();
  // The same, for at most `timeoutSeconds` of real time; returns whether no operation is left.
  // Not the platform's: for the device's command line, which answers a person while long work
  // goes on. REQUIRES: as above.
  bool waitUntilAllOperationsAreFinished(double timeoutSeconds);
  // Operations waiting or running.
  size_t operationCount() const;

  void setName(std::string name);
  std::string name() const;

  // Test inspection: the worker threads alive now (0 for the main queue).
  size_t threadCount() const;

  // The queue's state, shared with its worker threads (NSOperationQueue.cpp).
  struct State;

 private:
  struct MainTag {};
  explicit NSOperationQueue(MainTag);
  // Throws std::logic_error where a wait would never end (see waitUntilAllOperationsAreFinished).
  // REQUIRES: the state's mutex held (it reads the state's name).
  void requireWaitable() const;

  std::shared_ptr<State> state_;
};

}  // namespace platform
