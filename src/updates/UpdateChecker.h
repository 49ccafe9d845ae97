// The update checker: finds out, without downloading anything, whether the update server (or a
// local update server) offers a guide newer than the one in use, and records the answer in the
// user defaults.
//
// "newest-database-known" (a date) holds the newest version date the last check learned, when it
// is later than the installed guide's; "last-internet-update-check" (a date) the time of the
// last check that read update info. A missing value, or one of another type, counts as absent.
// Version dates are compared as they are read ("yyyyMMdd", midnights of the device's time zone);
// with no guide open, the installed date counts as 1970-01-01T00:00:00Z.
//
// What a check learns stands until the next check: each check that reads update info records
// the newest date its sources name, replacing what an earlier check learned, and when that date
// is not later than the installed guide's it forgets any newer date known before. So a date a
// site no longer states (a typo mended) is forgotten at the next check, and "up to date" is
// never contradicted by "a newer guide is available". A check asks the update server and every
// local update server offered now (ServiceCenter.h), side by side, and ends when each has
// answered or failed: the newest date among the answers is what it learned; sources that fail
// add nothing, and a check that no source answered learns nothing (nothing is forgotten). A
// source that failed to deliver what it states (SourceFailures.h) adds nothing either, but it
// answered: a check whose sources all failed so learns that no newer guide can be had. The
// downloader's lookup, which hears the same sources before an update, records what it learned
// the same way (lookupAnswered), and again when a source fails during the update, so "A newer
// guide is available" stays only for a date that a source states and has not failed for.
//
// The app's own checks: when the connectivity monitor finds the update server's host reachable,
// and, for as long as the monitor runs, whenever six hours have passed since the last check
// that read update info (six hours after a failed one), each at most once every six hours and
// only while the host is reachable and no check is under way. They go on while a known newer
// guide is not installed, so a withdrawn date is forgotten and a real one learned without a
// tap. The info screen asks too (checkForUpdate(10)). A last check dated in the future (the
// clock was set back) counts as no recent check. The update-info file is read through
// fetchUpdateInfo, which the browser of local update servers uses too: a GET with a 60-second
// time-out, answered with a 2xx status and at most 4 KB of text that reads as update info;
// anything else records nothing. A failed check keeps why the update server's answer failed,
// which sayWhyNotChecked() prints when a screen says the guide could not be checked (a local
// server's failure is dropped silently). Without an update-server host setting there is no
// address: no monitor and no check.
// lastCheck() tells whether the guide is known to be current: the last check of this run
// succeeded or failed (or is still running); before any check of this run, a stored
// "last-internet-update-check" (only a successful check writes it) counts as a success, and no
// stored date as no check. Each check posts kCheckChangedNotification when it starts and when
// it ends, and so does a lookup's answer.
// What a check learned never turns into a false "up to date": the checker's dates take the
// app's own room of the settings file (NSUserDefaults::Room), and a newer guide's date that the
// settings file cannot be written with is kept for the rest of the run (hasNewerDatabase answers
// with it); the time of the check is then not recorded (an earlier one is removed), so the next
// launch does not take the guide for current and checks again.
//
// Thread contract: main thread only (the monitor's reports and the HTTP answers arrive there).
// Ownership: owned by a shared_ptr (the app delegate's); the monitor's block and the timer of
// the next check hold the checker weakly. Keeps the shared database object and its session
// manager; the user defaults outlive it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/services/HTTPSessionManager.h"

#include "app/UpdateMachinery.h"
#include "database/UpdateInfo.h"
#include "updates/UpdateURL.h"

class Restaurants;

namespace platform {
class Reachability;
}  // namespace platform

class UpdateChecker final : public UpdateMonitor,
                            public std::enable_shared_from_this<UpdateChecker> {
 public:
  // Minimum interval between the checks the app makes of its own, in seconds.
  static constexpr double kMonitorInterval = 21600;
  // Posted (no object) when a check starts and when it ends.
  static constexpr const char* kCheckChangedNotification = "UpdateCheckerCheckChanged";

  // What is known of the checks: none made (in this run or an earlier one), one running, or
  // how the last one ended.
  enum class CheckStatus { none, checking, succeeded, failed };
  static constexpr double kRequestTimeout = 60;
  static constexpr size_t kMaxUpdateInfoLength = ::kMaxUpdateInfoLength;

  // What an update-info file says: the newest guide's version date and its address.
  using UpdateInfo = ::UpdateInfo;

  // Why an update-info file's address is refused when it reads as a URL but not as a web one.
  static constexpr const char* kNotWebAddress = kUpdateInfoNotWebAddress;

  // Reads the text of an update-info file with the one reader of it (database/UpdateInfo.h,
  // which the guide tool shares): "YYYYMMDD|address", one "|" in the whole text, each field
  // possibly surrounded by blanks and line breaks. The address is read first (an RFC 3986 URL
  // reference, as NSURL reads one), and must be an absolute http or https URL with a host, read
  // so both by NSURL and by the transfers' parser (TransferURL.h): "https:/host/x" is refused,
  // whatever a lenient parser makes of it. Then the date ("yyyyMMdd", the start of that day in
  // the device's time zone). On failure `message` says why: "update info must have a single
  // '|'", "invalid URL", kNotWebAddress, or nothing for a date that does not read; on success it
  // is empty. Any thread; no state.
  static std::optional<UpdateInfo> parseUpdateInfo(std::string_view text, std::string& message) {
    return readUpdateInfo(text, message);
  }

  // The answer to a request for the update info at `address`: the update info, or the
  // localised sentence that says why there is none ("The update information at ADDRESS could
  // not be read: REASON"): the transfer's error, the status of an answer other than 2xx, or
  // the parser's message (a date that does not read has a reason of its own). Any thread.
  struct Reading {
    std::optional<UpdateInfo> info;
    std::string failure;
  };
  static Reading readAnswer(const platform::NSURL& address,
                            const std::optional<platform::HTTPSessionManager::TextResponse>& result,
                            const std::optional<platform::NSError>& error);
  // The localised sentence for update info at `address` that could not be used, and why. The
  // installation's own update server (a deployment setting) is named without its address.
  static std::string unreadable(const platform::NSURL& address, const std::string& reason);
  // Prints one console line: what failed, the failure, and which setting names the update
  // server (its address is the deployment's unless the environment names another).
  static void logFailure(std::string_view what, std::string_view failure);

  // The version date and the guide's address an update-info file names.
  using UpdateInfoCompletion =
      std::function<void(platform::NSDate versionDate, const platform::NSURL& address)>;
  // The update-info addresses of the local update servers offered now.
  using LocalUpdateServers = std::function<std::vector<UpdateURL>()>;

  // Takes the standard user defaults and the shared database object (made now when there is
  // none yet). REQUIRES: owned by a shared_ptr before startMonitoring.
  UpdateChecker();
  UpdateChecker(const UpdateChecker&) = delete;
  UpdateChecker& operator=(const UpdateChecker&) = delete;

  // Makes the connectivity monitor for the update server's host and starts it, and the timer of
  // the app's own checks. Called once, at the end of launch; a second call changes nothing.
  void startMonitoring() override;

  // Starts a check unless the last check is younger than `minInterval` seconds (exactly that
  // old: a check runs). Returns at once; the answer is recorded later, on the main thread. No
  // flag marks a check in flight: two checks may run side by side.
  void checkForUpdate(double minInterval);

  // The downloader's lookup read update info: `newest` is the newest date its addresses named
  // that a source may still deliver (nothing: none). Recorded as a check's result (it
  // succeeded).
  void lookupAnswered(std::optional<platform::NSDate> newest);

  // Where a check finds the local update servers; by default the app delegate's service centre.
  void setLocalUpdateServers(LocalUpdateServers servers);

  // Whether "newest-database-known" holds a date strictly later than the installed guide's.
  bool hasNewerDatabase() const;

  CheckStatus lastCheck() const;
  // When the last check of this run failed, or none was made: one console line that says why
  // (the failure, no update-server host setting, or no network since launch), once for each
  // failure. Nothing while the guide is known to be current or a check runs.
  void sayWhyNotChecked();

  // Reads the update-info file at `url`; `completion` runs on the main thread, only when an
  // answer arrived (2xx, at most 4 KB of text) and read as update info.
  void fetchUpdateInfo(const platform::NSURL& url, UpdateInfoCompletion completion);

  platform::NSUserDefaults::SetResult setNewestDatabaseKnown(platform::NSDate date);
  platform::NSUserDefaults::SetResult setLastInternetUpdateCheck(platform::NSDate date);

  // The monitor once started (nothing before, or without an update-server host).
  const std::shared_ptr<platform::Reachability>& monitor() const { return monitor_; }
  // The session manager of the update-info requests, made by the first fetch.
  const std::shared_ptr<platform::HTTPSessionManager>& ephemeralManager() const {
    return ephemeralManager_;
  }
  const std::shared_ptr<Restaurants>& restaurants() const { return restaurants_; }

 private:
  // The installed guide's version date, or 1970-01-01T00:00:00Z without one.
  platform::NSDate installedVersionDate() const;
  void hostBecameReachable();
  // Sets the timer of the app's next own check: when the last check that read update info turns
  // six hours old (six hours from now without one). Replaces the timer set before.
  void scheduleNextCheck();
  void timerFired(uint64_t generation);
  struct Check;
  // One source of `check` answered (with `date`, or without one when it failed before for what
  // it states) or failed (with `failure`).
  void sourceEnded(Check& check, bool answered, std::optional<platform::NSDate> date,
                   bool updateServer, const std::string& failure);
  // Reads the update-info file at `url`: `completion` when it read as update info, else
  // `failed` (when set) with the sentence that says why, on the main thread.
  void fetch(const platform::NSURL& url, UpdateInfoCompletion completion,
             std::function<void(const std::string& failure)> failed);
  // A check of this run ended.
  void checkEnded(bool succeeded);
  // Records what a check read, `newest` the newest date its sources named: that date when newer
  // than the installed guide's, else no newer date at all; and the time of the check (see the
  // header's comment for a date the settings cannot be written with).
  void record(platform::NSDate newest);

  // Constant after construction.
  platform::NSUserDefaults& defaults_;
  const std::shared_ptr<Restaurants> restaurants_;

  // Main thread.
  std::shared_ptr<platform::HTTPSessionManager> ephemeralManager_;
  std::shared_ptr<platform::Reachability> monitor_;
  LocalUpdateServers localUpdateServers_;
  uint64_t timerGeneration_ = 0;  // the timer of the next own check that counts
  int checksRunning_ = 0;
  std::optional<bool> lastCheckSucceeded_;           // nothing before a check of this run ended
  std::string lastFailure_;                          // why the last failed check failed
  bool failureSaid_ = false;                         // sayWhyNotChecked printed it
  std::optional<platform::NSDate> newestNotStored_;  // a newer date the settings could not take
};

// The app delegate's update checker (nothing without an app delegate or its checker). Main
// thread.
std::shared_ptr<UpdateChecker> appUpdateChecker();
