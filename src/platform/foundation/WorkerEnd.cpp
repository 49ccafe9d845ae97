#include "platform/foundation/WorkerEnd.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NoDestructor.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"

namespace platform {
namespace {

// The end's state. Workers read it until the process ends: it outlives the static destructors.
struct EndState {
  std::atomic<bool> ending{false};
  // Sleepers on the real clock wait here for the end.
  std::mutex mutex;
  std::condition_variable ended;
  // Guarded by `mutex`.
  std::map<WorkerEndStage, std::vector<std::function<void()>>> steps;
};

EndState& endState() {
  static NoDestructor<EndState> state;
  static std::once_flag hook;
  std::call_once(hook, [] { addResetHook([] { state->ending = false; }); });
  return state.get();
}

}  // namespace

void endWorkers() {
  if (!isMainThread()) throw std::logic_error("endWorkers() called off the main thread");
  EndState& state = endState();
  {
    std::lock_guard lock(state.mutex);
    state.ending = true;
  }
  state.ended.notify_all();
  // Threads asleep on a manual clock wake for good (a later sleep ends at once).
  if (std::shared_ptr<ManualClock> manual = manualClock()) manual->retire();
  for (WorkerEndStage stage :
       {WorkerEndStage::services, WorkerEndStage::operationQueues, WorkerEndStage::serialQueues}) {
    std::vector<std::function<void()>> steps;
    {
      std::lock_guard lock(state.mutex);
      steps = state.steps[stage];
    }
    for (const auto& step : steps) step();
  }
  waitForPendingFlushes();
}

bool workersEnding() {
  return endState().ending.load();
}

void addWorkerEndStep(WorkerEndStage stage, std::function<void()> step) {
  EndState& state = endState();
  std::lock_guard lock(state.mutex);
  state.steps[stage].push_back(std::move(step));
}

bool sleepUnlessWorkersEnd(double seconds) {
  EndState& state = endState();
  std::unique_lock lock(state.mutex);
  return !state.ended.wait_for(lock, std::chrono::duration<double>(seconds),
                               [&] { return state.ending.load(); });
}

}  // namespace platform
