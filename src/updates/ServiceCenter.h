// The browser of local update servers: services of type "_zarbutoupdates._tcp." in the domain
// "local.", whose TXT records give the update-info path ("iospath") and a priority.
//
// This is the first stage of the browser: creating it starts browsing at once (the app delegate
// makes one before launching finishes and keeps it for the life of the process). Discovery
// itself, resolution and the list of servers found come with the update machinery; until then
// no server is ever found and nothing is sent on the network.
// Thread contract: main thread only.
#pragma once

#include <vector>

#include "app/UpdateMachinery.h"
#include "updates/UpdateURL.h"

class ServiceCenter final : public UpdateServerBrowser {
 public:
  static constexpr const char* kServiceType = "_zarbutoupdates._tcp.";
  static constexpr const char* kDomain = "local.";

  // Starts browsing for local update servers.
  ServiceCenter();
  ServiceCenter(const ServiceCenter&) = delete;
  ServiceCenter& operator=(const ServiceCenter&) = delete;

  bool isBrowsing() const { return browsing_; }
  // The update-info addresses and priorities of the local servers found and read (none yet).
  std::vector<UpdateURL> updateURLs() const { return {}; }

 private:
  bool browsing_ = false;
};
