// Host names on the local network that DNS-SD resolution found (".local" names), with their
// addresses.
//
// Models the platform's multicast name resolution as far as the URL sessions need it: once a
// network service has resolved (NSNetService.h), an address naming its host reaches the
// address the resolution gave, whether the host name is written with its final dot or without.
// Other host names are resolved as usual. The reset hook forgets every name.
// Thread contract: any thread.
#pragma once

#include <optional>
#include <string>

namespace platform {

void rememberLocalHostName(const std::string& hostName, const std::string& address);
// The address of a remembered host name (final dot or not), or nothing.
std::optional<std::string> localHostAddress(const std::string& hostName);

}  // namespace platform
