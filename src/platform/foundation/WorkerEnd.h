// The end of the process's workers: every thread the platform runs for the app stops, and is
// waited for, before the process ends.
//
// Models what the platform does when an app is ended: its threads stop before the process's
// clean-up runs (the static destructors, the libraries' exit handlers), so that clean-up never
// races a thread still running app code. The program's entry calls endWorkers() on the main
// thread once the app's session is over, before main() returns. In order, it:
//   1. marks the end (workersEnding() holds from then on): an operation added to any queue is
//      dropped (cancelled and finished, never run), a sleep on the process clock ends at once
//      (one under way too), and runOnMainAndWait gives up, as the main queue runs no more;
//   2. runs the end steps of the services with threads of their own, in the order they were
//      added (the URL sessions: transfers stop where they are, background ones stay stored for
//      the next launch, nothing more is delivered, and a delivery that runs is waited for);
//   3. ends every operation queue: the operations not started are dropped, the running ones are
//      cancelled (isCancelled) and waited for, and every worker thread is joined;
//   4. ends every serial dispatch queue: it runs the blocks already queued, takes no more, and
//      its thread is joined;
//   5. waits for the flushes of files written without waiting for the disk.
// Nothing is cut off by force: work under way stops at its own safe points (isCancelled, the
// app's own end flag); endWorkers returns once it has. A queue made after the end takes no work.
// Not modelled: threads a library starts for itself (libcurl's name lookups).
// Thread contract: endWorkers on the main thread, once; the rest from any thread. The test reset
// clears the end, so that a test may end the workers and the next test start afresh.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// Stops every worker thread of the platform and waits for them (above).
// REQUIRES: main thread, not from a main-queue task that a worker waits for.
void endWorkers();

// True from the start of endWorkers() on.
bool workersEnding();

// When the end steps of a stage run: the services' before the queues they use.
enum class WorkerEndStage { services, operationQueues, serialQueues };

// Adds a step to the end (a service's, or a kind of queue's). Steps of one stage run in the
// order added.
void addWorkerEndStep(WorkerEndStage stage, std::function<void()> step);

// The workers of one kind that are alive (operation queues, serial queues), each held weakly:
// when the end reaches `stage`, `endOne` runs on each. One per kind, made once and never
// destroyed (it outlives every worker it names).
template <typename T>
class LiveWorkers final {
 public:
  LiveWorkers(WorkerEndStage stage, std::function<void(T&)> endOne) {
    addWorkerEndStep(stage, [this, endOne = std::move(endOne)] {
      for (const std::shared_ptr<T>& worker : alive()) endOne(*worker);
    });
  }
  LiveWorkers(const LiveWorkers&) = delete;
  LiveWorkers& operator=(const LiveWorkers&) = delete;

  void add(const std::shared_ptr<T>& worker) {
    std::lock_guard lock(mutex_);
    std::erase_if(workers_, [](const std::weak_ptr<T>& weak) { return weak.expired(); });
    workers_.push_back(worker);
  }
  std::vector<std::shared_ptr<T>> alive() {
    std::vector<std::shared_ptr<T>> out;
    std::lock_guard lock(mutex_);
    for (const std::weak_ptr<T>& weak : workers_) {
      if (std::shared_ptr<T> worker = weak.lock()) out.push_back(std::move(worker));
    }
    return out;
  }

 private:
  std::mutex mutex_;
  std::vector<std::weak_ptr<T>> workers_;  // guarded by mutex_
};

// Sleeps for `seconds` of real time, or until the workers end (at once when they have). True
// when the whole time passed.
bool sleepUnlessWorkersEnd(double seconds);

}  // namespace platform
