// SerialDispatchQueue (declared in RunLoop.h): a worker thread draining a FIFO of blocks.
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkerEnd.h"

namespace platform {

// Shared by the queue object and its thread, so that a queue destroyed from one of its own
// blocks can let its thread finish on its own.
struct SerialDispatchQueue::State {
  // Constant after construction.
  std::string label;
  std::thread::id threadId;
  // Guarded by `mutex`.
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> blocks;
  bool stopping = false;
  bool exited = false;  // the thread has left its loop
  std::condition_variable exitedChanged;
  // Owned by the queue object; joined (or detached) under `threadMutex`, by the queue's
  // destructor or the end of the workers, whichever comes first.
  std::mutex threadMutex;
  std::thread thread;

  // Queues a block; returns false when the queue is shutting down.
  bool enqueue(std::function<void()> fn) {
    {
      std::lock_guard lock(mutex);
      if (stopping) return false;
      blocks.push_back(std::move(fn));
    }
    wake.notify_one();
    return true;
  }

  // Stops taking blocks, lets the thread run those queued and waits for it to leave its loop
  // (joined here unless it was detached). REQUIRES: not called from a block of the queue.
  void stopAndWait() {
    {
      std::unique_lock lock(mutex);
      stopping = true;
      wake.notify_one();
      exitedChanged.wait(lock, [&] { return exited; });
    }
    std::lock_guard joining(threadMutex);
    if (thread.joinable()) thread.join();
  }

  static void run(const std::shared_ptr<State>& state) {
    for (;;) {
      std::function<void()> block;
      {
        std::unique_lock lock(state->mutex);
        state->wake.wait(lock, [&] { return state->stopping || !state->blocks.empty(); });
        if (state->blocks.empty()) {
          state->exited = true;
          state->exitedChanged.notify_all();
          return;
        }
        block = std::move(state->blocks.front());
        state->blocks.pop_front();
      }
      try {
        block();
      } catch (const std::exception& e) {
        log("SerialDispatchQueue \"" + state->label + "\": uncaught exception: " + e.what());
        std::terminate();
      } catch (...) {
        log("SerialDispatchQueue \"" + state->label + "\": uncaught exception");
        std::terminate();
      }
    }
  }
};

namespace {

// The queues alive, which the end of the workers ends (WorkerEnd.h).
LiveWorkers<SerialDispatchQueue::State>& liveSerialQueues() {
  static auto* live = new LiveWorkers<SerialDispatchQueue::State>(
      WorkerEndStage::serialQueues, [](SerialDispatchQueue::State& queue) { queue.stopAndWait(); });
  return *live;
}

}  // namespace

SerialDispatchQueue::SerialDispatchQueue(std::string label) : state_(std::make_shared<State>()) {
  liveSerialQueues().add(state_);
  state_->label = std::move(label);
  std::promise<void> started;
  std::future<void> ready = started.get_future();
  state_->thread = std::thread([state = state_, &started] {
    state->threadId = std::this_thread::get_id();
    started.set_value();
    State::run(state);
  });
  ready.wait();
}

SerialDispatchQueue::~SerialDispatchQueue() {
  if (isCurrent()) {
    // Destroyed by one of its own blocks: the thread finishes the queued blocks by itself.
    {
      std::lock_guard lock(state_->mutex);
      state_->stopping = true;
    }
    state_->wake.notify_one();
    std::lock_guard joining(state_->threadMutex);
    if (state_->thread.joinable()) state_->thread.detach();
  } else {
    state_->stopAndWait();
  }
}

void SerialDispatchQueue::async(std::function<void()> fn) {
  if (!state_->enqueue(std::move(fn))) {
    log("SerialDispatchQueue \"" + state_->label + "\": block queued during shutdown dropped");
  }
}

void SerialDispatchQueue::asyncAfter(double seconds, std::function<void()> fn) {
  if (seconds <= 0) {
    async(std::move(fn));
    return;
  }
  std::weak_ptr<State> weak = state_;
  mainQueue().asyncAfter(seconds, [weak, fn = std::move(fn)]() mutable {
    if (std::shared_ptr<State> state = weak.lock()) state->enqueue(std::move(fn));
  });
}

void SerialDispatchQueue::sync(const std::function<void()>& fn) {
  if (isCurrent()) {
    std::string message = "SerialDispatchQueue \"" + state_->label +
                          "\": sync() called from a block of the same queue would deadlock";
    log(message);
    throw std::logic_error(message);
  }
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  bool queued = state_->enqueue([&fn, &done] {
    try {
      fn();
      done.set_value();
    } catch (...) {
      done.set_exception(std::current_exception());
    }
  });
  if (!queued) throw std::logic_error("SerialDispatchQueue: sync() during shutdown");
  finished.get();
}

bool SerialDispatchQueue::isCurrent() const {
  return state_->threadId == std::this_thread::get_id();
}

const std::string& SerialDispatchQueue::label() const {
  return state_->label;
}

}  // namespace platform
