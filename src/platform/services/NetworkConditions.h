// The device's network link, as the URL sessions see it.
//
// Models what the platform's networking observes of the outside world beyond the servers
// themselves: whether the device is online at all (offline, new and running transfers fail
// with the platform's "not connected to the Internet" error) and an optional limit on the
// receiving speed of each transfer (the developer setting that conditions the network link).
// The connectivity monitor (Reachability.h) reads the same state and hears its changes.
// The network's name server answers the device's lookups of host names. By default that is the
// machine's own resolver. Tests put the device on a network whose name server refuses every
// name or answers none, so that "host not found" and "timed out" arise without a lookup
// leaving the machine: URLTransferEngine.h says what a transfer then does. The environment
// variable ZARBUTO_NAME_SERVER ("refusing" or "silent") chooses it for the program.
// The reset hook puts the device online with no limit, the system's certificates and the name
// server the environment chooses, and forgets the observers.
// Not modelled: cellular versus Wi-Fi, latency, packet loss, per-host reachability.
// Thread contract: any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Puts the device online or offline; when that changes the state, calls every observer with the
// new state, on the calling thread, after the change.
void setNetworkOnline(bool online);
bool isNetworkOnline();

// Adds an observer of the device going online or offline; returns its token (never 0).
uint64_t addNetworkObserver(std::function<void(bool online)> observer);
// Removes an observer; an unknown token is ignored. It may be called once more by a change
// that is already under way on another thread.
void removeNetworkObserver(uint64_t token);

// Bytes per second each transfer may receive; 0 means no limit.
void setNetworkReceiveLimit(int64_t bytesPerSecond);
int64_t networkReceiveLimit();

enum class NameServer {
  system,    // the machine's resolver
  refusing,  // every name is unknown
  silent,    // no lookup is ever answered
};
void setNameServer(NameServer server);
NameServer nameServer();

// Test-only: the device trusts the certificates of this PEM file instead of the system's (a
// test server's self-signed one); "" (the reset state) trusts the system's again.
void setTrustedCertificatesForTests(std::string pemPath);
std::string trustedCertificatesForTests();

}  // namespace platform
