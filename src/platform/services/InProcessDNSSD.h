// A DNS-SD source inside the process, for tests: services that the test publishes, withdraws
// and decides the resolution of. Nothing is sent anywhere.
//
// Browsers of a type and domain hear of every published service of that type and domain (those
// published before the browse began at once), and of its withdrawal. Resolving a published
// service answers what the test published for it: a resolution, a failure, or nothing at all
// (the resolver's time-out then decides). Resolving a service that is not published fails.
// searchFails makes every later browse fail with the message.
// Thread contract: any thread; callbacks run on the calling thread (publish, withdraw, browse,
// resolve), outside the source's lock.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/DNSServiceDiscovery.h"

namespace platform {

class InProcessDNSSD final : public DNSSDSource,
                             public std::enable_shared_from_this<InProcessDNSSD> {
 public:
  enum class Answer { resolve, fail, never };

  // Publishes (or publishes again) a service. With Answer::resolve, resolving gives `resolution`.
  void publish(const DNSSDServiceName& service, const DNSSDResolution& resolution,
               Answer answer = Answer::resolve);
  void withdraw(const DNSSDServiceName& service);
  void searchFails(std::string message);

  // How many resolutions were asked for so far, and how many run now.
  size_t resolveCount() const;
  size_t runningResolutions() const;

  std::unique_ptr<Operation> browse(const std::string& type, const std::string& domain,
                                    BrowseEvents events) override;
  std::unique_ptr<Operation> resolve(const DNSSDServiceName& service,
                                     ResolveCompletion completion) override;

 private:
  struct Entry {
    DNSSDResolution resolution;
    Answer answer = Answer::resolve;
  };
  struct Browser {
    std::string type;
    std::string domain;
    BrowseEvents events;
  };
  class Handle;

  mutable std::mutex mutex_;
  std::vector<std::pair<DNSSDServiceName, Entry>> services_;  // guarded by mutex_
  std::map<uint64_t, Browser> browsers_;                      // guarded by mutex_
  std::optional<std::string> searchFailure_;                  // guarded by mutex_
  uint64_t nextId_ = 1;                                       // guarded by mutex_
  size_t resolveCount_ = 0;                                   // guarded by mutex_
  std::map<uint64_t, bool> resolutions_;                      // guarded by mutex_; running ones
};

}  // namespace platform
