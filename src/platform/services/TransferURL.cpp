#include "platform/services/TransferURL.h"

#include <curl/curl.h>

#include <memory>

#include "platform/foundation/AsciiCase.h"

namespace platform {
namespace {

struct HandleFree {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};

// One part of the parsed address; nothing when it has none.
std::optional<std::string> part(CURLU* handle, CURLUPart which, unsigned flags = 0) {
  char* value = nullptr;
  if (curl_url_get(handle, which, &value, flags) != CURLUE_OK || value == nullptr) {
    return std::nullopt;
  }
  std::string out(value);
  curl_free(value);
  return out;
}

}  // namespace

std::optional<TransferURL> parseTransferURL(std::string_view text) {
  const std::unique_ptr<CURLU, HandleFree> handle(curl_url());
  if (!handle) return std::nullopt;
  // A copy: the parser wants a terminated text. Any scheme is read, so that the caller can
  // name the one it refuses.
  const std::string address(text);
  if (curl_url_set(handle.get(), CURLUPART_URL, address.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
      CURLUE_OK) {
    return std::nullopt;
  }
  TransferURL out;
  std::optional<std::string> scheme = part(handle.get(), CURLUPART_SCHEME);
  std::optional<std::string> written = part(handle.get(), CURLUPART_URL);
  if (!scheme || !written) return std::nullopt;
  out.scheme = asciiLowercased(std::move(*scheme));
  out.text = std::move(*written);
  out.host = part(handle.get(), CURLUPART_HOST).value_or("");
  if (const std::optional<std::string> port = part(handle.get(), CURLUPART_PORT)) {
    out.port = std::stoi(*port);  // libcurl accepts only digits in the range of a port
  }
  return out;
}

}  // namespace platform
