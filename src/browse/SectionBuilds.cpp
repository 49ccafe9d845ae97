#include "browse/SectionBuilds.h"

#include <cassert>

#include "core/SerialWorkQueue.h"

SectionBuilds::SectionBuilds()
    : queue_(std::make_shared<SerialWorkQueue>()),
      newest_(std::make_shared<std::atomic<uint64_t>>(0)) {}

void SectionBuilds::request(Build build, Apply apply) {
  assert(platform::isMainThread());
  const uint64_t generation = newest_->fetch_add(1) + 1;
  queue_->async(
      [newest = newest_, generation, build = std::move(build), apply = std::move(apply)]() mutable {
        if (newest->load() != generation) return;  // superseded before its turn
        std::vector<Section> sections = build();
        platform::mainQueue().async([newest, generation, apply = std::move(apply),
                                     sections = std::move(sections)]() mutable {
          if (newest->load() == generation) apply(std::move(sections));
        });
      });
}
