/*
 * AvahiSource creates one threaded event loop and one daemon client lazily, under its mutex_, at
 * the first browse or resolve, and registers a worker-end step that stops the loop. Each browse or
 * resolve allocates a context that is passed to avahi as userdata. The returned operation owns
 * both that context and the avahi object, and frees the avahi object under the event-loop lock, so
 * no callback can touch a destroyed context. browseCallback counts sightings so each service is
 * reported found or removed once. resolveCallback completes at most once. When connecting fails,
 * the caller is told synchronously and receives a NothingRunning operation.
 */
#include "platform/services/AvahiDNSSD.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/TestHooks.h"
#include "platform/foundation/WorkerEnd.h"

namespace platform {
namespace {

// Cleared by a reset hook, so a test reset lets the "no avahi daemon" line appear again.
std::atomic<bool> unavailableLogged{false};

class AvahiSource;

// A browse: the browser object and the count of sightings per service (interfaces and address
// families each report it).
struct BrowseContext {
  DNSSDSource::BrowseEvents events;
  // Keyed by "domain type name"; a service seen on several interfaces or address families counts
  // once per sighting.
  std::map<std::string, int> sightings;
};

struct ResolveContext {
  DNSSDSource::ResolveCompletion completion;
  // Makes the completion fire at most once, even if avahi calls the resolver callback again.
  bool done = false;
};

class AvahiSource final : public DNSSDSource, public std::enable_shared_from_this<AvahiSource> {
 public:
  // The loop thread is stopped first so no callback runs while the client is freed. The client is
  // freed before the poll it was created on.
  ~AvahiSource() override {
    if (poll_ != nullptr) avahi_threaded_poll_stop(poll_);
    if (client_ != nullptr) avahi_client_free(client_);
    if (poll_ != nullptr) avahi_threaded_poll_free(poll_);
  }

  std::unique_ptr<Operation> browse(const std::string& type, const std::string& domain,
                                    BrowseEvents events) override;
  std::unique_ptr<Operation> resolve(const DNSSDServiceName& service,
                                     ResolveCompletion completion) override;

  // Runs `fn` with the client under the event loop's lock; false when no daemon answers.
  template <typename Fn>
  bool withClient(std::string& failure, Fn fn) {
    // mutex_ serializes connecting. avahi_threaded_poll_lock is needed to call avahi from any
    // thread other than the loop's own thread.
    std::lock_guard lock(mutex_);
    if (!connect(failure)) return false;
    avahi_threaded_poll_lock(poll_);
    fn(client_);
    avahi_threaded_poll_unlock(poll_);
    return true;
  }
  void locked(const std::function<void()>& fn) {
    std::lock_guard lock(mutex_);
    // With no event loop, no browser or resolver exists that a callback could race with, so fn
    // runs directly.
    if (poll_ == nullptr) return fn();
    avahi_threaded_poll_lock(poll_);
    fn();
    avahi_threaded_poll_unlock(poll_);
  }

 private:
  // REQUIRES: mutex_ held.
  bool connect(std::string& failure) {
    // A failed attempt keeps whatever poll was created, and the next browse or resolve tries
    // again.
    if (client_ != nullptr) return true;
    if (poll_ == nullptr) poll_ = avahi_threaded_poll_new();
    if (poll_ == nullptr) {
      failure = "no event loop";
      return false;
    }
    int error = 0;
    client_ = avahi_client_new(avahi_threaded_poll_get(poll_), AvahiClientFlags(0), nullptr,
                               nullptr, &error);
    if (client_ == nullptr) {
      failure = avahi_strerror(error);
      return false;
    }
    if (avahi_threaded_poll_start(poll_) < 0) {
      // If the loop fails to start, the client is dropped but the poll is kept, so a later call
      // retries from avahi_client_new.
      avahi_client_free(client_);
      client_ = nullptr;
      failure = "the event loop did not start";
      return false;
    }
    // The event loop's thread runs the browse and resolve callbacks: it stops with the other
    // workers when the process ends.
    addWorkerEndStep(WorkerEndStage::services,
                     [weak = std::weak_ptr<AvahiSource>(shared_from_this())] {
                       // A weak pointer, so the step neither keeps the source alive nor touches
                       // one already destroyed. It is registered once per successful connection,
                       // because client_ then stays non-null.
                       if (auto source = weak.lock()) source->stopEventLoop();
                     });
    return true;
  }

  void stopEventLoop() {
    std::lock_guard lock(mutex_);
    if (poll_ != nullptr) avahi_threaded_poll_stop(poll_);
  }

  std::mutex mutex_;
  AvahiThreadedPoll* poll_ = nullptr;  // guarded by mutex_
  AvahiClient* client_ = nullptr;      // guarded by mutex_
};

class BrowseOperation final : public DNSSDSource::Operation {
 public:
  BrowseOperation(std::shared_ptr<AvahiSource> source, std::unique_ptr<BrowseContext> context)
      : source_(std::move(source)), context_(std::move(context)) {}
  ~BrowseOperation() override {
    // The destructor body runs before the members are destroyed. The browser is therefore freed
    // while context_ still exists, and source_ keeps the poll alive for the lock.
    if (browser_ != nullptr) source_->locked([this] { avahi_service_browser_free(browser_); });
  }
  AvahiServiceBrowser* browser_ = nullptr;

 private:
  std::shared_ptr<AvahiSource> source_;
  std::unique_ptr<BrowseContext> context_;
};

class ResolveOperation final : public DNSSDSource::Operation {
 public:
  ResolveOperation(std::shared_ptr<AvahiSource> source, std::unique_ptr<ResolveContext> context)
      : source_(std::move(source)), context_(std::move(context)) {}
  ~ResolveOperation() override {
    if (resolver_ != nullptr) source_->locked([this] { avahi_service_resolver_free(resolver_); });
  }
  AvahiServiceResolver* resolver_ = nullptr;

 private:
  std::shared_ptr<AvahiSource> source_;
  std::unique_ptr<ResolveContext> context_;
};

// Returned when nothing was started; destroying it has nothing to free.
class NothingRunning final : public DNSSDSource::Operation {};

void browseCallback(AvahiServiceBrowser*, AvahiIfIndex, AvahiProtocol, AvahiBrowserEvent event,
                    const char* name, const char* type, const char* domain, AvahiLookupResultFlags,
                    void* userdata) {
  auto* context = static_cast<BrowseContext*>(userdata);
  if (event == AVAHI_BROWSER_FAILURE) {
    // The browse's context stays in place; only the caller is told.
    if (context->events.failed) context->events.failed("the avahi daemon stopped browsing");
    return;
  }
  if (event != AVAHI_BROWSER_NEW && event != AVAHI_BROWSER_REMOVE) return;
  const DNSSDServiceName service{name, type, domain};
  const std::string key = service.domain + " " + service.type + " " + service.name;
  int& count = context->sightings[key];
  if (event == AVAHI_BROWSER_NEW) {
    // A service seen over IPv4 and IPv6 reaches count 2 but is reported found once. Its two REMOVE
    // events bring it back to 0, and only then is it reported removed.
    if (++count == 1 && context->events.found) context->events.found(service);
  } else if (count > 0) {
    if (--count == 0) {
      context->sightings.erase(key);
      if (context->events.removed) context->events.removed(service);
    }
  }
}

void resolveCallback(AvahiServiceResolver*, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                     const char*, const char*, const char*, const char* hostName,
                     const AvahiAddress* address, uint16_t port, AvahiStringList* txt,
                     AvahiLookupResultFlags, void* userdata) {
  auto* context = static_cast<ResolveContext*>(userdata);
  if (context->done) return;
  context->done = true;
  if (event != AVAHI_RESOLVER_FOUND) {
    context->completion(std::nullopt);
    return;
  }
  DNSSDResolution resolution;
  resolution.hostName = hostName != nullptr ? hostName : "";
  resolution.port = port;
  // The TXT strings are serialized into a 65536-byte buffer; used is the number of bytes written,
  // and only those are kept.
  std::vector<char> bytes(65536);
  const size_t used = avahi_string_list_serialize(txt, bytes.data(), bytes.size());
  resolution.txtRecord.assign(bytes.data(), used);
  if (address != nullptr) {
    char text[AVAHI_ADDRESS_STR_MAX] = {};
    // The address is set only when formatting succeeds; otherwise it keeps its default.
    if (avahi_address_snprint(text, sizeof text, address) != nullptr) resolution.address = text;
  }
  context->completion(resolution);
}

void logUnavailableOnce(const std::string& failure) {
  static std::once_flag once;
  // The reset hook is registered on the first call only.
  std::call_once(once, [] { addResetHook([] { unavailableLogged = false; }); });
  if (!unavailableLogged.exchange(true)) {
    log("DNS-SD: no avahi daemon answers (" + failure + "); no services will be found");
  }
}

std::unique_ptr<DNSSDSource::Operation> AvahiSource::browse(const std::string& type,
                                                            const std::string& domain,
                                                            BrowseEvents events) {
  auto context = std::make_unique<BrowseContext>();
  context->events = events;
  // The pointer stays valid after the unique_ptr moves into the operation, because the heap object
  // itself does not move.
  BrowseContext* userdata = context.get();  // lives as long as the operation
  auto operation = std::make_unique<BrowseOperation>(shared_from_this(), std::move(context));
  std::string failure;
  // The lambda runs with both mutex_ and the event-loop lock held, so a callback cannot run before
  // browser_ is stored.
  const bool connected = withClient(failure, [&](AvahiClient* client) {
    operation->browser_ =
        avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type.c_str(),
                                  domain.c_str(), AvahiLookupFlags(0), &browseCallback, userdata);
    if (operation->browser_ == nullptr) failure = avahi_strerror(avahi_client_errno(client));
  });
  // Logs only when the daemon could not be reached, not when creating the browser failed.
  if (!connected) logUnavailableOnce(failure);
  if (!connected || operation->browser_ == nullptr) {
    // Both failure kinds reach the caller's failed handler synchronously, before browse returns.
    if (events.failed) events.failed(failure);
    return std::make_unique<NothingRunning>();
  }
  return operation;
}

std::unique_ptr<DNSSDSource::Operation> AvahiSource::resolve(const DNSSDServiceName& service,
                                                             ResolveCompletion completion) {
  auto context = std::make_unique<ResolveContext>();
  context->completion = completion;
  ResolveContext* userdata = context.get();  // lives as long as the operation
  auto operation = std::make_unique<ResolveOperation>(shared_from_this(), std::move(context));
  std::string failure;
  const bool connected = withClient(failure, [&](AvahiClient* client) {
    // IPv4 is used both for the lookup and for the requested address, as the header explains.
    operation->resolver_ = avahi_service_resolver_new(
        client, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, service.name.c_str(), service.type.c_str(),
        service.domain.c_str(), AVAHI_PROTO_INET, AvahiLookupFlags(0), &resolveCallback, userdata);
  });
  if (!connected || operation->resolver_ == nullptr) {
    // The completion runs synchronously on the caller's thread when nothing could be started.
    completion(std::nullopt);
    return std::make_unique<NothingRunning>();
  }
  return operation;
}

}  // namespace

// A shared_ptr is required, because browse, resolve and connect call shared_from_this.
std::shared_ptr<DNSSDSource> makeAvahiDNSSD() {
  return std::make_shared<AvahiSource>();
}

}  // namespace platform
