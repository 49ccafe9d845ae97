// Shell services for tests: every call recorded as one line ("startMapKit(1)",
// "setAnalyticsOptOut(true)", "sendAnalyticsEvent(Navigation,Opened side menu,,0)",
// "sendScreenView(RestaurantView)", …), with settable answers.
// Thread contract: main thread only, as the shell's services.
#pragma once

#include <string>
#include <vector>

#include "app/ShellServices.h"

namespace test {

// Stands in for the shell's services in tests. Each void call appends one text line to `calls`, in
// call order, while the query methods answer from public fields the test sets beforehand. Besides
// the log, only setAnalyticsOptOut keeps state, in `optedOut`.
class RecordingShellServices final : public ShellServices {
 public:
  void startMapKit(int connectivityMode) override {
    calls.push_back("startMapKit(" + std::to_string(connectivityMode) + ")");
  }
  void cancelLocationUpdates() override { calls.push_back("cancelLocationUpdates"); }
  // Logs the call even when configurationSucceeds is false, so a test can see that a failed
  // configuration was still attempted.
  bool configureAnalytics() override {
    calls.push_back("configureAnalytics");
    return configurationSucceeds;
  }
  // Queries answer from the fields without adding to `calls`, so an expected call list never
  // includes them.
  bool hasAnalyticsReporter() const override { return reporter; }
  void reportUncaughtExceptions() override { calls.push_back("reportUncaughtExceptions"); }
  void setAnalyticsOptOut(bool optOut) override {
    optedOut = optOut;
    calls.push_back(std::string("setAnalyticsOptOut(") + (optOut ? "true" : "false") + ")");
  }
  bool hasDefaultTracker() const override { return tracker; }
  void sendAnalyticsEvent(const AnalyticsEvent& event) override {
    // An empty label leaves two commas side by side: category Navigation, action "Opened side
    // menu", label "" and value 0 give "sendAnalyticsEvent(Navigation,Opened side menu,,0)".
    calls.push_back("sendAnalyticsEvent(" + event.category + "," + event.action + "," +
                    event.label + "," + std::to_string(event.value) + ")");
  }
  void sendScreenView(const std::string& screenName) override {
    calls.push_back("sendScreenView(" + screenName + ")");
  }
  std::string localizedModel() const override { return model; }
  void removeAllCachedURLResponses() override { calls.push_back("removeAllCachedURLResponses"); }

  // Answers.
  bool configurationSucceeds = true;
  bool reporter = true;
  bool tracker = true;
  std::string model = "iPhone";

  // What happened.
  std::vector<std::string> calls;
  bool optedOut = false;
};

}  // namespace test
