// Where the network service browser and resolver (NSNetService.h) get their answers: a source of
// DNS-SD (multicast DNS service discovery) events.
//
// Two sources exist. The avahi source (AvahiDNSSD.h) asks the avahi daemon of this machine
// through avahi's native client library; when no daemon runs, browsing finds nothing and it
// says so once on the console. The in-process source (InProcessDNSSD.h) holds services that a
// test publishes in the process itself and sends nothing anywhere. The process uses the avahi
// source unless the environment variable ZARBUTO_DNSSD is "in-process" (the test programs set
// it, so that no test reaches a network interface unless it means to); setDNSSDSource replaces
// it (tests); the reset hook goes back to the default.
// A source reports each service once however many interfaces and address families it is seen
// on: found at its first sighting, removed at its last.
// Thread contract: any thread. A source calls back on threads of its own; callers hand the
// events on to where they belong (NSNetService posts them to the main queue).
// Ownership: an operation runs until its handle is destroyed; callbacks may still arrive while
// the handle is being destroyed, never after.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// A service instance: name, type and domain as DNS-SD writes them ("_x._tcp", "local").
struct DNSSDServiceName {
  std::string name;
  std::string type;
  std::string domain;
  bool operator==(const DNSSDServiceName&) const = default;
};

// What resolving a service found.
struct DNSSDResolution {
  std::string hostName;  // as the source gives it ("vm.local")
  int port = 0;
  std::string txtRecord;  // the TXT record's bytes (length-prefixed entries)
  std::string address;    // an IPv4 or IPv6 address of the host, "" when none is known
};

class DNSSDSource {
 public:
  virtual ~DNSSDSource();

  // A running browse or resolve; destroying it stops it.
  class Operation {
   public:
    virtual ~Operation();
  };

  struct BrowseEvents {
    std::function<void(const DNSSDServiceName&)> found;
    std::function<void(const DNSSDServiceName&)> removed;
    // The search cannot go on (no daemon, a daemon that went away): a message for the console.
    std::function<void(const std::string& message)> failed;
  };
  using ResolveCompletion = std::function<void(const std::optional<DNSSDResolution>& result)>;

  // Browses for services of `type` in `domain` (without final dots).
  virtual std::unique_ptr<Operation> browse(const std::string& type, const std::string& domain,
                                            BrowseEvents events) = 0;
  // Resolves the service: the completion runs at most once (nothing when it fails).
  virtual std::unique_ptr<Operation> resolve(const DNSSDServiceName& service,
                                             ResolveCompletion completion) = 0;
};

// The process's source (made on first use).
std::shared_ptr<DNSSDSource> dnssdSource();
// Replaces the process's source until the next reset (tests).
void setDNSSDSource(std::shared_ptr<DNSSDSource> source);

}  // namespace platform
