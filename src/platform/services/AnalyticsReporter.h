// The usage-analytics reporter: counts how the app is used, unless the user opted out.
//
// Models the usage-analytics service the app embeds, as far as the app uses it:
// - AnalyticsReporter::sharedInstance(): the process-wide reporter (a test may take it away to
//   stand for a build without the service).
// - configure(): reads the service information from the bundle's property list
//   "AnalyticsService" (key "TrackingId", a non-empty text) and creates the default tracker;
//   without it the reporter has no default tracker and configure returns the error.
// - setTrackUncaughtExceptions(): while on, an uncaught C++ exception (std::terminate) is sent
//   as a fatal exception hit before the process ends the usual way.
// - setOptOut(): while opted out, nothing is sent. The setting is not stored: the app sets it
//   at every launch from its own user default.
// - AnalyticsTracker::send(): events (category, action, label, optional value), screen views
//   (with the tracker's screen name) and exceptions. Instead of going over the network, every
//   hit sent while not opted out is appended as one JSON line to Library/Caches/analytics.log in
//   the data container, e.g.
//   {"action":"Opened side menu","category":"Navigation","hit":"event","label":"",
//    "time":1800000000.0,"trackingId":"zarbuto-usage","value":0}
//   A write that fails prints one console line (until a write succeeds again).
// Test inspection: history() lists every call and what became of each hit, writtenHits() the
// hits written (the newest kMaxRecorded of each); each call is also recorded in the service call
// log (ServiceCallLog.h). The reset hook brings back a fresh, unconfigured reporter that is not
// opted out.
// Not modelled: dispatch intervals, batching, sampling, sessions, campaigns, custom dimensions
// and metrics, timings, social hits, e-commerce, client identifiers, the network.
// Ownership: the reporter lives for the process; it owns its default tracker, which callers may
// share. A tracker left from before a reset sends nothing.
// Thread contract: any thread (internally locked).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSError.h"

namespace platform {

struct AnalyticsHit {
  enum class Kind { event, screenView, exception };

  Kind kind = Kind::event;
  std::string category;  // events
  std::string action;    // events
  std::string label;     // events
  std::optional<int64_t> value;
  std::string screenName;   // screen views: the tracker's screen name when sent
  std::string description;  // exceptions
  bool fatal = false;       // exceptions

  static AnalyticsHit event(std::string category, std::string action, std::string label,
                            std::optional<int64_t> value);
  static AnalyticsHit screenView();
  static AnalyticsHit exception(std::string description, bool fatal);

  // "event Navigation/Opened side menu//0", "screenview RestaurantView",
  // "exception \"boom\" fatal".
  std::string toString() const;
  bool operator==(const AnalyticsHit&) const = default;
};

class AnalyticsReporter;

class AnalyticsTracker final {
 public:
  const std::string& trackingId() const { return trackingId_; }
  // The screen name that goes with later screen views ("" until set).
  void setScreenName(std::string name);
  std::string screenName() const;
  // Sends the hit (a screen view takes the screen name).
  void send(AnalyticsHit hit);

  AnalyticsTracker(std::string trackingId, uint64_t generation);
  AnalyticsTracker(const AnalyticsTracker&) = delete;
  AnalyticsTracker& operator=(const AnalyticsTracker&) = delete;

 private:
  friend class AnalyticsReporter;
  const std::string trackingId_;
  const uint64_t generation_;  // the reporter's generation that made it
  mutable std::mutex mutex_;
  std::string screenName_;  // guarded by mutex_
};

class AnalyticsReporter final {
 public:
  static constexpr const char* kServiceInfoResource = "AnalyticsService";
  static constexpr const char* kTrackingIdKey = "TrackingId";
  static constexpr const char* kErrorDomain = "AnalyticsReporter";
  static constexpr int64_t kNoServiceInfoError = 1;
  static constexpr int64_t kNoTrackingIdError = 2;

  // The reporter; nullptr only while a test has taken it away.
  static AnalyticsReporter* sharedInstance();

  // Reads the service information and creates the default tracker (kept when it exists).
  std::optional<NSError> configure();
  void setTrackUncaughtExceptions(bool track);
  bool trackUncaughtExceptions() const;
  void setOptOut(bool optOut);
  bool optOut() const;
  // Nothing until configure succeeded.
  std::shared_ptr<AnalyticsTracker> defaultTracker() const;

  // Library/Caches/analytics.log in the current data container.
  static std::string logPath();

  // Test inspection: every call and what became of each hit, e.g. "configure: ok",
  // "optOut: on", "written: event Navigation/Opened side menu//0",
  // "not written (opted out): screenview RestaurantView".
  std::vector<std::string> history() const;
  std::vector<AnalyticsHit> writtenHits() const;
  // Test: whether sharedInstance() gives the reporter (true after every reset).
  static void setSharedInstanceAvailable(bool available);

  AnalyticsReporter(const AnalyticsReporter&) = delete;
  AnalyticsReporter& operator=(const AnalyticsReporter&) = delete;

 private:
  friend class AnalyticsTracker;
  AnalyticsReporter() = default;

  static AnalyticsReporter& instance();
  static void onTerminate();
  void reset();
  // Writes the hit unless opted out; hits of a tracker from before a reset are dropped.
  void deliver(uint64_t generation, const std::string& trackingId, const AnalyticsHit& hit);
  // REQUIRES: mutex_ held.
  void write(const std::string& trackingId, const AnalyticsHit& hit);

  mutable std::mutex mutex_;
  uint64_t generation_ = 0;                    // guarded by mutex_
  std::shared_ptr<AnalyticsTracker> tracker_;  // guarded by mutex_
  bool optOut_ = false;                        // guarded by mutex_
  bool trackUncaughtExceptions_ = false;       // guarded by mutex_
  bool writeFailing_ = false;                  // guarded by mutex_
  std::vector<std::string> history_;           // guarded by mutex_
  std::vector<AnalyticsHit> written_;          // guarded by mutex_
};

}  // namespace platform
