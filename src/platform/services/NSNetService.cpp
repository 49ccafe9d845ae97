/*
 * Turns the DNS-SD source's callbacks into delegate calls on the main queue. Both classes keep the
 * operation handle of their current work and a generation counter. Every stop, and each new
 * resolve or search (which stops first), drops the handle and bumps the counter. Each queued
 * delegate call captures the generation and a weak pointer, and is dropped if the object is gone,
 * the generation has moved on or no operation runs, so stopped or restarted work reports nothing
 * stale. Type and domain are stored with their final dots but handed to the source without them.
 */
#include "platform/services/NSNetService.h"

#include "platform/foundation/RunLoop.h"
#include "platform/services/LocalHostNames.h"

namespace platform {
namespace {

std::string withoutFinalDot(std::string text) {
  if (text.ends_with('.')) text.pop_back();
  return text;
}

// An empty string stays empty rather than becoming "."; "local" becomes "local.".
std::string withFinalDot(std::string text) {
  if (!text.empty() && !text.ends_with('.')) text.push_back('.');
  return text;
}

// Any code other than the time-out is reported with the text "not found".
NSError netServicesError(int64_t code) {
  return NSError::make(kNSNetServicesErrorDomain, code,
                       code == kNSNetServicesTimeoutError ? "timed out" : "not found");
}

}  // namespace

// --- NSNetService ----------------------------------------------------------------------------

std::shared_ptr<NSNetService> NSNetService::make(std::string domain, std::string type,
                                                 std::string name) {
  return std::make_shared<NSNetService>(Private{}, std::move(domain), std::move(type),
                                        std::move(name));
}

NSNetService::NSNetService(Private, std::string domain, std::string type, std::string name)
    : domain_(withFinalDot(std::move(domain))),
      type_(withFinalDot(std::move(type))),
      name_(std::move(name)) {}

NSNetService::~NSNetService() = default;

void NSNetService::resolveWithTimeout(double seconds) {
  // stop drops an earlier resolution and bumps generation_, so its late answer or time-out is
  // ignored. The new generation is read only after that.
  stop();
  const uint64_t generation = generation_;
  std::weak_ptr<NSNetService> weak = weak_from_this();
  resolving_ =
      dnssdSource()->resolve({name_, withoutFinalDot(type_), withoutFinalDot(domain_)},
                             [weak, generation](const std::optional<DNSSDResolution>& result) {
                               // The source may answer inside resolve itself. Posting to the main
                               // queue keeps the delegate call from running inline, and the weak
                               // pointer lets a released service drop the answer.
                               mainQueue().async([weak, generation, result] {
                                 if (auto self = weak.lock())
                                   self->finishResolve(generation, result);
                               });
                             });
  // A time-out: no answer waits for it.
  asyncAfterUnawaited(seconds, [weak, generation] {
    auto self = weak.lock();
    // The time-out acts only if this same resolution still runs. An answer that came first has
    // reset resolving_ and bumped the generation, so the time-out returns here.
    if (!self || self->generation_ != generation || !self->resolving_) return;
    self->resolving_.reset();
    ++self->generation_;
    if (auto delegate = self->delegate_.lock()) {
      delegate->netServiceDidNotResolve(*self, netServicesError(kNSNetServicesTimeoutError));
    }
  });
}

void NSNetService::finishResolve(uint64_t generation,
                                 const std::optional<DNSSDResolution>& result) {
  // Whichever of the answer and the time-out comes first wins; the other finds resolving_ empty or
  // the generation changed.
  if (generation != generation_ || !resolving_) return;
  resolving_.reset();
  ++generation_;
  std::shared_ptr<NSNetServiceDelegate> delegate = delegate_.lock();
  if (!result) {
    if (delegate)
      delegate->netServiceDidNotResolve(*this, netServicesError(kNSNetServicesNotFoundError));
    return;
  }
  // The source's host name is stored with a final dot. LocalHostNames strips that dot, so both
  // spellings reach the remembered address.
  hostName_ = withFinalDot(result->hostName);
  port_ = result->port;
  txtRecord_ = result->txtRecord;
  // An empty address is not remembered, so that host is still resolved as usual.
  if (!result->address.empty()) rememberLocalHostName(result->hostName, result->address);
  if (delegate) delegate->netServiceDidResolveAddress(*this);
}

void NSNetService::stop() {
  resolving_.reset();
  ++generation_;
}

void NSNetService::setResolvedForTests(std::string hostName, int64_t port,
                                       std::optional<std::string> txt) {
  hostName_ = std::move(hostName);
  port_ = port;
  txtRecord_ = std::move(txt);
}

std::map<std::string, std::string> NSNetService::dictionaryFromTXTRecordData(std::string_view txt) {
  std::map<std::string, std::string> entries;
  size_t i = 0;
  while (i < txt.size()) {
    const size_t length = static_cast<unsigned char>(txt[i]);
    // Each entry is a length byte followed by that many bytes, and i < txt.size() keeps the
    // subtraction from wrapping. For "\x03a=b" the length is 3 and the entry is "a=b", giving key
    // "a" and value "b"; a length running past the end stops parsing.
    if (length > txt.size() - i - 1) break;
    const std::string_view entry = txt.substr(i + 1, length);
    i += 1 + length;
    const size_t equals = entry.find('=');
    const std::string_view key = entry.substr(0, equals);
    // An entry of length 0, or one starting with "=", has an empty key and is skipped; i has
    // already moved past it.
    if (key.empty()) continue;
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : entry.substr(equals + 1);
    entries.emplace(std::string(key), std::string(value));  // the first entry of a key counts
  }
  return entries;
}

// --- NSNetServiceBrowser ------------------------------------------------------------------------

std::shared_ptr<NSNetServiceBrowser> NSNetServiceBrowser::make() {
  return std::make_shared<NSNetServiceBrowser>(Private{});
}

NSNetServiceBrowser::~NSNetServiceBrowser() = default;

void NSNetServiceBrowser::searchForServicesOfType(const std::string& type,
                                                  const std::string& domain) {
  stop();
  const uint64_t generation = generation_;
  std::weak_ptr<NSNetServiceBrowser> weak = weak_from_this();
  // Runs `step` with the browser and its delegate on the main queue, while this search runs.
  auto post = [weak, generation](
                  std::function<void(NSNetServiceBrowser&, NSNetServiceBrowserDelegate&)> step) {
    mainQueue().async([weak, generation, step = std::move(step)] {
      auto self = weak.lock();
      // The check runs when the step runs, not when it is posted, so a browser stopped, restarted
      // or released in between drops the step.
      if (!self || self->generation_ != generation || !self->searching_) return;
      if (auto delegate = self->delegate_.lock()) step(*self, *delegate);
    });
  };
  DNSSDSource::BrowseEvents events;
  // Each found or removed name becomes a new NSNetService object, so a removal never hands back
  // the object of the earlier find. moreComing is passed as false.
  events.found = [post](const DNSSDServiceName& found) {
    post([found](NSNetServiceBrowser& browser, NSNetServiceBrowserDelegate& delegate) {
      delegate.netServiceBrowserDidFindService(
          browser, NSNetService::make(found.domain, found.type, found.name), false);
    });
  };
  events.removed = [post](const DNSSDServiceName& removed) {
    post([removed](NSNetServiceBrowser& browser, NSNetServiceBrowserDelegate& delegate) {
      delegate.netServiceBrowserDidRemoveService(
          browser, NSNetService::make(removed.domain, removed.type, removed.name), false);
    });
  };
  events.failed = [post](const std::string& message) {
    post([message](NSNetServiceBrowser& browser, NSNetServiceBrowserDelegate& delegate) {
      delegate.netServiceBrowserDidNotSearch(
          browser, NSError::make(kNSNetServicesErrorDomain, -72000, message));
    });
  };
  // searching_ is set only after browse returns. The source's immediate callbacks were only
  // posted, so by the time they run the search counts as running.
  searching_ = dnssdSource()->browse(withoutFinalDot(type), withoutFinalDot(domain), events);
  post([](NSNetServiceBrowser& browser, NSNetServiceBrowserDelegate& delegate) {
    delegate.netServiceBrowserWillSearch(browser);
  });
}

void NSNetServiceBrowser::stop() {
  searching_.reset();
  // Destroying the handle removes the search from the source, and the bump discards events already
  // queued.
  ++generation_;
}

}  // namespace platform
