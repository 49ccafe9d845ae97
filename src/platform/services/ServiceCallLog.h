// Test inspection: one log of the calls the app makes on the platform services, in order.
//
// The map kit, the positioner, the location manager and the usage-analytics reporter each add
// one line per call ("SKMapsService.startWithAPIKey(connectivityMode: 1)",
// "CLLocationManager.stopUpdatingLocation", "AnalyticsReporter.setOptOut(true)", …), so a test
// can compare the order of a whole launch with one assertion. Secrets passed to a service (the
// map kit's key) never appear in a line. The reset hook empties the log. A long-running program
// keeps only the newest kMaxRecorded lines (appendRecorded), as do the services' own histories.
// Thread contract: any thread (internally locked).
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

namespace platform {

inline constexpr size_t kMaxRecorded = 10'000;

// Appends to a test-inspection history, dropping the oldest tenth once it is full.
template <typename T>
void appendRecorded(std::vector<T>& history, std::type_identity_t<T> item) {
  if (history.size() >= kMaxRecorded) {
    history.erase(history.begin(), history.begin() + kMaxRecorded / 10);
  }
  history.push_back(std::move(item));
}

void recordServiceCall(std::string line);
std::vector<std::string> serviceCalls();
void clearServiceCalls();

}  // namespace platform
