// Network services found by DNS-SD: the browser that finds them and the services it reports,
// which resolve to a host name, a port and a TXT record.
//
// Models NSNetServiceBrowser and NSNetService as the app uses them, over the process's DNS-SD
// source (DNSServiceDiscovery.h). A browser searching for a type in a domain reports each
// service it finds and each one that goes away, as a new service object carrying the name,
// type and domain (type and domain written with their final dots, "_x._tcp." and "local.").
// resolveWithTimeout resolves such a service: on success it holds the host name (with its final
// dot, "vm.local."), the port and the TXT record's bytes, and its delegate hears
// netServiceDidResolveAddress; when the source finds nothing within the time-out (seconds of the
// process clock) or fails, the delegate hears netServiceDidNotResolve. A resolved host name is
// also made known to the URL sessions with its address (LocalHostNames.h), as the platform's
// multicast name resolution would, so that an address of that host can be fetched.
// A browser that cannot search tells its delegate netServiceBrowserDidNotSearch.
// Not modelled: publishing, domains browsing, monitoring TXT record changes, the addresses
// property beyond the one the source gave, run loop scheduling (everything is on the main run
// loop).
// Thread contract: main thread only; every delegate call comes from the main queue, never
// inline.
// Ownership: delegates are held weakly; the owner of a browser or service keeps it alive for as
// long as it wants its reports (a service being resolved must be kept by its owner).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/NSError.h"
#include "platform/services/DNSServiceDiscovery.h"

namespace platform {

class NSNetService;
class NSNetServiceBrowser;

class NSNetServiceDelegate {
 public:
  virtual ~NSNetServiceDelegate() = default;
  virtual void netServiceDidResolveAddress(NSNetService&) {}
  virtual void netServiceDidNotResolve(NSNetService&, const NSError&) {}
};

class NSNetServiceBrowserDelegate {
 public:
  virtual ~NSNetServiceBrowserDelegate() = default;
  virtual void netServiceBrowserWillSearch(NSNetServiceBrowser&) {}
  virtual void netServiceBrowserDidFindService(NSNetServiceBrowser&,
                                               const std::shared_ptr<NSNetService>&,
                                               bool /*moreComing*/) {}
  virtual void netServiceBrowserDidRemoveService(NSNetServiceBrowser&,
                                                 const std::shared_ptr<NSNetService>&,
                                                 bool /*moreComing*/) {}
  virtual void netServiceBrowserDidNotSearch(NSNetServiceBrowser&, const NSError&) {}
};

// The errors of the domain "NSNetServicesErrorDomain".
inline constexpr const char* kNSNetServicesErrorDomain = "NSNetServicesErrorDomain";
inline constexpr int64_t kNSNetServicesNotFoundError = -72002;
inline constexpr int64_t kNSNetServicesTimeoutError = -72007;

class NSNetService final : public std::enable_shared_from_this<NSNetService> {
 public:
  // A service as a browser reports it (domain and type with or without their final dots).
  static std::shared_ptr<NSNetService> make(std::string domain, std::string type, std::string name);
  struct Private {};
  NSNetService(Private, std::string domain, std::string type, std::string name);
  ~NSNetService();
  NSNetService(const NSNetService&) = delete;
  NSNetService& operator=(const NSNetService&) = delete;

  const std::string& domain() const { return domain_; }
  const std::string& type() const { return type_; }
  const std::string& name() const { return name_; }
  // Set once resolved.
  const std::optional<std::string>& hostName() const { return hostName_; }
  int64_t port() const { return port_; }  // -1 until resolved
  const std::optional<std::string>& TXTRecordData() const { return txtRecord_; }

  void setDelegate(std::weak_ptr<NSNetServiceDelegate> delegate) { delegate_ = delegate; }
  // Resolves the service (again, when resolved already); one resolution at a time.
  void resolveWithTimeout(double seconds);
  // Stops a resolution; its delegate hears nothing more of it.
  void stop();

  // The TXT record's entries, key → value bytes: "key=value" gives the value, a key alone an
  // empty value; for a key given twice the first entry counts; empty entries and entries that
  // begin with "=" are left out; an entry that runs past the end ends the record there.
  static std::map<std::string, std::string> dictionaryFromTXTRecordData(std::string_view txt);

  // Test inspection: sets what a resolution found, as a source would.
  void setResolvedForTests(std::string hostName, int64_t port, std::optional<std::string> txt);

 private:
  void finishResolve(uint64_t generation, const std::optional<DNSSDResolution>& result);

  const std::string domain_;
  const std::string type_;
  const std::string name_;
  std::optional<std::string> hostName_;
  int64_t port_ = -1;
  std::optional<std::string> txtRecord_;
  std::weak_ptr<NSNetServiceDelegate> delegate_;
  std::unique_ptr<DNSSDSource::Operation> resolving_;
  uint64_t generation_ = 0;  // bumped by every resolve and stop
};

class NSNetServiceBrowser final : public std::enable_shared_from_this<NSNetServiceBrowser> {
 public:
  static std::shared_ptr<NSNetServiceBrowser> make();
  struct Private {};
  explicit NSNetServiceBrowser(Private) {}
  ~NSNetServiceBrowser();
  NSNetServiceBrowser(const NSNetServiceBrowser&) = delete;
  NSNetServiceBrowser& operator=(const NSNetServiceBrowser&) = delete;

  void setDelegate(std::weak_ptr<NSNetServiceBrowserDelegate> delegate) { delegate_ = delegate; }
  // Starts searching (a search already running is stopped first).
  void searchForServicesOfType(const std::string& type, const std::string& domain);
  void stop();
  bool isSearching() const { return searching_ != nullptr; }

 private:
  std::weak_ptr<NSNetServiceBrowserDelegate> delegate_;
  std::unique_ptr<DNSSDSource::Operation> searching_;
  uint64_t generation_ = 0;
};

}  // namespace platform
