// The map kit's entry point: starting the kit once, with the app's key and its settings.
//
// Models the SKMaps kit's SKMapsService and SKMapsInitSettings as far as the app uses them: the
// start call with the key and the connectivity mode, recorded in the service call log
// (ServiceCallLog.h) without the key. The key is the caller's (a deployment setting); the kit
// keeps it only to compare it (startedWithKey) and never prints, logs or returns it. A start
// without a key prints one console line that says so; a second start is recorded and otherwise
// ignored, as the kit starts once per process. The reset hook forgets the start.
// Not modelled: licence checks, map downloads and versions, online tiles, caches, the kit's
// own storage; the map view is SKMapView.h.
// Ownership: one instance for the process; it keeps a copy of the key.
// Thread contract: main thread only, except the inspection functions (any thread).
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class SKConnectivityMode : int { online = 0, offline = 1 };

struct SKMapsInitSettings {
  SKConnectivityMode connectivityMode = SKConnectivityMode::online;

  bool operator==(const SKMapsInitSettings&) const = default;
};

class SKMapsService final {
 public:
  static SKMapsService& sharedInstance();

  // Starts the kit with the app's key and settings.
  void startWithAPIKey(const std::string& apiKey, const SKMapsInitSettings& settings);

  // Inspection.
  bool isStarted() const;
  // The settings of the first start, if any.
  std::optional<SKMapsInitSettings> initSettings() const;
  // Whether the kit was started with exactly this key (compared, never exposed).
  bool startedWithKey(std::string_view apiKey) const;
  // How many times the start call was made.
  int startCallCount() const;

  SKMapsService(const SKMapsService&) = delete;
  SKMapsService& operator=(const SKMapsService&) = delete;

 private:
  SKMapsService() = default;
  void reset();

  mutable std::mutex mutex_;
  std::optional<SKMapsInitSettings> settings_;  // guarded by mutex_
  std::string key_;                             // guarded by mutex_; never printed
  int startCalls_ = 0;                          // guarded by mutex_
};

}  // namespace platform
