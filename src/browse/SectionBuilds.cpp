/*
 * Stamps each request with a generation and checks it twice: before building, to skip work already
 * superseded, and on the main queue, to drop the result of a build overtaken while it ran.
 */
#include "browse/SectionBuilds.h"

#include <cassert>

#include "core/ScreenWork.h"
#include "core/SerialWorkQueue.h"

SectionBuilds::SectionBuilds()
    : queue_(std::make_shared<SerialWorkQueue>()),
      newest_(std::make_shared<std::atomic<uint64_t>>(0)) {}

void SectionBuilds::request(Build build, Apply apply, std::function<bool()> onScreen,
                            std::function<const void*()> fills) {
  assert(platform::isMainThread());
  // fetch_add returns the previous value, so the first request gets generation 1 while newest()
  // read 0 before it.
  const uint64_t generation = newest_->fetch_add(1) + 1;
  // The list's rows are on their way until the build is shown or superseded.
  queue_->async([newest = newest_, generation, build = std::move(build), apply = std::move(apply),
                 work = ScreenWork::begin(ScreenWork::kPlaces, std::move(onScreen),
                                          std::move(fills))]() mutable {
    if (newest->load() != generation) return;  // superseded before its turn
    std::vector<Section> sections = build();
    platform::mainQueue().async([newest, generation, work, apply = std::move(apply),
                                 sections = std::move(sections)]() mutable {
      if (newest->load() == generation) apply(std::move(sections));
    });
  });
}
