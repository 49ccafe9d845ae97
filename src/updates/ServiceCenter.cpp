/*
 * Browses for local update servers, resolves each one found, reads its update info through the
 * fetch and offers those that answer. A record key ties together three structures: services_ holds
 * the records, resolving_ the services under resolution, and sightings_ a number for each finding.
 * A late fetch answer meant for an earlier sighting therefore finds no match. make() runs start()
 * only after a shared_ptr owns the centre, because weak_from_this() is empty before that.
 */
#include "updates/ServiceCenter.h"

#include <algorithm>

#include "app/AppDelegate.h"

using platform::NSNetService;

std::shared_ptr<ServiceCenter> ServiceCenter::make(FetchUpdateInfo fetch) {
  // The default looks up the app delegate's update checker at each fetch; when there is none, the
  // completion is dropped and the server is never offered.
  if (!fetch) {
    fetch = [](const platform::NSURL& url, UpdateChecker::UpdateInfoCompletion completion) {
      if (std::shared_ptr<UpdateChecker> checker = appUpdateChecker()) {
        checker->fetchUpdateInfo(url, std::move(completion));
      }
    };
  }
  // The Private tag keeps construction to make(), so every centre is shared-owned before start()
  // hands out weak references.
  auto centre = std::make_shared<ServiceCenter>(Private{}, std::move(fetch));
  centre->start();
  return centre;
}

ServiceCenter::ServiceCenter(Private, FetchUpdateInfo fetch)
    : fetch_(std::move(fetch)), sb_(platform::NSNetServiceBrowser::make()) {}

void ServiceCenter::start() {
  sb_->setDelegate(weak_from_this());
  sb_->searchForServicesOfType(kServiceType, kDomain);
}

std::vector<UpdateURL> offeredLocalUpdateServers() {
  std::shared_ptr<AppDelegate> app = appDelegate();
  auto centre = app ? std::dynamic_pointer_cast<ServiceCenter>(app->serviceCenter()) : nullptr;
  return centre ? centre->updateURLs() : std::vector<UpdateURL>{};
}

std::vector<UpdateURL> ServiceCenter::updateURLs() const {
  std::vector<UpdateURL> urls;
  for (const auto& record : services_) {
    // Records without an address are skipped.
    if (record->url) urls.push_back({*record->url, record->priority});
  }
  return urls;
}

void ServiceCenter::insert(const std::shared_ptr<UpdateService>& record) {
  // A duplicate announcement adds nothing, since an equal record (by UpdateService's ==) is
  // already present.
  const bool known = std::any_of(services_.begin(), services_.end(),
                                 [&](const auto& other) { return *other == *record; });
  if (!known) services_.push_back(record);
}

void ServiceCenter::remove(const UpdateService& record) {
  std::erase_if(services_, [&](const auto& other) { return *other == record; });
}

void ServiceCenter::netServiceBrowserDidFindService(platform::NSNetServiceBrowser&,
                                                    const std::shared_ptr<NSNetService>& service,
                                                    bool) {
  auto record = std::make_shared<UpdateService>(*service);
  insert(record);
  // Each finding gets a fresh number, so an answer can tell whether it belongs to this sighting.
  sightings_[record->key()] = nextSighting_++;
  // One resolution per service: a newer announcement replaces the one under way.
  if (auto earlier = resolving_.find(record->key()); earlier != resolving_.end()) {
    earlier->second->stop();
  }
  // Held here so the service object lives while it resolves; it reports back to the centre through
  // a weak delegate.
  resolving_[record->key()] = service;
  service->setDelegate(std::weak_ptr<platform::NSNetServiceDelegate>(shared_from_this()));
  service->resolveWithTimeout(kResolveTimeout);
}

void ServiceCenter::netServiceBrowserDidRemoveService(platform::NSNetServiceBrowser&,
                                                      const std::shared_ptr<NSNetService>& service,
                                                      bool) {
  const UpdateService record(*service);
  remove(record);
  // Dropping the sighting means any fetch answer still pending for this server finds no match and
  // is ignored.
  sightings_.erase(record.key());
  if (auto resolving = resolving_.find(record.key()); resolving != resolving_.end()) {
    resolving->second->stop();
    resolving_.erase(resolving);
  }
}

void ServiceCenter::netServiceDidNotResolve(NSNetService& service, const platform::NSError&) {
  const UpdateService record(service);
  if (auto resolving = resolving_.find(record.key());
      resolving != resolving_.end() && resolving->second.get() == &service) {
    resolving_.erase(resolving);
  }
}

void ServiceCenter::netServiceDidResolveAddress(NSNetService& service) {
  auto record = std::make_shared<UpdateService>(service);
  const std::string key = record->key();
  if (auto resolving = resolving_.find(key);
      resolving != resolving_.end() && resolving->second.get() == &service) {
    resolving_.erase(resolving);  // `service` may be gone after this
  }
  // The record is taken out before the fetch and goes back in only through an answer, with its
  // date and guide address.
  remove(*record);
  // A resolved service whose address does not form stays out and is never offered.
  if (!record->url) return;
  const auto sighting = sightings_.find(key);
  if (sighting == sightings_.end()) return;
  std::weak_ptr<ServiceCenter> weak = weak_from_this();
  // The sighting number is captured now. For example, if the server is found as sighting 3, then
  // removed and found again as sighting 5 before the answer comes, the answer for 3 is dropped.
  fetch_(*record->url, [weak, record, key, generation = sighting->second](
                           platform::NSDate date, const platform::NSURL& dburl) {
    auto self = weak.lock();
    if (!self) return;
    // A server removed (or found anew) while its update info was read is not offered.
    const auto current = self->sightings_.find(key);
    if (current == self->sightings_.end() || current->second != generation) return;
    record->date = date;
    record->dburl = dburl;
    self->insert(record);
  });
}
