#include "platform/device/EndSignals.h"

#include <pthread.h>
#include <unistd.h>

namespace platform {

EndSignals::EndSignals() {
  sigemptyset(&watched_);
  for (int each : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    // Inherited as ignored: it stays so.
    if (sigaction(each, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaddset(&watched_, each);
    watching_ = true;
  }
  if (!watching_) return;
  pthread_sigmask(SIG_BLOCK, &watched_, nullptr);
  waiter_ = std::thread([this] { wait(); });
}

EndSignals::~EndSignals() {
  if (!watching_) return;
  ending_ = true;
  // One of the signals, sent to the waiting thread alone, ends its wait.
  for (int each : {SIGINT, SIGTERM, SIGHUP}) {
    if (sigismember(&watched_, each) == 1) {
      pthread_kill(waiter_.native_handle(), each);
      break;
    }
  }
  waiter_.join();
}

void EndSignals::onFirst(std::function<void(int)> handler) {
  int first = 0;
  {
    std::lock_guard lock(mutex_);
    handler_ = handler;
    first = received_;
  }
  if (first != 0) handler(first);
}

std::string EndSignals::name(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal " + std::to_string(signal);
  }
}

void EndSignals::wait() {
  for (;;) {
    int signal = 0;
    if (sigwait(&watched_, &signal) != 0) continue;
    if (ending_) return;
    if (received_ == 0) {
      // Taken and heard in one step against onFirst: the handler runs once, on one side.
      std::function<void(int)> handler;
      {
        std::lock_guard lock(mutex_);
        received_ = signal;
        handler = handler_;
      }
      if (handler) handler(signal);
      continue;
    }
    // A second one: the process ends by it now, as its default action ends it.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signal);
    _exit(128 + signal);
  }
}

}  // namespace platform
