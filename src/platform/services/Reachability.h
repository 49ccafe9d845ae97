// The connectivity monitor: whether one host can be reached, and when that changes.
//
// Models the reachability library the app uses over the platform's network reachability: a
// monitor made for a host name calls its reachable block each time it finds the host reachable
// and its unreachable block each time it finds it not reachable. Once started it reports the
// current state once, then every change, for as long as it lives or until it is stopped.
// The host counts as reachable exactly while the device is online (NetworkConditions.h; the
// device shell's `network on|off` switches it).
// Not modelled: per-host routes and name resolution (a host that does not exist is reachable
// while the device is online), cellular versus Wi-Fi, the connection-required flags.
// Thread contract: any thread; the blocks are called on the main queue (never inline), one
// report at a time, in the order of the changes.
// Ownership: the owner keeps the monitor; its blocks live as long as it does, so a block must
// not hold its owner strongly. Reports queued for a monitor that has since gone are dropped.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {

class Reachability final : public std::enable_shared_from_this<Reachability> {
 public:
  using Block = std::function<void(Reachability&)>;

  // A monitor for the host, not started; nothing for an empty host name.
  static std::shared_ptr<Reachability> reachabilityWithHostname(std::string_view hostName);

  struct Private {};
  Reachability(Private, std::string hostName);
  ~Reachability();
  Reachability(const Reachability&) = delete;
  Reachability& operator=(const Reachability&) = delete;

  const std::string& hostName() const { return hostName_; }
  void setReachableBlock(Block block);
  void setUnreachableBlock(Block block);

  // Starts the reports: the current state once, then every change. Returns true (also when
  // it was started already, which changes nothing).
  bool startNotifier();
  // Stops the reports; those already queued are dropped.
  void stopNotifier();

  bool isReachable() const;

 private:
  void report(bool reachable);

  // Constant after construction.
  const std::string hostName_;

  mutable std::mutex mutex_;
  Block reachableBlock_;    // guarded by mutex_
  Block unreachableBlock_;  // guarded by mutex_
  uint64_t observer_ = 0;   // guarded by mutex_; the network observer while started, else 0
  // Bumped by every start and stop, so that reports queued before them are dropped.
  std::atomic<uint64_t> generation_{0};
};

}  // namespace platform
