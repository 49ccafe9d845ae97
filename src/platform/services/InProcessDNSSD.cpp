/*
 * Keeps the published services in a list, and the live browsers and never-answering resolutions in
 * maps keyed by one shared id counter, all under one mutex. publish and withdraw change the list
 * and collect the matching browsers' callbacks while locked, then call those callbacks once the
 * lock is released. browse and resolve register their work and answer at once on the calling
 * thread. Each returns a Handle whose destruction removes that registration; the Handle holds the
 * source weakly, so it may outlive the source.
 */
#include "platform/services/InProcessDNSSD.h"

#include <algorithm>

namespace platform {

// Removes a browser or a running resolution from the source when destroyed.
class InProcessDNSSD::Handle final : public DNSSDSource::Operation {
 public:
  // browser picks the map the id is erased from: browsers_ when true, resolutions_ otherwise.
  Handle(std::weak_ptr<InProcessDNSSD> source, uint64_t id, bool browser)
      : source_(std::move(source)), id_(id), browser_(browser) {}
  ~Handle() override {
    // A source already destroyed leaves nothing to remove. Erasing an id that was never
    // registered, such as a failed browse or a resolution that already answered, does nothing.
    auto source = source_.lock();
    if (!source) return;
    std::lock_guard lock(source->mutex_);
    if (browser_) {
      source->browsers_.erase(id_);
    } else {
      source->resolutions_.erase(id_);
    }
  }

 private:
  std::weak_ptr<InProcessDNSSD> source_;
  uint64_t id_;
  bool browser_;
};

void InProcessDNSSD::publish(const DNSSDServiceName& service, const DNSSDResolution& resolution,
                             Answer answer) {
  std::vector<std::function<void(const DNSSDServiceName&)>> toTell;
  {
    std::lock_guard lock(mutex_);
    auto known = std::find_if(services_.begin(), services_.end(),
                              [&](const auto& entry) { return entry.first == service; });
    // Publishing a known service again only replaces its answer and resolution; browsers are not
    // told of it a second time.
    if (known != services_.end()) {
      known->second = {resolution, answer};
      return;
    }
    services_.push_back({service, {resolution, answer}});
    for (const auto& [id, browser] : browsers_) {
      if (browser.type == service.type && browser.domain == service.domain) {
        toTell.push_back(browser.events.found);
      }
    }
  }
  // Callbacks run after the lock is released, so a found handler may browse, resolve or publish
  // without blocking on mutex_.
  for (const auto& found : toTell) {
    if (found) found(service);
  }
}

void InProcessDNSSD::withdraw(const DNSSDServiceName& service) {
  std::vector<std::function<void(const DNSSDServiceName&)>> toTell;
  {
    std::lock_guard lock(mutex_);
    const auto known = std::find_if(services_.begin(), services_.end(),
                                    [&](const auto& entry) { return entry.first == service; });
    // Withdrawing a service that is not published tells no browser.
    if (known == services_.end()) return;
    services_.erase(known);
    for (const auto& [id, browser] : browsers_) {
      if (browser.type == service.type && browser.domain == service.domain) {
        toTell.push_back(browser.events.removed);
      }
    }
  }
  for (const auto& removed : toTell) {
    if (removed) removed(service);
  }
}

void InProcessDNSSD::searchFails(std::string message) {
  std::lock_guard lock(mutex_);
  searchFailure_ = std::move(message);
}

size_t InProcessDNSSD::resolveCount() const {
  std::lock_guard lock(mutex_);
  return resolveCount_;
}

size_t InProcessDNSSD::runningResolutions() const {
  std::lock_guard lock(mutex_);
  return resolutions_.size();
}

std::unique_ptr<DNSSDSource::Operation> InProcessDNSSD::browse(const std::string& type,
                                                               const std::string& domain,
                                                               BrowseEvents events) {
  std::vector<DNSSDServiceName> present;
  std::optional<std::string> failure;
  uint64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    id = nextId_++;
    // A failing search registers no browser, so later publishes never reach it. The id is still
    // drawn so that the Handle has one.
    failure = searchFailure_;
    if (!failure) {
      for (const auto& [service, entry] : services_) {
        if (service.type == type && service.domain == domain) present.push_back(service);
      }
      browsers_[id] = {type, domain, events};
    }
  }
  if (failure) {
    if (events.failed) events.failed(*failure);
  } else if (events.found) {
    // Services published before the browse are reported here, one found call each, before browse
    // returns.
    for (const auto& service : present) events.found(service);
  }
  return std::make_unique<Handle>(weak_from_this(), id, true);
}

std::unique_ptr<DNSSDSource::Operation> InProcessDNSSD::resolve(const DNSSDServiceName& service,
                                                                ResolveCompletion completion) {
  std::optional<Entry> entry;
  uint64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    id = nextId_++;
    ++resolveCount_;
    const auto known = std::find_if(services_.begin(), services_.end(),
                                    [&](const auto& e) { return e.first == service; });
    if (known != services_.end()) entry = known->second;
    // Only an Answer::never resolution counts as running. fail and resolve call the completion
    // below and leave nothing registered, while never stays until its Handle is destroyed.
    if (entry && entry->answer == Answer::never) resolutions_[id] = true;
  }
  // An unpublished service fails the same way as Answer::fail; Answer::never calls no completion
  // at all.
  if (!entry || entry->answer == Answer::fail) {
    completion(std::nullopt);
  } else if (entry->answer == Answer::resolve) {
    completion(entry->resolution);
  }
  return std::make_unique<Handle>(weak_from_this(), id, false);
}

}  // namespace platform
