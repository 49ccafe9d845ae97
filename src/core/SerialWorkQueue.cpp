/*
 * Runs blocks one after another by keeping a single drain operation on the shared queue while
 * blocks wait.
 */
#include "core/SerialWorkQueue.h"

#include "core/SharedQueue.h"

SerialWorkQueue::SerialWorkQueue() : state_(std::make_shared<State>()) {}

void SerialWorkQueue::async(std::function<void()> fn) {
  {
    std::lock_guard lock(state_->mutex);
    state_->waiting.push_back(std::move(fn));
    // A drain already running will reach this block, so the call that finds the queue idle is the
    // one that schedules a drain.
    if (state_->draining) return;
    state_->draining = true;
  }
  sharedOperationQueue().addOperation([state = state_] { drain(state); });
}

void SerialWorkQueue::asyncAfter(double seconds, std::function<void()> fn) {
  platform::mainQueue().asyncAfter(seconds, [state = state_, fn = std::move(fn)]() mutable {
    // A temporary queue sharing this state puts the delayed block into the same order as direct
    // calls.
    SerialWorkQueue queue;
    queue.state_ = state;
    queue.async(std::move(fn));
  });
}

void SerialWorkQueue::drain(const std::shared_ptr<State>& state) {
  for (;;) {
    std::function<void()> next;
    {
      std::lock_guard lock(state->mutex);
      if (state->waiting.empty()) {
        // Cleared under the lock that async checks, so a block pushed meanwhile is either taken by
        // this loop or starts a new drain.
        state->draining = false;
        return;
      }
      next = std::move(state->waiting.front());
      state->waiting.pop_front();
    }
    // Runs outside the lock, so a block can queue more work onto its own queue without blocking on
    // the mutex.
    next();
  }
}
