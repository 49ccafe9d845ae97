// A URL request: the address, the cache policy, the time-out and the HTTP method and headers.
//
// Models NSURLRequest as a value. The stand-in keeps no URL cache at all, so every cache policy
// loads from the network; the policy is kept so that callers' choices can be read back.
// The time-out is the longest wait for the next bytes of the answer (or for the connection),
// in seconds of the process clock; 0 or less means the session configuration's.
// Not modelled: bodies, cookies policy, network service types, main document URLs.
// Thread contract: a value; any thread.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/NSURL.h"

namespace platform {

enum class NSURLRequestCachePolicy {
  useProtocolCachePolicy = 0,
  reloadIgnoringLocalCacheData = 1,
  returnCacheDataElseLoad = 2,
  returnCacheDataDontLoad = 3,
};

struct NSURLRequest {
  explicit NSURLRequest(
      NSURL url, NSURLRequestCachePolicy policy = NSURLRequestCachePolicy::useProtocolCachePolicy,
      double timeout = 60)
      : URL(std::move(url)), cachePolicy(policy), timeoutInterval(timeout) {}

  NSURL URL;
  NSURLRequestCachePolicy cachePolicy;
  double timeoutInterval;
  std::string HTTPMethod = "GET";
  // Extra header lines, sent in this order.
  std::vector<std::pair<std::string, std::string>> HTTPHeaderFields{};
};

}  // namespace platform
