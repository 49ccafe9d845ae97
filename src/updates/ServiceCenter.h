// The browser of local update servers: services of type "_zarbutoupdates._tcp." in the domain
// "local.", whose TXT records give the update-info path ("iospath") and a priority.
//
// Creating the centre starts browsing at once, for the life of the process (the app delegate
// makes one before launching finishes and keeps it). Each service found is recorded, unresolved,
// and resolved (10 seconds at most); a resolved service whose address forms (UpdateService.h)
// has its update-info file read through the update checker's fetch, and once that file reads as
// update info the server is offered: updateURLs lists its address and priority for the
// downloader. A service that does not resolve stays recorded without an address and is never
// offered; one whose update info cannot be read is not offered until it is found and resolved
// again. A removed service's record goes, and a service removed while its update info is read is
// not offered when the answer comes. The services being resolved are kept only until their
// resolution ends (resolved, failed or timed out) or they are removed.
// Thread contract: main thread only (the browser's and the services' reports and the fetch's
// answers arrive there).
// Ownership: owned by a shared_ptr (the app delegate's); the browser and the services hold the
// centre weakly as their delegate; the centre holds the services it resolves.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/UpdateMachinery.h"
#include "platform/services/NSNetService.h"
#include "updates/UpdateChecker.h"
#include "updates/UpdateService.h"
#include "updates/UpdateURL.h"

class ServiceCenter final : public UpdateServerBrowser,
                            public platform::NSNetServiceBrowserDelegate,
                            public platform::NSNetServiceDelegate,
                            public std::enable_shared_from_this<ServiceCenter> {
 public:
  static constexpr const char* kServiceType = "_zarbutoupdates._tcp.";
  static constexpr const char* kDomain = "local.";
  static constexpr double kResolveTimeout = 10;

  // How the centre reads a server's update-info file; by default the app delegate's update
  // checker's fetch (nothing is read without one).
  using FetchUpdateInfo =
      std::function<void(const platform::NSURL& url, UpdateChecker::UpdateInfoCompletion)>;

  // Makes a centre that browses from now on.
  static std::shared_ptr<ServiceCenter> make(FetchUpdateInfo fetch = {});

  struct Private {};
  ServiceCenter(Private, FetchUpdateInfo fetch);
  ServiceCenter(const ServiceCenter&) = delete;
  ServiceCenter& operator=(const ServiceCenter&) = delete;

  // The update-info addresses and priorities of the servers offered now, in no useful order.
  std::vector<UpdateURL> updateURLs() const;

  // The records known now (found, or offered), and the services being resolved.
  const std::vector<std::shared_ptr<UpdateService>>& services() const { return services_; }
  size_t resolvingCount() const { return resolving_.size(); }
  const std::shared_ptr<platform::NSNetServiceBrowser>& sb() const { return sb_; }

  // --- NSNetServiceBrowserDelegate -------------------------------------------------------
  void netServiceBrowserDidFindService(platform::NSNetServiceBrowser&,
                                       const std::shared_ptr<platform::NSNetService>& service,
                                       bool moreComing) override;
  void netServiceBrowserDidRemoveService(platform::NSNetServiceBrowser&,
                                         const std::shared_ptr<platform::NSNetService>& service,
                                         bool moreComing) override;

  // --- NSNetServiceDelegate ----------------------------------------------------------------
  void netServiceDidResolveAddress(platform::NSNetService& service) override;
  void netServiceDidNotResolve(platform::NSNetService& service, const platform::NSError&) override;

 private:
  void start();
  // Inserts the record unless an equal one is there.
  void insert(const std::shared_ptr<UpdateService>& record);
  void remove(const UpdateService& record);

  const FetchUpdateInfo fetch_;
  const std::shared_ptr<platform::NSNetServiceBrowser> sb_;
  // Main thread.
  std::map<std::string, std::shared_ptr<platform::NSNetService>> resolving_;  // by record key
  std::vector<std::shared_ptr<UpdateService>> services_;
  // Each service's current sighting, by record key: bumped when it is found, dropped when it
  // is removed, so that an answer for an earlier sighting is not offered.
  std::map<std::string, uint64_t> sightings_;
  uint64_t nextSighting_ = 1;
};

// The update-info addresses of the local update servers that the app delegate's service centre
// offers now (none without an app delegate or its centre). Main thread.
std::vector<UpdateURL> offeredLocalUpdateServers();
