/*
 * Reports the device's online state to a caller's blocks on the main queue. startNotifier
 * registers a network observer, and each change, plus the state at the start, is posted to the
 * main queue and handed to report. isReachable reads the same global state, and the host name
 * plays no part in it.
 */
#include "platform/services/Reachability.h"

#include "platform/foundation/RunLoop.h"
#include "platform/services/NetworkConditions.h"

namespace platform {

std::shared_ptr<Reachability> Reachability::reachabilityWithHostname(std::string_view hostName) {
  if (hostName.empty()) return nullptr;
  return std::make_shared<Reachability>(Private{}, std::string(hostName));
}

Reachability::Reachability(Private, std::string hostName) : hostName_(std::move(hostName)) {}

Reachability::~Reachability() {
  stopNotifier();
}

void Reachability::setReachableBlock(Block block) {
  std::lock_guard lock(mutex_);
  reachableBlock_ = std::move(block);
}

void Reachability::setUnreachableBlock(Block block) {
  std::lock_guard lock(mutex_);
  unreachableBlock_ = std::move(block);
}

bool Reachability::isReachable() const {
  return isNetworkOnline();
}

bool Reachability::startNotifier() {
  std::lock_guard lock(mutex_);
  if (observer_ != 0) return true;
  // Each start takes a new generation, and stopNotifier advances it too. Reports still queued from
  // an earlier run are then dropped.
  const uint64_t generation = ++generation_;
  std::weak_ptr<Reachability> weak = weak_from_this();
  auto post = [weak, generation](bool reachable) {
    mainQueue().async([weak, generation, reachable] {
      std::shared_ptr<Reachability> self = weak.lock();
      if (self && self->generation_ == generation) self->report(reachable);
    });
  };
  observer_ = addNetworkObserver(post);
  // Posts the current state at once, so the first report does not wait for a change.
  post(isNetworkOnline());
  return true;
}

void Reachability::stopNotifier() {
  uint64_t observer = 0;
  {
    std::lock_guard lock(mutex_);
    observer = observer_;
    observer_ = 0;
    ++generation_;
  }
  if (observer != 0) removeNetworkObserver(observer);
}

void Reachability::report(bool reachable) {
  Block block;
  {
    std::lock_guard lock(mutex_);
    // The block is copied under the lock and called outside it, so the block may replace the
    // blocks itself.
    block = reachable ? reachableBlock_ : unreachableBlock_;
  }
  if (block) block(*this);
}

}  // namespace platform
