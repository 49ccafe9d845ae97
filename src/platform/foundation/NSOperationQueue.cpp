/*
 * Runs operations either on worker threads owned by a queue or, for the main queue, as tasks
 * posted to the main run loop. An NSOperation goes from start() through main() to markFinished(),
 * which wakes waiters, runs its completion block and ends its activity. A queue's State is shared
 * by the queue object, its workers and the list of live queues. Under one mutex it holds the
 * pending and running operations and the worker threads. addOperation appends to pending, and
 * spawnWorkers starts threads that keep taking the front pending operation while the limit allows.
 * The destructor, cancelAllOperations and the end of the workers cancel pending operations and
 * mark them finished without running them.
 */
#include "platform/foundation/NSOperationQueue.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <exception>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "platform/foundation/WorkerActivity.h"
#include "platform/foundation/WorkerEnd.h"

namespace platform {
namespace {

// Idle worker threads retire after this long without work (real time).
constexpr std::chrono::seconds kIdleRetirement{2};
// A concurrent queue starts a thread for every waiting operation that no idle thread can take,
// up to this many threads (more operations than this all blocking on each other would stall).
constexpr size_t kMaxThreads = 256;

// Runs the callable when the scope ends, also by an exception.
template <typename F>
struct ScopeExit {
  F fn;
  ~ScopeExit() { fn(); }
};
template <typename F>
ScopeExit(F) -> ScopeExit<F>;

}  // namespace

// ---- NSOperation ----

NSOperation::~NSOperation() = default;

void NSOperation::start() {
  // exchange tests and sets the flag in one atomic step, so two threads calling start() cannot
  // both run main().
  if (started_.exchange(true)) throw std::logic_error("NSOperation started twice");
  {
    // `finish` is declared outside `stop`'s scope, so when main() returns or throws, executing_ is
    // cleared before the operation is marked finished and its completion runs.
    ScopeExit finish{[this] { markFinished(); }};
    if (!isCancelled()) {
      executing_.store(true);
      ScopeExit stop{[this] { executing_.store(false); }};
      main();
    }
  }
}

void NSOperation::finishWithoutRunning() {
  if (started_.exchange(true)) return;
  markFinished();
}

void NSOperation::markFinished() {
  {
    std::lock_guard lock(mutex_);
    // Stored under mutex_, so a waitUntilFinished that has just seen finished_ false cannot miss
    // the notify that follows.
    finished_.store(true);
  }
  finishedChanged_.notify_all();
  std::function<void()> completion = std::move(completion_);
  completion_ = nullptr;
  if (completion) completion();
  activity_.reset();
}

void NSOperation::waitUntilFinished() {
  std::unique_lock lock(mutex_);
  finishedChanged_.wait(lock, [this] { return finished_.load(); });
}

// ---- NSOperationQueue ----

struct NSOperationQueue::State {
  explicit State(bool main) : isMain(main) {}

  // Constant after construction.
  const bool isMain;
  // Guarded by `mutex`.
  mutable std::mutex mutex;
  std::condition_variable workAvailable;  // idle workers wait here
  std::condition_variable changed;        // an operation finished or a worker retired
  std::deque<std::shared_ptr<NSOperation>> pending;
  std::vector<std::shared_ptr<NSOperation>> running;
  int maxConcurrent = kDefaultMaxConcurrentOperationCount;
  std::string name;
  size_t idleThreads = 0;
  size_t startingThreads = 0;
  std::map<std::thread::id, std::thread> threads;
  std::vector<std::thread> retired;  // finished workers still to be joined
  bool stopping = false;

  // A maxConcurrent of -1 (the default), or any value below 1, means the 256-thread cap; a value
  // of 4 lets four operations run at once.
  size_t limit() const {
    if (maxConcurrent > 0) return static_cast<size_t>(maxConcurrent);
    return kMaxThreads;
  }
  bool canStartOne() const { return !pending.empty() && running.size() < limit(); }
  bool isWorkerThread() const { return threads.count(std::this_thread::get_id()) != 0; }

  // REQUIRES: `mutex` held.
  void joinRetired() {
    for (std::thread& t : retired) t.join();
    retired.clear();
  }

  // Starts threads for the waiting operations that no idle or starting thread will take.
  // REQUIRES: `mutex` held.
  void spawnWorkers(const std::shared_ptr<State>& self) {
    joinRetired();
    if (workersEnding()) return;
    // Starts threads only for the excess. With 5 pending, 2 idle and 1 starting, two start: 5 > 3,
    // then 5 > 4, then 5 > 5 fails.
    while (pending.size() > idleThreads + startingThreads && threads.size() < limit()) {
      ++startingThreads;
      // Each worker holds a shared_ptr to the state, so the state outlives the queue object until
      // every worker has exited.
      std::thread worker([self] { self->work(); });
      // Keyed by thread id, so a worker can find its own std::thread when it exits, and
      // isWorkerThread can recognise calls made from a worker.
      std::thread::id id = worker.get_id();
      threads.emplace(id, std::move(worker));
    }
    if (idleThreads > 0) workAvailable.notify_all();
  }

  void work() {
    std::unique_lock lock(mutex);
    --startingThreads;
    for (;;) {
      if (canStartOne()) {
        std::shared_ptr<NSOperation> op = std::move(pending.front());
        pending.pop_front();
        // Put in running before unlocking, so operationCount and the waits keep counting the
        // operation while it runs outside the lock.
        running.push_back(op);
        lock.unlock();
        runOnWorker(*op);
        lock.lock();
        running.erase(std::find(running.begin(), running.end(), op));
        changed.notify_all();
        continue;
      }
      if (stopping || workersEnding()) break;
      ++idleThreads;
      // wait_for returns false only when two seconds pass with the predicate still false; the
      // worker then leaves the loop and retires.
      bool woken = workAvailable.wait_for(
          lock, kIdleRetirement, [this] { return stopping || workersEnding() || canStartOne(); });
      --idleThreads;
      if (!woken) break;
    }
    auto self = threads.find(std::this_thread::get_id());
    // A thread cannot join itself, so it moves its std::thread into retired, where joinRetired or
    // end() joins it later.
    retired.push_back(std::move(self->second));
    threads.erase(self);
    changed.notify_all();
  }

  void runOnWorker(NSOperation& op) {
    // The operation's parks (a sleep on the clock, a wait for the main thread) are its own.
    ActivityThreadScope scope(activityId(op.activity_));
    try {
      op.start();
    } catch (const std::exception& e) {
      log("NSOperationQueue \"" + name + "\": uncaught exception in an operation: " + e.what());
      std::terminate();
    } catch (...) {
      log("NSOperationQueue \"" + name + "\": uncaught exception in an operation");
      std::terminate();
    }
  }

  // The end of the workers (WorkerEnd.h): drops the operations not started, cancels the
  // running ones and, for a queue with workers, waits until every one of its threads has ended.
  // REQUIRES: main thread, workersEnding().
  void end() {
    std::deque<std::shared_ptr<NSOperation>> dropped;
    {
      std::lock_guard lock(mutex);
      // Swapped out under the lock and finished after it, so completion blocks run without the
      // queue's mutex held.
      dropped.swap(pending);
      for (auto& op : running) op->cancel();
    }
    workAvailable.notify_all();
    for (auto& op : dropped) {
      op->cancel();
      op->finishWithoutRunning();
    }
    std::vector<std::thread> workers;
    {
      std::unique_lock lock(mutex);
      // Workers leave their loops once their current operation returns: pending is empty, and they
      // see workersEnding().
      changed.wait(lock, [this] { return threads.empty(); });
      workers.swap(retired);
    }
    for (std::thread& t : workers) t.join();
    changed.notify_all();
  }

  // Main queue: runs the operation if it is still waiting (not cancelled and dropped, not
  // cleared by a reset).
  void runOnMain(const std::shared_ptr<NSOperation>& op) {
    {
      std::lock_guard lock(mutex);
      auto it = std::find(pending.begin(), pending.end(), op);
      // Not found means the operation was dropped, by cancelling, the end of the workers or a
      // reset, while its task waited in the run loop.
      if (it == pending.end()) return;
      pending.erase(it);
      running.push_back(op);
    }
    ScopeExit done{[this, &op] {
      {
        std::lock_guard lock(mutex);
        auto it = std::find(running.begin(), running.end(), op);
        if (it != running.end()) running.erase(it);
      }
      changed.notify_all();
    }};
    op->start();
  }
};

namespace {

// The queues alive, which the end of the workers ends (WorkerEnd.h).
LiveWorkers<NSOperationQueue::State>& liveQueues() {
  static auto* live = new LiveWorkers<NSOperationQueue::State>(
      WorkerEndStage::operationQueues, [](NSOperationQueue::State& queue) { queue.end(); });
  return *live;
}

}  // namespace

NSOperationQueue::NSOperationQueue() : state_(std::make_shared<State>(false)) {
  liveQueues().add(state_);
}

NSOperationQueue::NSOperationQueue(MainTag) : state_(std::make_shared<State>(true)) {
  state_->maxConcurrent = 1;
  state_->name = "main";
  liveQueues().add(state_);
}

NSOperationQueue::~NSOperationQueue() {
  std::deque<std::shared_ptr<NSOperation>> dropped;
  {
    std::lock_guard lock(state_->mutex);
    // The wait below needs every worker to exit, including this one, which never would; the
    // process terminates instead.
    if (state_->isWorkerThread()) {
      log("NSOperationQueue \"" + state_->name + "\": destroyed by one of its own operations");
      std::terminate();
    }
    // Makes idle workers leave at once rather than after the idle timeout, and makes addOperation
    // drop later operations.
    state_->stopping = true;
    dropped.swap(state_->pending);
  }
  state_->workAvailable.notify_all();
  for (auto& op : dropped) {
    op->cancel();
    op->finishWithoutRunning();
  }
  std::vector<std::thread> workers;
  {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [this] { return state_->threads.empty(); });
    workers.swap(state_->retired);
  }
  for (std::thread& t : workers) t.join();
}

NSOperationQueue& NSOperationQueue::mainQueue() {
  static NSOperationQueue queue{MainTag{}};
  static std::once_flag hook;
  std::call_once(hook, [] {
    // Clears the lists without finishing the operations; a run-loop task posted earlier then finds
    // its operation gone from pending and returns.
    addResetHook([] {
      std::lock_guard lock(queue.state_->mutex);
      queue.state_->pending.clear();
      queue.state_->running.clear();
    });
  });
  return queue;
}

void NSOperationQueue::addOperation(std::shared_ptr<NSOperation> operation) {
  if (!operation) throw std::invalid_argument("NSOperationQueue::addOperation: no operation");
  // Marks the operation as added even when this queue then drops it, so it can never be added
  // again.
  if (operation->enqueued_.exchange(true)) {
    throw std::logic_error("NSOperationQueue::addOperation: operation already added to a queue");
  }
  std::unique_lock lock(state_->mutex);
  // Added while the queue is being destroyed, or once the workers end: dropped like the rest.
  if (state_->stopping || workersEnding()) {
    lock.unlock();
    operation->cancel();
    operation->finishWithoutRunning();
    return;
  }
  // Begun before the push, so the activity covers the time the operation waits as well as its run;
  // main-queue operations get none.
  if (!state_->isMain) operation->activity_ = beginActivity();
  state_->pending.push_back(operation);
  if (state_->isMain) {
    // Each main-queue operation becomes one run-loop task that looks itself up in pending, so a
    // task whose operation was dropped does nothing.
    platform::mainQueue().async(
        [state = state_, operation = std::move(operation)] { state->runOnMain(operation); });
  } else {
    state_->spawnWorkers(state_);
  }
}

void NSOperationQueue::addOperation(std::function<void()> block) {
  addOperation(NSBlockOperation::make(std::move(block)));
}

void NSOperationQueue::setMaxConcurrentOperationCount(int count) {
  std::lock_guard lock(state_->mutex);
  if (state_->isMain) return;
  state_->maxConcurrent = count > 0 ? count : kDefaultMaxConcurrentOperationCount;
  state_->spawnWorkers(state_);
}

int NSOperationQueue::maxConcurrentOperationCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->maxConcurrent;
}

void NSOperationQueue::cancelAllOperations() {
  std::deque<std::shared_ptr<NSOperation>> dropped;
  {
    std::lock_guard lock(state_->mutex);
    dropped.swap(state_->pending);
    for (auto& op : state_->running) op->cancel();
  }
  for (auto& op : dropped) {
    op->cancel();
    op->finishWithoutRunning();
  }
  state_->changed.notify_all();
}

void NSOperationQueue::waitUntilAllOperationsAreFinished() {
  std::unique_lock lock(state_->mutex);
  requireWaitable();
  state_->changed.wait(lock, [this] { return state_->pending.empty() && state_->running.empty(); });
}

bool NSOperationQueue::waitUntilAllOperationsAreFinished(double timeoutSeconds) {
  std::unique_lock lock(state_->mutex);
  requireWaitable();
  return state_->changed.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [this] {
    return state_->pending.empty() && state_->running.empty();
  });
}

void NSOperationQueue::requireWaitable() const {
  // On the main thread the main-queue operations could run only from the main loop, which this
  // wait would be blocking.
  if (state_->isMain && isMainThread()) {
    throw std::logic_error(
        "NSOperationQueue::mainQueue().waitUntilAllOperationsAreFinished() on the main thread");
  }
  if (state_->isWorkerThread()) {
    throw std::logic_error("NSOperationQueue \"" + state_->name +
                           "\": waitUntilAllOperationsAreFinished() from its own operation");
  }
}

size_t NSOperationQueue::operationCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->pending.size() + state_->running.size();
}

void NSOperationQueue::setName(std::string name) {
  std::lock_guard lock(state_->mutex);
  state_->name = std::move(name);
}

std::string NSOperationQueue::name() const {
  std::lock_guard lock(state_->mutex);
  return state_->name;
}

size_t NSOperationQueue::threadCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->threads.size();
}

}  // namespace platform
