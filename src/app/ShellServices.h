// The platform services the app shell reaches beyond the user interface: the map kit started at
// launch, location updates stopped at launch, the usage-analytics reporter, the device's model
// name and the shared URL cache.
//
// The shell asks them through this interface. The installed services are the platform's
// (PlatformShellServices) unless a test installs others (the tests' recording services record
// every call with settable answers). A test reset puts the platform's back.
// Thread contract: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AnalyticsEvent {
  std::string category;
  std::string action;
  std::string label;
  int64_t value = 0;
};

class ShellServices {
 public:
  // The map kit's offline connectivity mode.
  static constexpr int kMapConnectivityOffline = 1;

  virtual ~ShellServices() = default;

  // Starts the map kit with the deployment's key in the given connectivity mode.
  virtual void startMapKit(int connectivityMode) = 0;
  // Stops location updates: the map kit's positioner, then a new location manager (not kept).
  virtual void cancelLocationUpdates() = 0;

  // Configures the reporter from its service-information resource; false on a configuration
  // error.
  virtual bool configureAnalytics() = 0;
  // Whether the reporter's shared instance exists.
  virtual bool hasAnalyticsReporter() const = 0;
  virtual void reportUncaughtExceptions() = 0;
  virtual void setAnalyticsOptOut(bool optOut) = 0;
  virtual bool hasDefaultTracker() const = 0;
  virtual void sendAnalyticsEvent(const AnalyticsEvent& event) = 0;
  // Names the default tracker's screen and sends a screen view (nothing without a tracker).
  virtual void sendScreenView(const std::string& screenName) = 0;

  // The device's localised model name ("iPhone").
  virtual std::string localizedModel() const = 0;
  // Empties the platform's shared URL cache.
  virtual void removeAllCachedURLResponses() = 0;
};

// The platform's services: the map kit with the deployment setting "MapKitKey", its positioner
// and a location manager, the usage-analytics reporter and its default tracker, the device's
// model. The platform models no URL cache: emptying it is only recorded in the service call log.
class PlatformShellServices : public ShellServices {
 public:
  void startMapKit(int connectivityMode) override;
  void cancelLocationUpdates() override;
  bool configureAnalytics() override;
  bool hasAnalyticsReporter() const override;
  void reportUncaughtExceptions() override;
  void setAnalyticsOptOut(bool optOut) override;
  bool hasDefaultTracker() const override;
  void sendAnalyticsEvent(const AnalyticsEvent& event) override;
  void sendScreenView(const std::string& screenName) override;
  std::string localizedModel() const override;
  void removeAllCachedURLResponses() override;
};

// The installed services.
ShellServices& shellServices();
// Installs services (nullptr: the platform's).
void setShellServices(std::shared_ptr<ShellServices> services);
// Sends an event through the installed services' default tracker; nothing without one.
void sendTrackedEvent(const char* category, const char* action, const char* label, int64_t value);
