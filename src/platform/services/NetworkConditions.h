// The device's network link, as the URL sessions see it.
//
// Models what the platform's networking observes of the outside world beyond the servers
// themselves: whether the device is online at all (offline, new and running transfers fail
// with the platform's "not connected to the Internet" error) and an optional limit on the
// receiving speed of each transfer (the developer setting that conditions the network link).
// The connectivity monitor reads the same state. The reset hook puts the device online with
// no limit.
// Not modelled: cellular versus Wi-Fi, latency, packet loss, per-host reachability.
// Thread contract: any thread.
#pragma once

#include <cstdint>

namespace platform {

void setNetworkOnline(bool online);
bool isNetworkOnline();

// Bytes per second each transfer may receive; 0 means no limit.
void setNetworkReceiveLimit(int64_t bytesPerSecond);
int64_t networkReceiveLimit();

}  // namespace platform
