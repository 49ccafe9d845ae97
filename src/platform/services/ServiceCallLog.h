// Test inspection: one log of the calls the app makes on the platform services, in order.
//
// The map kit, the positioner, the location manager and the usage-analytics reporter each add
// one line per call ("SKMapsService.startWithAPIKey(connectivityMode: 1)",
// "CLLocationManager.stopUpdatingLocation", "AnalyticsReporter.setOptOut(true)", …), so a test
// can compare the order of a whole launch with one assertion. Secrets passed to a service (the
// map kit's key) never appear in a line. The reset hook empties the log.
// Thread contract: any thread (internally locked).
#pragma once

#include <string>
#include <vector>

namespace platform {

void recordServiceCall(std::string line);
std::vector<std::string> serviceCalls();
void clearServiceCalls();

}  // namespace platform
