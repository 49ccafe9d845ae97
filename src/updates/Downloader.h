// The download machinery of the guide: one per process, in the slot shared().
//
// It finds the newest guide on the local update servers and the update server (the
// update-info lookup), then downloads either the patch archive from the guide in use to that
// guide or, without a guide or a usable patch, the whole guide, through a background URL
// session whose transfers outlive the program. A whole guide is verified by the database
// object and moved into Documents under its dated name; a patch archive gives up its one patch
// file, which goes to the database object to apply while it reloads. Everything the screens
// hear goes to one delegate (DownloaderDelegate.h), on the main thread.
//
// Each update is one at a time: checkForUpdate while a lookup or a transfer of this downloader runs
// (a transfer of an earlier run included) is ignored, except after cancel: the cancelled update
// winds down (its transfers end as cancelled), and an update asked for meanwhile starts as soon as
// it has ended and the cancel has reached every task there was; the cancelled update's final report
// then goes unheard. A cancelled update reports no progress, and starts no further transfer or
// step: a worker sees the cancel before it commits anything (the unpacked patch handed to the
// database object, the whole guide moved into Documents), so a cancelled update leaves the guide
// in use as it was. From that commit on (beginInstall) the update can no longer be cancelled:
// cancel() refuses, and the delegate hears downloadInstalling for a whole guide (a patch's own
// reports say it is being applied). Each background transfer carries its kind (full guide or
// patch) as its task description, kept with the task across restarts; "downloader-state" names
// the kind of the transfer that runs, and "Idle" once it has ended. The lookup asks every address
// in turn (the local update servers from the highest priority down, then the update server) and
// hears them all, so that no address hides what another names: the update takes the newest guide
// any of them names (from the first that names it), and ends as "up to date", without a download,
// when none names a guide newer than the one in use. Addresses that fail pass silently; only when
// none answers is the last failure reported.
// The sources, newest first: when the source the update takes its guide from cannot deliver it (an
// HTTP error, a damaged, undecipherable or oversized guide, a guide of another date, a refused
// patch whose whole guide fails too, a transfer error or a stall), the same update goes on with
// the next source by date (among equal dates, the next asked), and installs the newest guide some
// source delivers; the delegate hears downloadSourceFailed for each source that failed. Only when
// no source newer than the guide in use is left does the update end with the last failure. A
// local server that failed for what it serves (an HTTP error, a guide not taken, over the size
// cap, a stall) is recorded with what it stated (SourceFailures.h) and passed over by later
// lookups until it states something else; one that failed on the way to it (a connection refused
// or lost), and the update server whatever failed, is tried again at the next update. When every
// source newer
// than the guide in use failed before for what it states, the update ends "up to date" (the
// update checker says the same), or, without a guide, with the newest one's failure, nothing
// fetched. A guide address that failed in an update is not fetched again in it from another
// source that names it. What is not the source's doing ends the update as before: a cancel, the
// phone without network (kNSURLErrorNotConnectedToInternet), the settings or the files of this
// phone. A transfer an earlier run left ends the update with its own outcome (its sources are not
// known).
// A stall: a transfer of the update that brings fewer than kStallBytes in the time the user
// default "download-stall-seconds" names (60 s when unset), on the process clock, is cancelled
// and fails as timed out (kNSURLErrorTimedOut); so a source that trickles costs one bound, not
// the transfer's days. An update-info request takes at most its time-out (60 s) whole.
// What the lookup learned goes to the lookup listener: the newest date a source states but for
// those recorded as failed for it (the update checker records it, so that "up to date" here is
// never contradicted by a newer guide the info screen knew), and again after each source that
// failed.
// An update starts from the guide the launch ends with: while a patch the launch found pending is
// still being applied (Restaurants::afterPatchLeft), what the lookup found and a patch delivered
// (a transfer of that same patch, delivered again) wait for it.
// Only http and https addresses are fetched (redirects too, TLS verified); update info must come
// with a 2xx status and hold at most 4 KB; downloads stop at the size cap (the user default
// "max-download-size", 2 GB when unset), failing with kNSURLErrorDataLengthExceedsMaximum. Only the
// archive's first entry is unpacked, and only when it is the patch that was asked for: its name
// is the name of the archive the app asked for with ".db" ("update-FROM-TO.db", the same two
// dates); an archive that does not give that up whole (a wrong password, a damaged or oversized
// entry, another name or other dates) is no patch: the whole guide is downloaded instead, and the
// archive is not fetched again. A patch the database object refused or gave up (PatchApplier.h) is
// not fetched again for the same two dates either: the whole guide is downloaded instead. A whole
// guide (the first one, or one that comes in place of the guide in use when the update's patch is
// given up, refused or not served) must carry the version date its source states (the patch's TO
// date, the date of the update info); a guide of another date is not installed, so no server
// takes phones back or forward under that request: a console line and error 10, and the update
// goes on with the next source. The
// platform's completion handler for background events is called once, on the main queue, when the
// session has delivered all its events, then forgotten.
//
// Errors reach the delegate in the domain "Zarbuto" with these codes: 1 the lookup failed at
// its last address (the localised sentence that names that address and why, which a console
// line repeats with the setting that names the update server: UpdateChecker::readAnswer), or
// no address to fetch ("no database address", "no update-info address"); 3 a whole guide
// answered with a status other than 200 or 206 ("download finished with code N"); 4 the guide
// is not newer than the one in use ("new DB is outdated (baffled!)", unless the developer
// switch "dev-keep-old-dbs" installs it anyway);
// 5 "failed to decipher new DB"; 6 "couldn't open new DB"; 7 "something unexpected happened";
// 8 "DB file has no version information" or "couldn't move temporary DB to final path.";
// 9 "file zarbuto-YYYYMMDD.db already exists" (only when that file is the guide in use and the
// download is not newer, or a folder: any other file under that name, the same guide installed
// already, an older guide under that name or a file that fails the checks, is replaced by the
// verified download in one step);
// 10 the whole guide carries another version date than the one its source states ("new DB is of
// YYYYMMDD, not of YYYYMMDD as asked"); 11 the settings could not store what the update needs to go
// on ("couldn't store the update's WHAT in the settings: REASON", NSUserDefaults::reason): every
// setting the update writes is checked, and the update goes no further without it, so it never runs
// on what an earlier update left there; any other code is the platform's transfer error
// (-999 cancelled, -1001 timed out, -1004 cannot connect, -1103 over the size cap, …).
// The update's settings take the app's own room of the settings file (NSUserDefaults::Room), so
// what a person keeps there never leaves them without room.
//
// Thread contract: construction, checkForUpdate, downloadPatch, cancel, applyPatch,
// reportRunningTasks and reportError on the main thread; the session handlers (taskDidComplete,
// downloadDidFinish, downloadDidWriteData, backgroundEventsDelivered) on the background
// session's delegate queue; the PatchDelegate calls on the thread that applies the patch;
// downloadFullDB on any of these. Delegate calls and the completion handler only on the main
// thread. Fields are confined to the main thread except where marked.
// Ownership: the slot keeps the downloader for the rest of the process; the downloader holds
// its delegate, its two session managers and the shared database object; the database object
// holds the downloader as its patch delegate; session handlers hold the downloader weakly.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/UpdateMachinery.h"
#include "database/PatchDelegate.h"
#include "database/UpdateInfo.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/HTTPSessionManager.h"
#include "updates/DownloadState.h"
#include "updates/DownloaderDelegate.h"
#include "updates/UpdateChecker.h"
#include "updates/UpdateSourceFailure.h"
#include "updates/UpdateURL.h"

class Restaurants;

class Downloader final : public PatchDelegate,
                         public BackgroundDownloads,
                         public std::enable_shared_from_this<Downloader> {
 public:
  static constexpr const char* kBackgroundID = "com.zarbuto.Zarbuto.download_db";
  static constexpr const char* kErrorDomain = "Zarbuto";
  static constexpr int64_t kUpdateServerPriority = 100;
  static constexpr double kRequestTimeout = 60;
  static constexpr size_t kMaxUpdateInfoLength = ::kMaxUpdateInfoLength;
  // The user default that caps download sizes (bytes), and its value when unset.
  static constexpr const char* kMaxDownloadSizeKey = "max-download-size";
  static constexpr int64_t kDefaultMaxDownloadSize = int64_t{2} * 1024 * 1024 * 1024;
  // The user default that holds the version date (YYYYMMDD) the whole guide of the update must
  // carry: the date its source states.
  static constexpr const char* kFullDBDateKey = "full-db-date";
  // The error of an update whose settings could not be stored.
  static constexpr int64_t kSettingsNotStoredCode = 11;

  // Where the lookup finds the local update servers; by default the app delegate's service
  // centre (none without an app delegate).
  using LocalUpdateServers = std::function<std::vector<UpdateURL>()>;
  // Hears what a lookup that read update info learned: the newest version date its addresses
  // named that some source may still deliver (nothing when every source that answered failed for
  // what it states). By default the app delegate's update checker records it as a check's result
  // (UpdateChecker::lookupAnswered), so the info screen says what the update found.
  using LookupListener = std::function<void(std::optional<platform::NSDate> newest)>;
  // The user default that bounds a stall (seconds), its value when unset, and the bytes a
  // transfer must bring in that time.
  static constexpr const char* kStallSecondsKey = "download-stall-seconds";
  static constexpr double kDefaultStallSeconds = 60;
  static constexpr int64_t kStallBytes = 4096;

  // The shared downloader, created (with its sessions) on first use.
  static std::shared_ptr<Downloader> shared();
  // Removes what a run cut short left: the folders of unpackings in the temporary folder, and
  // the files of the stored transfers' writes and tasks cut short. Runs while no downloader
  // exists (at launch).
  static void removeLeftovers();

  struct Private {};
  explicit Downloader(Private);
  Downloader(const Downloader&) = delete;
  Downloader& operator=(const Downloader&) = delete;

  // --- The screens' operations (main thread) --------------------------------------------
  // Starts an update: the lookup, then a patch or a whole guide. Ignored while one runs that
  // was not cancelled; after a cancel, starts once the cancelled update has ended.
  void checkForUpdate();
  // Stops the update that runs: the lookup, every transfer, and whatever step of the update a
  // worker is about to take (unpacking, verifying); the update ends with "cancelled" (code 1 in
  // the lookup, -999 after it), unless an update asked for after the cancel follows it, and the
  // guide in use stays. Returns false, cancelling nothing, once the update has begun to install
  // its guide (a patch handed to the database object, a whole guide being moved into place):
  // that can no longer be stopped, and the update ends with its own report.
  bool cancel();
  // Whether the update that runs has begun to install its guide (cancel() refuses then).
  bool installing() const;
  // Answers, on the main thread, whether a transfer runs (one of an earlier run included), or
  // a guide was installed that no screen has heard of yet.
  void reportRunningTasks(std::function<void(bool)> completion);
  DownloadState state() const;

  void setDelegate(std::shared_ptr<DownloaderDelegate> delegate);
  std::shared_ptr<DownloaderDelegate> delegate() const;
  // The platform's completion handler for background download events, replacing any earlier
  // one; called once on the main queue when the session has delivered its events.
  void setBackgroundDownloadCompletionHandler(std::function<void()> handler) override;
  std::function<void()> backgroundDownloadCompletionHandler() const;
  void setLocalUpdateServers(LocalUpdateServers servers);
  void setLookupListener(LookupListener listener);

  const std::shared_ptr<platform::HTTPSessionManager>& ephemeralManager() const {
    return ephemeralManager_;
  }
  const std::shared_ptr<platform::HTTPSessionManager>& backgroundManager() const {
    return backgroundManager_;
  }

  // --- The steps of an update ------------------------------------------------------------
  // The patch from the guide in use to the guide of `versionDate` at `address`, or the whole
  // guide when none is in use. Main thread.
  void downloadPatch(platform::NSDate versionDate, const platform::NSURL& address);
  // The whole guide from `address`, or from "full-db-url" when none is given. Any thread.
  void downloadFullDB(const std::optional<platform::NSURL>& address = std::nullopt);
  // Hands an unpacked patch to the database object, which applies it while it reloads on the
  // shared operation queue; once a patch the launch found pending has been dealt with
  // (Restaurants::afterPatchLeft), and not when the guide the launch ended with is already this
  // patch's result (or later): the update is then up to date. Main thread.
  void applyPatch(const std::string& path);
  // Ends the update with the error (domain "Zarbuto"). Main thread.
  void reportError(int64_t code, const std::string& message);

  // --- Background session events (its delegate queue) ---------------------------------------
  void taskDidComplete(platform::NSURLSessionTask& task,
                       const std::optional<platform::NSError>& error);
  void downloadDidFinish(platform::NSURLSessionTask& task, const std::string& location);
  // A transfer's outcome is being handled: an update runs until it reports, also when the
  // transfer is an earlier run's that this run's session delivered at its start. A check asked
  // for meanwhile is that update, not a second one racing it to the same files.
  void markUpdateUnderWay();
  void downloadDidWriteData(platform::NSURLSessionTask& task, int64_t bytesWritten,
                            int64_t totalBytesWritten, int64_t totalBytesExpected);
  void backgroundEventsDelivered();

  // --- PatchDelegate (the thread that applies the patch) -----------------------------------
  void patchProgress(int64_t done, int64_t total) override;
  void patchSucceeded() override;
  void patchFailed(const std::string& message, PatchFailedAction action) override;

 private:
  void setupSessions();
  // A source's answer to the lookup.
  struct SourceAnswer {
    UpdateURL source;
    UpdateChecker::UpdateInfo info;
    bool updateServer = false;
  };
  // The lookup.
  void requestNextUpdateInfo();
  void handleUpdateInfo(const UpdateURL& source,
                        const std::optional<platform::HTTPSessionManager::TextResponse>& result,
                        const std::optional<platform::NSError>& error);
  void tryNextURLOrFail(int64_t code, const std::string& message);
  // The lookup has heard every address: the sources to try, newest first, or the last failure.
  void endLookup();
  // Takes the guide of the next source newer than the guide in use; without one, ends the
  // update: with the last failure, or up to date.
  void tryNextSource();
  // The source the update takes its guide from could not deliver it (`code` and `message` the
  // error the update would end with): recorded, and the update goes on with the next source.
  // Any thread.
  void sourceFailed(int64_t code, std::string message);
  void afterSourceFailed(int64_t code, const std::string& message);
  void recordFailure(const SourceAnswer& answer, int64_t code, const std::string& message);
  // The newest date the lookup's sources state, but for those recorded as failed for it.
  std::optional<platform::NSDate> newestDeliverable() const;
  // Watches the update's transfer for a stall (main thread); stopWatching ends the watch.
  void watchTransfer(const std::shared_ptr<platform::NSURLSessionTask>& task);
  void stopWatching();
  double stallSeconds() const;
  // The finished transfers (delegate queue).
  void verifyNewDB(const std::string& location);
  void moveNewDB(const std::string& location, platform::NSDate date);
  // Unpacks the patch of the archive at `location`, fetched from `archive` (the address asked
  // for, whatever redirects followed): only the patch that address names is taken.
  void unzipPatch(const std::string& location, const platform::NSURL& archive);
  // applyPatch's hand-over, once no patch left pending at launch is being applied.
  void handOverPatch(const std::string& path);
  // The kind of a transfer: its task description, else the stored state.
  DownloadState kindOf(const platform::NSURLSessionTask& task) const;
  platform::NSUserDefaults::SetResult setState(DownloadState state);
  // Whether a change of the settings the update needs (`what`: "state", "date", …) was stored;
  // when not, the update ends with error 11, which says what and why. Any thread.
  bool storedForUpdate(platform::NSUserDefaults::SetResult result, const char* what);
  int64_t maxDownloadSize() const;
  void startDownload(const platform::NSURL& address, DownloadState kind);

  // Runs fn with the delegate on the main queue, when a delegate is set by then.
  void toDelegate(std::function<void(DownloaderDelegate&)> fn);
  // Ends the update on the main queue: no update runs any more, the state is "Idle", and the
  // delegate (when set) hears the final report.
  void finish(std::function<void(DownloaderDelegate&)> report);
  // The end of an update, on the main thread; whether its final report is to be heard: not
  // when it was cancelled and another was asked for since, which starts as soon as every
  // cancel has reached the sessions' tasks.
  bool endUpdate();
  // Starts the update asked for after a cancel, once nothing of the cancelled one is left.
  void restartIfReady();
  // Ends the update with a guide installed; without a delegate to hear it, the next delegate
  // set does (a transfer of an earlier run can finish before any screen listens).
  void finishInstalled();
  void finishWithError(int64_t code, std::string message);
  // Ends a cancelled update with the platform's cancellation error (-999).
  void finishCancelled();
  // The point of no return of an update: unless it was cancelled, its install begins and
  // cancel() refuses from now until the update ends (or a patch gives way to the whole guide).
  // Whether the install may go on. Any thread.
  bool beginInstall();
  // The install that began ended without ending the update (a patch given up for the whole
  // guide, which may be cancelled again). Any thread.
  void endInstall();

  // Constant after construction.
  const std::shared_ptr<Restaurants> restaurants_;
  std::shared_ptr<platform::HTTPSessionManager> ephemeralManager_;   // set by setupSessions
  std::shared_ptr<platform::HTTPSessionManager> backgroundManager_;  // set by setupSessions

  // Main thread.
  std::vector<UpdateURL> pendingURLs_;
  // The update server's entry of the lookup under way.
  std::optional<UpdateURL> updateServerEntry_;
  // The lookup's answers, in the order asked; then the sources still to try, newest first (the
  // first asked among equal dates), and the one the update takes its guide from.
  std::vector<SourceAnswer> answers_;
  std::vector<SourceAnswer> toTry_;
  std::optional<SourceAnswer> taking_;
  // What this update learned of its sources: the guide addresses that failed, the last failure
  // (code and message), the newest failure recorded before that a newer source was passed over
  // for, and the failure the delegate hears of next.
  std::vector<platform::NSURL> failedGuides_;
  std::optional<std::pair<int64_t, std::string>> lastFailure_;
  struct PassedOver {
    platform::NSDate date;
    int64_t code = 0;
    std::string reason;
  };
  std::optional<PassedOver> passedOver_;
  std::optional<UpdateSourceFailure> failureToSay_;
  // The watch of the update's transfer for a stall.
  std::shared_ptr<platform::NSTimer> stallTimer_;
  bool updateRunning_ = false;
  // A guide was installed while no delegate listened: the next delegate hears it.
  bool installedUnheard_ = false;
  // Whether the transfers an earlier run left are known yet, and an update asked for before.
  bool tasksExamined_ = false;
  bool checkWaiting_ = false;
  // An update was asked for while a cancelled one winds down, and the cancels whose listing
  // of the sessions' tasks has not come yet.
  bool restartWaiting_ = false;
  int cancelsUnderWay_ = 0;
  LocalUpdateServers localUpdateServers_;
  LookupListener lookupListener_;

  // Background session's delegate queue: transfers cancelled for going over the size cap.
  std::set<uint64_t> oversized_;
  // Any thread: the transfer watched for a stall, the bytes it brought so far (written on the
  // delegate queue), and the transfer the watch cancelled as stalled.
  std::atomic<uint64_t> watchedTask_{0};
  std::atomic<int64_t> watchedBytes_{0};
  std::atomic<uint64_t> stalledTask_{0};

  // Any thread: whether the patch handed over last has had its outcome reported.
  std::atomic<bool> patchOutcomeReported_{true};
  // Any thread (written on the main thread, under installMutex_ where cancel() sets it): the
  // update that runs was cancelled.
  std::atomic<bool> cancelled_{false};
  // A worker's step that installs (beginInstall) and a cancel decide under this lock, so that
  // either the cancel comes first and the worker sees it, or the install has begun and the
  // cancel is refused.
  mutable std::mutex installMutex_;
  bool installing_ = false;  // guarded by installMutex_

  mutable std::mutex mutex_;
  std::shared_ptr<DownloaderDelegate> delegate_;       // guarded by mutex_
  std::function<void()> backgroundCompletionHandler_;  // guarded by mutex_
};
