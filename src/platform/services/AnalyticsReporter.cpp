/*
 * Trackers created by the process-wide reporter tag each hit with the reporter's generation at the
 * time they were made, and hand the hit to deliver. deliver drops hits from older generations and
 * hits sent while opted out; otherwise write appends one JSON line to the cache log and records
 * the outcome in history_ and written_. configure reads the tracking identifier from the bundle
 * and creates the default tracker once. reset runs from the test reset hook: it bumps the
 * generation and clears every setting. A terminate handler, installed the first time exception
 * tracking is turned on, writes a fatal hit when it can take the lock, then passes control on and
 * aborts.
 */
#include "platform/services/AnalyticsReporter.h"

#include <atomic>
#include <exception>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/TestHooks.h"
#include "platform/services/ServiceCallLog.h"

namespace platform {
namespace {

// Atomic because sharedInstance and onTerminate read it without the reporter's mutex; reset sets
// it back to true.
std::atomic<bool> sharedInstanceAvailable{true};
// The handler std::terminate ran before ours was installed.
std::terminate_handler previousTerminateHandler = nullptr;
// Guards set_terminate so it runs once only. A second call would store onTerminate itself as the
// previous handler, and onTerminate would then call itself.
std::once_flag terminateHandlerInstalled;

std::string onOff(bool on) {
  return on ? "on" : "off";
}

}  // namespace

// --- Hits.

AnalyticsHit AnalyticsHit::event(std::string category, std::string action, std::string label,
                                 std::optional<int64_t> value) {
  AnalyticsHit hit;
  hit.kind = Kind::event;
  hit.category = std::move(category);
  hit.action = std::move(action);
  hit.label = std::move(label);
  hit.value = value;
  return hit;
}

// screenName stays empty here; AnalyticsTracker::send fills it in when the hit is sent.
AnalyticsHit AnalyticsHit::screenView() {
  AnalyticsHit hit;
  hit.kind = Kind::screenView;
  return hit;
}

AnalyticsHit AnalyticsHit::exception(std::string description, bool fatal) {
  AnalyticsHit hit;
  hit.kind = Kind::exception;
  hit.description = std::move(description);
  hit.fatal = fatal;
  return hit;
}

std::string AnalyticsHit::toString() const {
  switch (kind) {
    case Kind::event:
      // An absent value leaves the last field empty: event("a","b","c",nullopt) gives "event
      // a/b/c/", and a value of 0 gives "event a/b/c/0".
      return "event " + category + "/" + action + "/" + label + "/" +
             (value ? std::to_string(*value) : "");
    case Kind::screenView:
      return "screenview " + screenName;
    case Kind::exception:
      return "exception " + debugForm(description) + (fatal ? " fatal" : "");
  }
  // Reached only when kind holds a value outside the enum.
  return "";
}

// --- Tracker.

AnalyticsTracker::AnalyticsTracker(std::string trackingId, uint64_t generation)
    : trackingId_(std::move(trackingId)), generation_(generation) {}

void AnalyticsTracker::setScreenName(std::string name) {
  std::lock_guard lock(mutex_);
  screenName_ = std::move(name);
}

std::string AnalyticsTracker::screenName() const {
  std::lock_guard lock(mutex_);
  return screenName_;
}

void AnalyticsTracker::send(AnalyticsHit hit) {
  // The screen name is read under the tracker's own lock at send time, so a later setScreenName
  // does not change a hit that was already sent.
  if (hit.kind == AnalyticsHit::Kind::screenView) hit.screenName = screenName();
  recordServiceCall("AnalyticsTracker.send(" + hit.toString() + ")");
  // generation_ is the value fixed at construction; once a reset has bumped the reporter's
  // generation, deliver discards this tracker's hits.
  AnalyticsReporter::instance().deliver(generation_, trackingId_, hit);
}

// --- Reporter.

AnalyticsReporter& AnalyticsReporter::instance() {
  static AnalyticsReporter reporter;
  static std::once_flag once;
  // instance() is called on every path, but the reset hook is registered only on the first call.
  std::call_once(once, [] { addResetHook([] { reporter.reset(); }); });
  return reporter;
}

AnalyticsReporter* AnalyticsReporter::sharedInstance() {
  AnalyticsReporter& reporter = instance();
  // The reporter itself always exists. Only this accessor hides it; trackers and onTerminate reach
  // it through instance().
  return sharedInstanceAvailable ? &reporter : nullptr;
}

void AnalyticsReporter::setSharedInstanceAvailable(bool available) {
  instance();  // registers the reset hook that makes it available again
  sharedInstanceAvailable = available;
}

void AnalyticsReporter::reset() {
  std::lock_guard lock(mutex_);
  // Bumping the generation orphans every tracker handed out before: callers may still hold them
  // through shared_ptr, but their hits no longer match and are dropped.
  ++generation_;
  tracker_.reset();
  optOut_ = false;
  trackUncaughtExceptions_ = false;
  writeFailing_ = false;
  history_.clear();
  written_.clear();
  sharedInstanceAvailable = true;
}

// The bundle is read before mutex_ is taken, so the property-list lookup never holds the lock. A
// missing or non-dictionary list gives kNoServiceInfoError; a missing, non-text or empty
// TrackingId gives kNoTrackingIdError.
std::optional<NSError> AnalyticsReporter::configure() {
  recordServiceCall("AnalyticsReporter.configure");
  std::optional<NSError> error;
  std::string trackingId;
  std::optional<PlistValue> info = NSBundle::mainBundle().plistNamed(kServiceInfoResource);
  if (!info || !info->isDictionary()) {
    error = NSError::make(kErrorDomain, kNoServiceInfoError,
                          "no usage-analytics service information in the bundle");
  } else {
    auto found = info->asDictionary().find(kTrackingIdKey);
    if (found == info->asDictionary().end() || !found->second.isString() ||
        found->second.asString().empty()) {
      error = NSError::make(kErrorDomain, kNoTrackingIdError,
                            "the usage-analytics service information has no tracking identifier");
    } else {
      trackingId = found->second.asString();
    }
  }
  std::lock_guard lock(mutex_);
  if (error) {
    appendRecorded(history_, "configure: failed (" + error->toString() + ")");
    return error;
  }
  // A later successful configure keeps the existing tracker, even if the tracking id has changed,
  // so pointers callers already hold stay the default. The generation is captured under the lock.
  if (!tracker_) tracker_ = std::make_shared<AnalyticsTracker>(trackingId, generation_);
  appendRecorded(history_, "configure: ok");
  return std::nullopt;
}

void AnalyticsReporter::setTrackUncaughtExceptions(bool track) {
  recordServiceCall(std::string("AnalyticsReporter.setTrackUncaughtExceptions(") +
                    (track ? "true" : "false") + ")");
  // Turning tracking off leaves the handler installed; onTerminate checks trackUncaughtExceptions_
  // instead.
  if (track) {
    std::call_once(terminateHandlerInstalled,
                   [] { previousTerminateHandler = std::set_terminate(&onTerminate); });
  }
  std::lock_guard lock(mutex_);
  trackUncaughtExceptions_ = track;
  appendRecorded(history_, "trackUncaughtExceptions: " + onOff(track));
}

bool AnalyticsReporter::trackUncaughtExceptions() const {
  std::lock_guard lock(mutex_);
  return trackUncaughtExceptions_;
}

void AnalyticsReporter::setOptOut(bool optOut) {
  recordServiceCall(std::string("AnalyticsReporter.setOptOut(") + (optOut ? "true" : "false") +
                    ")");
  std::lock_guard lock(mutex_);
  optOut_ = optOut;
  appendRecorded(history_, "optOut: " + onOff(optOut));
}

bool AnalyticsReporter::optOut() const {
  std::lock_guard lock(mutex_);
  return optOut_;
}

std::shared_ptr<AnalyticsTracker> AnalyticsReporter::defaultTracker() const {
  std::lock_guard lock(mutex_);
  return tracker_;
}

std::string AnalyticsReporter::logPath() {
  return cachesPath() + "/analytics.log";
}

std::vector<std::string> AnalyticsReporter::history() const {
  std::lock_guard lock(mutex_);
  return history_;
}

std::vector<AnalyticsHit> AnalyticsReporter::writtenHits() const {
  std::lock_guard lock(mutex_);
  return written_;
}

void AnalyticsReporter::deliver(uint64_t generation, const std::string& trackingId,
                                const AnalyticsHit& hit) {
  std::lock_guard lock(mutex_);
  // Checked under the same lock that reset takes, so a hit cannot slip in between a reset and the
  // clearing of its state.
  if (generation != generation_) return;  // a tracker from before a reset
  if (optOut_) {
    appendRecorded(history_, "not written (opted out): " + hit.toString());
    return;
  }
  write(trackingId, hit);
}

void AnalyticsReporter::write(const std::string& trackingId, const AnalyticsHit& hit) {
  // nlohmann::json objects keep their keys sorted, which is why a line lists action, category,
  // hit, … in alphabetical order.
  nlohmann::json line = {{"trackingId", trackingId}, {"time", now()}};
  switch (hit.kind) {
    case AnalyticsHit::Kind::event:
      line["hit"] = "event";
      line["category"] = hit.category;
      line["action"] = hit.action;
      line["label"] = hit.label;
      // The "value" key is left out entirely when the event has no value.
      if (hit.value) line["value"] = *hit.value;
      break;
    case AnalyticsHit::Kind::screenView:
      line["hit"] = "screenview";
      line["screen"] = hit.screenName;
      break;
    case AnalyticsHit::Kind::exception:
      line["hit"] = "exception";
      line["description"] = hit.description;
      line["fatal"] = hit.fatal;
      break;
  }
  const std::string text =
      line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  const std::string path = logPath();
  // The file is opened again for each hit in append mode and created if missing; binary mode keeps
  // the "\n" untranslated.
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << text;
  out.flush();
  // Checked after the flush, so a failure to open, write or flush all land here.
  if (!out) {
    appendRecorded(history_, "not written (" + path + " failed): " + hit.toString());
    // Only the first failure in a run of failures logs; a successful write at the line below
    // re-arms the message.
    if (!writeFailing_) log("analytics: cannot write " + path);
    writeFailing_ = true;
    return;
  }
  writeFailing_ = false;
  appendRecorded(history_, "written: " + hit.toString());
  appendRecorded(written_, hit);
}

void AnalyticsReporter::onTerminate() {
  std::string description = "unknown exception";
  // Rethrowing recovers what() from std::exception types. Any other exception, or a terminate with
  // no active exception, keeps "unknown exception".
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      description = e.what();
    } catch (...) {
    }
  }
  AnalyticsReporter& reporter = instance();
  // The process is ending: give up rather than wait for a lock another thread may hold.
  std::unique_lock lock(reporter.mutex_, std::try_to_lock);
  // Writes only when the lock was taken without waiting, the reporter is available, tracking is
  // on, a tracker exists and the user has not opted out.
  if (lock.owns_lock() && sharedInstanceAvailable && reporter.trackUncaughtExceptions_ &&
      reporter.tracker_ && !reporter.optOut_) {
    reporter.write(reporter.tracker_->trackingId(), AnalyticsHit::exception(description, true));
  }
  // The lock is released before handing on, because the previous handler may not return.
  if (lock.owns_lock()) lock.unlock();
  if (previousTerminateHandler) previousTerminateHandler();
  // A terminate handler must not return, so the process aborts when there is no previous handler
  // or when it returns.
  std::abort();
}

}  // namespace platform
