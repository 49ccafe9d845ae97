// An address as the transfers read it: libcurl's own URL parser (its URL API) decides the scheme,
// host and port, so what the app checks about an address is what a transfer of it would use.
//
// libcurl is more lenient than RFC 3986: it takes "https:/host/x" and "https:///host/x" as
// "https://host/x" and upper-case schemes, where NSURL (NSURL.h) reads the first as a path
// without a host. A transfer goes by this reading, never by how the text begins. The scheme is
// not guessed: a text without one gives nothing, as does one libcurl cannot parse.
// Thread contract: pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct TransferURL {
  std::string scheme;  // lower case
  std::string host;    // "" when the address has none ("file:///x")
  std::optional<int> port;
  std::string text;  // the address as libcurl writes it back ("https://host/x")
};

std::optional<TransferURL> parseTransferURL(std::string_view text);

}  // namespace platform
