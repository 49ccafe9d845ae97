// How a URL session behaves: ephemeral or background, and its time-outs.
//
// Models NSURLSessionConfiguration as a value. Every session of the stand-in keeps no cache,
// no cookies and no credentials, so the ephemeral configuration ("nothing is stored on the
// device") and the default one behave alike. A background configuration names the session
// whose download tasks outlive the program (NSURLSession.h).
// Time-outs are seconds of the process clock: `timeoutIntervalForRequest` is the longest wait
// for the next bytes of an answer when the request names none; `timeoutIntervalForResource`
// the longest a whole transfer may take.
// Not modelled: cellular access, discretionary transfers, HTTP pipelining, proxies, protocol
// classes, additional headers, maximum connections per host (transfers to one host run side by
// side).
// Thread contract: a value; any thread.
#pragma once

#include <optional>
#include <string>

namespace platform {

struct NSURLSessionConfiguration {
  static NSURLSessionConfiguration defaultSessionConfiguration() { return {}; }
  static NSURLSessionConfiguration ephemeralSessionConfiguration() {
    NSURLSessionConfiguration configuration;
    configuration.ephemeral = true;
    return configuration;
  }
  static NSURLSessionConfiguration backgroundSessionConfigurationWithIdentifier(
      std::string identifier) {
    NSURLSessionConfiguration configuration;
    configuration.identifier = std::move(identifier);
    return configuration;
  }

  bool isBackground() const { return identifier.has_value(); }

  // The background session's identifier; nothing for other sessions.
  std::optional<std::string> identifier;
  bool ephemeral = false;
  double timeoutIntervalForRequest = 60;
  double timeoutIntervalForResource = 7 * 24 * 3600;
};

}  // namespace platform
