// A serial queue of blocks that run on the app's shared operation queue.
//
// Blocks run one at a time, in the order queued, each on one of the shared operation queue's
// threads (sharedOperationQueue()): the queue adds one operation that works through what is
// waiting and ends when nothing is left. So a list's section builds or the search screen's
// queries keep their own order, while whoever waits for the shared queue (the zarbuto program
// between two commands) waits for them too.
// Ownership: queued blocks keep the queue's state alive until they have run; destroying the
// queue drops nothing.
// Thread contract: async and asyncAfter from any thread.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/foundation/RunLoop.h"

class SerialWorkQueue final : public platform::DispatchQueue {
 public:
  SerialWorkQueue();
  void async(std::function<void()> fn) override;
  // The delay runs on the main run loop's clock, which then queues `fn` here.
  void asyncAfter(double seconds, std::function<void()> fn) override;

 private:
  struct State {
    std::mutex mutex;
    std::deque<std::function<void()>> waiting;  // guarded by mutex
    bool draining = false;                      // guarded by mutex
  };
  static void drain(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
};
