// The signals by which a person, a terminal or a system ends a program at the terminal: SIGINT
// (Ctrl-C), SIGTERM, and SIGHUP (the terminal closed). The program takes the first as a request
// to end as `quit` ends it; a second one ends the process at once, by that signal's default
// action (a person who presses Ctrl-C again does not wait for the end).
//
// Construction blocks the three in the calling thread, so every thread started after it has them
// blocked too, and starts a thread that waits for them (sigwait): no thread of the app is ever
// interrupted by them, and none of their work runs in a signal handler. A signal the process
// inherited as ignored (nohup, a shell's `trap "" INT`) stays ignored and is not waited for.
// Construct it first in main(), before any other thread starts (a thread started before would
// keep the default action and die by the signal).
// Not modelled: SIGPIPE keeps its default (writing to a reader that has gone ends the process,
// as in a shell's pipeline); SIGQUIT keeps its own (a core dump).
// Thread contract: construction, onFirst and destruction on the main thread; the handler runs
// on the waiting thread; received() on any thread.
// Ownership: one per process; it owns the waiting thread, which it stops and joins when
// destroyed (the signals stay blocked from then on).
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <signal.h>

namespace platform {

class EndSignals final {
 public:
  EndSignals();
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // Calls `handler` with the first signal, on the waiting thread, once: at once when that signal
  // came already. REQUIRES: called once.
  void onFirst(std::function<void(int)> handler);
  // The first signal received; 0 while none came.
  int received() const { return received_; }
  // "SIGINT", "SIGTERM", "SIGHUP", or "signal N".
  static std::string name(int signal);

 private:
  void wait();

  sigset_t watched_;  // constant after construction
  bool watching_ = false;
  std::atomic<int> received_{0};
  std::atomic<bool> ending_{false};
  std::mutex mutex_;
  std::function<void(int)> handler_;  // guarded by mutex_
  std::thread waiter_;
};

}  // namespace platform
