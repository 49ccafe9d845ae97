// The DNS-SD source over the avahi daemon of this machine, through avahi's native client
// library (libavahi-client) and its threaded event loop.
//
// The first browse or resolve connects to the daemon (over the system D-Bus). When that fails
// (no daemon, no bus), browsing finds nothing: the browse reports the failure to its caller,
// and the console says so once per process ("DNS-SD: no avahi daemon answers (…); no services
// will be found"). Resolution goes over IPv4 and asks for an IPv4 address of the host (avahi
// publishes a host's IPv4 address over IPv4 only, and an IPv6 link-local address would need its
// interface to be reached).
// Thread contract: any thread; callbacks run on avahi's event-loop thread.
#pragma once

#include <memory>

#include "platform/services/DNSServiceDiscovery.h"

namespace platform {

std::shared_ptr<DNSSDSource> makeAvahiDNSSD();

}  // namespace platform
