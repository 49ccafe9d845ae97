/*
 * Runs the app's update checks and keeps what they learn. startMonitoring arms a reachability
 * monitor on the update-info host and a timer, and both reach checkForUpdate through a weak
 * pointer on the main queue. A check fetches the update-info file from the update server and from
 * each distinct local update server at once. Every answer or failure goes to sourceEnded, which
 * folds it into one shared Check. After the last source ends, record writes the newest date and
 * the check time to the user defaults (or keeps the date in memory when they refuse it), and
 * checkEnded posts the change and sets the next timer.
 */
#include "updates/UpdateChecker.h"

#include <algorithm>

#include "app/AppDelegate.h"
#include "core/DefaultKeys.h"
#include "core/Helpers.h"
#include "database/Restaurants.h"
#include "platform/foundation/Deployment.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/HTTPSessionManager.h"
#include "platform/services/NSURLRequest.h"
#include "platform/services/Reachability.h"
#include "updates/ServiceCenter.h"
#include "updates/SourceFailures.h"
#include "updates/UpdateInfoAddress.h"

using platform::NSDate;

UpdateChecker::UpdateChecker()
    : defaults_(platform::NSUserDefaults::standardUserDefaults()),
      restaurants_(Restaurants::shared()),
      localUpdateServers_(offeredLocalUpdateServers) {}

void UpdateChecker::setLocalUpdateServers(LocalUpdateServers servers) {
  // An empty function is allowed: checkForUpdate tests it and then asks only the update server.
  localUpdateServers_ = std::move(servers);
}

std::shared_ptr<UpdateChecker> appUpdateChecker() {
  std::shared_ptr<AppDelegate> app = appDelegate();
  return app ? std::dynamic_pointer_cast<UpdateChecker>(app->updateChecker()) : nullptr;
}

void UpdateChecker::startMonitoring() {
  // monitor_ doubles as the started flag: it stays null when the address or the monitor could not
  // be made, so a later call tries again.
  if (monitor_) return;
  const std::optional<platform::NSURL> url = platform::NSURL::URLWithString(updateInfoURL());
  if (!url) return;
  monitor_ = platform::Reachability::reachabilityWithHostname(url->host());
  if (!monitor_) return;
  std::weak_ptr<UpdateChecker> weak = weak_from_this();
  // The checker owns monitor_, which owns this block, so a strong capture would keep both alive;
  // the hop to the main queue keeps all checker state on one thread.
  monitor_->setReachableBlock([weak](platform::Reachability&) {
    platform::mainQueue().async([weak] {
      if (std::shared_ptr<UpdateChecker> self = weak.lock()) self->hostBecameReachable();
    });
  });
  monitor_->startNotifier();
  scheduleNextCheck();
}

void UpdateChecker::hostBecameReachable() {
  // Also while a newer guide is known: what the site states now is what counts. A check under
  // way answers for this occasion too.
  if (checksRunning_ == 0) checkForUpdate(kMonitorInterval);
}

void UpdateChecker::scheduleNextCheck() {
  if (!monitor_) return;
  // With the last check 7200 s old, the timer waits 21600 - 7200 = 14400 s; a check six hours old
  // or more, or one dated in the future, gives the full 21600 s.
  double delay = kMonitorInterval;
  if (const std::optional<NSDate> last =
          defaults_.dateForKey(DefaultKeys::lastInternetUpdateCheck)) {
    const double age = NSDate::now().timeIntervalSinceDate(*last);
    if (age >= 0 && age < kMonitorInterval) delay = kMonitorInterval - age;
  }
  // Each call takes a new generation number, so a timer set earlier finds its number stale in
  // timerFired and does nothing: only the latest timer counts, though none is cancelled.
  std::weak_ptr<UpdateChecker> weak = weak_from_this();
  // Not awaited: nothing a person or a script does waits six hours for it.
  platform::asyncAfterUnawaited(delay, [weak, generation = ++timerGeneration_] {
    if (std::shared_ptr<UpdateChecker> self = weak.lock()) self->timerFired(generation);
  });
}

void UpdateChecker::timerFired(uint64_t generation) {
  if (generation != timerGeneration_) return;  // a later timer replaced this one
  // monitor_ is set here, because scheduleNextCheck sets no timer before it exists; checkForUpdate
  // may still start nothing when the stored check is under six hours old.
  if (checksRunning_ == 0 && monitor_->isReachable()) checkForUpdate(kMonitorInterval);
  // A check that started sets the next timer when it ends; until then, this one stands in.
  if (generation == timerGeneration_) scheduleNextCheck();
}

NSDate UpdateChecker::installedVersionDate() const {
  // The epoch stands in for a missing version date, so any date a source names counts as newer
  // than no guide.
  return restaurants_->databaseVersionDate().value_or(NSDate::dateWithTimeIntervalSince1970(0));
}

bool UpdateChecker::hasNewerDatabase() const {
  const NSDate installed = installedVersionDate();
  const std::optional<NSDate> newest = defaults_.dateForKey(DefaultKeys::newestDatabaseKnown);
  // Both dates are compared with the installed guide's at each call, so installing that guide
  // makes the answer false without clearing either date.
  return (newest && *newest > installed) || (newestNotStored_ && *newestNotStored_ > installed);
}

void UpdateChecker::record(NSDate newest) {
  using SetResult = platform::NSUserDefaults::SetResult;
  // What this check learned replaces what the last one did.
  SetResult learned = SetResult::stored;
  // A date equal to the installed guide's is not newer: it takes the else branch, which forgets
  // any newer date known before.
  if (newest > installedVersionDate()) {
    learned = setNewestDatabaseKnown(newest);
    // Kept in memory only when the write failed; a successful write clears it, so an older refused
    // date cannot outlive the one now stored.
    newestNotStored_ = learned == SetResult::stored ? std::nullopt : std::optional<NSDate>(newest);
  } else {
    newestNotStored_.reset();
    learned = defaults_.removeObjectForKey(DefaultKeys::newestDatabaseKnown);
  }
  if (learned != SetResult::stored) {
    // What was learned is not in the settings file: this run knows it, and no check is recorded
    // as made, so no later launch takes an earlier check's date for the guide's state.
    platform::log(std::string("What the update check learned could not be stored: ") +
                  platform::NSUserDefaults::reason(learned));
    if (defaults_.removeObjectForKey(DefaultKeys::lastInternetUpdateCheck) != SetResult::stored) {
      platform::log("The time of the last update check could not be cleared from the settings");
    }
    return;
  }
  // Reached only when the learned result was stored, which is why lastCheck may take a stored
  // check time for a success.
  setLastInternetUpdateCheck(NSDate::now());
}

// One check: the sources still to answer, and what those that did said.
struct UpdateChecker::Check {
  size_t waiting = 0;
  bool answered = false;  // some source answered with update info
  // The latest date among the sources that answered and had not failed for it; empty when none
  // gave one.
  std::optional<NSDate> newest;
  std::string failure;  // the update server's, else the last local server's
};

void UpdateChecker::checkForUpdate(double minInterval) {
  // With minInterval 10 (the info screen) and a check stored 5 s ago, age 5 is under 10 and
  // nothing starts; at age 10 the check runs.
  if (const std::optional<NSDate> last =
          defaults_.dateForKey(DefaultKeys::lastInternetUpdateCheck)) {
    const double age = NSDate::now().timeIntervalSinceDate(*last);
    // A last check in the future (the clock was set back) is no recent check.
    if (age >= 0 && age < minInterval) return;
  }
  const std::optional<platform::NSURL> url = platform::NSURL::URLWithString(updateInfoURL());
  if (!url || !url->isAbsolute()) return;  // no update-server host setting
  // The update server is always first: index 0 is what marks its callbacks as the update server's.
  std::vector<platform::NSURL> sources{*url};
  if (localUpdateServers_) {
    for (const UpdateURL& local : localUpdateServers_()) {
      if (std::find(sources.begin(), sources.end(), local.url) == sources.end())
        sources.push_back(local.url);
    }
  }
  // Every callback holds the Check, so it lives until the last source ends; the callbacks run on
  // the main thread, so it needs no lock.
  auto check = std::make_shared<Check>();
  check->waiting = sources.size();
  ++checksRunning_;
  platform::NSNotificationCenter::defaultCenter().post(kCheckChangedNotification);
  std::weak_ptr<UpdateChecker> weak = weak_from_this();
  for (size_t i = 0; i < sources.size(); ++i) {
    const bool updateServer = i == 0;
    fetch(
        sources[i],
        [weak, check, updateServer, source = sources[i]](NSDate versionDate,
                                                         const platform::NSURL& guide) {
          std::shared_ptr<UpdateChecker> self = weak.lock();
          if (!self) return;
          // A date its source failed to deliver is no newer guide to be had.
          const bool failed = SourceFailures::shared()->failedBefore(
              source.absoluteString(), SourceFailures::statement({versionDate, guide}));
          // A source that failed before for this statement still counts as answering, only without
          // a date: if it is the only answer, record gets the installed date and forgets the newer
          // one.
          self->sourceEnded(*check, true, failed ? std::nullopt : std::optional(versionDate),
                            updateServer, "");
        },
        [weak, check, updateServer](const std::string& failure) {
          if (std::shared_ptr<UpdateChecker> self = weak.lock())
            self->sourceEnded(*check, false, std::nullopt, updateServer, failure);
        });
  }
}

void UpdateChecker::sourceEnded(Check& check, bool answered, std::optional<NSDate> date,
                                bool updateServer, const std::string& failure) {
  check.answered = check.answered || answered;
  if (date && (!check.newest || *date > *check.newest)) check.newest = date;
  // The update server's failure replaces any other; a local one is taken only while none is kept,
  // so the first local failure with text stays unless the update server's arrives.
  if (!answered && (updateServer || check.failure.empty())) check.failure = failure;
  // The fields are updated before the count drops, so the last source's own answer is part of the
  // outcome.
  if (--check.waiting > 0) return;
  if (check.answered) {
    // Answers without any usable date record the installed date, which forgets a newer date known
    // before.
    record(check.newest.value_or(installedVersionDate()));
    checkEnded(true);
    return;
  }
  // Only a check that no source answered writes lastFailure_, and the stored dates stay as they
  // were; clearing failureSaid_ lets sayWhyNotChecked print this new failure once.
  lastFailure_ = check.failure;
  failureSaid_ = false;
  checkEnded(false);
}

void UpdateChecker::lookupAnswered(std::optional<NSDate> newest) {
  // Recorded like a check, but checksRunning_ is left alone: a check under way still reports
  // checking, and when it ends it sets lastCheckSucceeded_ again.
  record(newest.value_or(installedVersionDate()));
  lastCheckSucceeded_ = true;
  platform::NSNotificationCenter::defaultCenter().post(kCheckChangedNotification);
  scheduleNextCheck();
}

void UpdateChecker::checkEnded(bool succeeded) {
  --checksRunning_;
  lastCheckSucceeded_ = succeeded;
  platform::NSNotificationCenter::defaultCenter().post(kCheckChangedNotification);
  scheduleNextCheck();
}

UpdateChecker::CheckStatus UpdateChecker::lastCheck() const {
  // A running check outranks this run's outcome, which outranks the stored time: just after
  // launch, with a stored check time and no check yet, the answer is succeeded.
  if (checksRunning_ > 0) return CheckStatus::checking;
  if (lastCheckSucceeded_)
    return *lastCheckSucceeded_ ? CheckStatus::succeeded : CheckStatus::failed;
  return defaults_.dateForKey(DefaultKeys::lastInternetUpdateCheck) ? CheckStatus::succeeded
                                                                    : CheckStatus::none;
}

void UpdateChecker::sayWhyNotChecked() {
  const CheckStatus status = lastCheck();
  // Once set, failureSaid_ is cleared only when a later check fails, so even the no-check sentence
  // prints at most once until then.
  if (failureSaid_ || (status != CheckStatus::failed && status != CheckStatus::none)) return;
  failureSaid_ = true;
  std::string why = lastFailure_;
  if (status == CheckStatus::none) {
    why = updateInfoURL().empty() ? "no update server is set"
                                  : "no check was made since launch: the phone had no network";
  }
  logFailure("The guide could not be checked for updates", why);
}

void UpdateChecker::fetchUpdateInfo(const platform::NSURL& url, UpdateInfoCompletion completion) {
  fetch(url, std::move(completion), nullptr);
}

void UpdateChecker::fetch(const platform::NSURL& url, UpdateInfoCompletion completion,
                          std::function<void(const std::string& failure)> failed) {
  if (!ephemeralManager_) {
    // An update-info file is small: its request takes at most its time-out whole.
    platform::NSURLSessionConfiguration configuration =
        platform::NSURLSessionConfiguration::ephemeralSessionConfiguration();
    configuration.timeoutIntervalForResource = kRequestTimeout;
    ephemeralManager_ = std::make_shared<platform::HTTPSessionManager>(configuration);
  }
  platform::NSURLRequest request(
      url, platform::NSURLRequestCachePolicy::reloadIgnoringLocalCacheData, kRequestTimeout);
  ephemeralManager_->GETText(request, kMaxUpdateInfoLength,
                             [url, completion = std::move(completion), failed = std::move(failed)](
                                 const auto& result, const auto& error) {
                               // For each reading only one of the two runs: completion with the
                               // info, or failed, when given, with the sentence.
                               const Reading reading = readAnswer(url, result, error);
                               if (reading.info)
                                 completion(reading.info->versionDate, reading.info->url);
                               else if (failed)
                                 failed(reading.failure);
                             });
}

UpdateChecker::Reading UpdateChecker::readAnswer(
    const platform::NSURL& address,
    const std::optional<platform::HTTPSessionManager::TextResponse>& result,
    const std::optional<platform::NSError>& error) {
  const platform::Localization& texts = platform::Localization::shared();
  if (!result) {
    return {std::nullopt, unreadable(address, error ? error->localizedDescription
                                                    : texts.localized("update_info_no_answer"))};
  }
  if (!result->response.isSuccess()) {
    return {std::nullopt, unreadable(address, replacingPlaceholder(
                                                  texts.localized("update_info_status"), "{CODE}",
                                                  std::to_string(result->response.statusCode)))};
  }
  std::string message;
  std::optional<UpdateInfo> info = parseUpdateInfo(result->text, message);
  if (!info) {
    return {
        std::nullopt,
        unreadable(address, message.empty() ? texts.localized("update_info_no_date") : message)};
  }
  return {std::move(info), std::string()};
}

std::string UpdateChecker::unreadable(const platform::NSURL& address, const std::string& reason) {
  const platform::Localization& texts = platform::Localization::shared();
  // The installation's own update server is a deployment setting, never shown: the sentence
  // names it without its address. An address the person set, or a local server's, is shown.
  const bool installations = platform::deploymentSettingIsInstallations("UpdateServerHost") &&
                             address.absoluteString() == updateInfoURL();
  const std::string sentence =
      replacingPlaceholder(texts.localized(installations ? "update_info_unreadable_installation"
                                                         : "update_info_unreadable"),
                           "{REASON}", reason);
  // The address goes in last: what it brings is not searched for placeholders.
  return installations ? sentence
                       : replacingPlaceholder(sentence, "{URL}", address.absoluteString());
}

void UpdateChecker::logFailure(std::string_view what, std::string_view failure) {
  platform::log(std::string(what) + ": " + std::string(failure) + " (" +
                platform::deploymentEnvironmentName("UpdateServerHost") +
                " names the update server, such as http://127.0.0.1:8000)");
}

platform::NSUserDefaults::SetResult UpdateChecker::setNewestDatabaseKnown(NSDate date) {
  return defaults_.setObject(DefaultKeys::newestDatabaseKnown, platform::PlistValue(date),
                             platform::NSUserDefaults::Room::app);
}

platform::NSUserDefaults::SetResult UpdateChecker::setLastInternetUpdateCheck(NSDate date) {
  return defaults_.setObject(DefaultKeys::lastInternetUpdateCheck, platform::PlistValue(date),
                             platform::NSUserDefaults::Room::app);
}
