/*
 * Resolves a reference by letting libcurl parse the base, then setting the reference over that
 * parsed base and reading the merged address back, which NSURL then checks.
 */
#include "platform/services/URLResolution.h"

#include <curl/curl.h>

#include <memory>
#include <string>

namespace platform {

namespace {

struct HandleCloser {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};

}  // namespace

std::optional<NSURL> URLByResolvingReference(std::string_view reference, const NSURL& base) {
  // Both texts must first pass NSURL's own check, so libcurl's leniency cannot turn a malformed
  // reference or a relative base into a result.
  if (!base.isAbsolute() || !NSURL::URLWithString(reference)) return std::nullopt;
  std::unique_ptr<CURLU, HandleCloser> handle(curl_url());
  if (!handle) return std::nullopt;
  constexpr unsigned kFlags = CURLU_NON_SUPPORT_SCHEME;
  if (curl_url_set(handle.get(), CURLUPART_URL, base.absoluteString().c_str(), kFlags) !=
      CURLUE_OK) {
    return std::nullopt;
  }
  // A reference set over a URL is resolved against it.
  const std::string text(reference);
  if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), kFlags) != CURLUE_OK) {
    return std::nullopt;
  }
  char* resolved = nullptr;
  if (curl_url_get(handle.get(), CURLUPART_URL, &resolved, 0) != CURLUE_OK) return std::nullopt;
  const std::string result = resolved;
  curl_free(resolved);
  // The merged text goes through NSURL again, and a result it rejects gives nothing.
  return NSURL::URLWithString(result);
}

}  // namespace platform
