// The section builds of one list, applied in the order they were requested.
//
// Each request, made on the main thread, is stamped with the next generation number, and its
// build runs on the list's own serial queue (by default a SerialWorkQueue on the shared
// operation queue). When a build ends, its sections go to the main queue and are applied only
// if no newer request was made meanwhile, so a superseded build is never shown, however the
// queue orders the work; a build already superseded when its turn comes does not run.
// Ownership: the queue is shared (a test may hand in its own); queued blocks hold what they
// need (the build and apply functions hold their own references).
// Thread contract: request and newest from the main thread; builds run on the queue's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "browse/PlaceSections.h"
#include "platform/foundation/RunLoop.h"

class SectionBuilds final {
 public:
  using Build = std::function<std::vector<Section>()>;
  using Apply = std::function<void(std::vector<Section>)>;

  SectionBuilds();

  void setQueue(std::shared_ptr<platform::DispatchQueue> queue) { queue_ = std::move(queue); }

  // `onScreen` says whether the list is on screen (ScreenWork.h): the build is work an answer
  // waits for while it is; `fills` names the list's view (ScreenWork.h).
  // REQUIRES: main thread.
  void request(Build build, Apply apply, std::function<bool()> onScreen = {},
               std::function<const void*()> fills = {});
  // The generation of the newest request (0 before the first).
  uint64_t newest() const { return newest_->load(); }

 private:
  std::shared_ptr<platform::DispatchQueue> queue_;
  std::shared_ptr<std::atomic<uint64_t>> newest_;
};
