// The whole guide: the transfer, the verification by the database object (of the date asked
// for, when it replaces a guide in use) and the move into Documents under the guide's dated name.
#include "core/DefaultKeys.h"
#include "core/Helpers.h"
#include "database/AppEnding.h"
#include "database/DateFormatters.h"
#include "database/Restaurants.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "updates/Downloader.h"

void Downloader::downloadFullDB(const std::optional<platform::NSURL>& address) {
  std::optional<platform::NSURL> url = address;
  if (!url) {
    const std::optional<std::string> stored =
        platform::NSUserDefaults::standardUserDefaults().stringForKey(DefaultKeys::fullDBURL);
    if (stored) url = platform::NSURL::URLWithString(*stored);
  }
  if (!url || !url->isAbsolute()) {
    finishWithError(1, "no database address");
    return;
  }
  startDownload(*url, DownloadState::DownloadingDB);
}

void Downloader::verifyNewDB(const std::string& location) {
  using Kind = Restaurants::VerificationResult::Kind;
  const Restaurants::VerificationResult result = restaurants_->verifyDownloaded(location);
  // The app is ending (a guide's verification takes a moment, and the end cuts it short): the
  // file stays with the session for the next launch, untouched.
  if (AppEnding::hasBegun()) return;
  if (result.date && (result.kind == Kind::ok || result.kind == Kind::outdated)) {
    const std::optional<std::string> asked =
        platform::NSUserDefaults::standardUserDefaults().stringForKey(kFullDBDateKey);
    const std::string carried = dateFormatterA().stringFromDate(*result.date);
    if (asked && *asked != carried) {
      platform::log(restaurants_->ready()
                        ? "The whole guide downloaded in place of the guide in use is of " +
                              carried + ", not of " + *asked +
                              " as the update asked: it is not installed, and the guide in use "
                              "stays"
                        : "The guide downloaded is of " + carried + ", not of " + *asked +
                              " as its source states: it is not installed");
      sourceFailed(10, "new DB is of " + carried + ", not of " + *asked + " as asked");
      return;
    }
  }
  // A guide that is not taken is its source's failure: the update goes on with the next source.
  switch (result.kind) {
    case Kind::ok:
      moveNewDB(location, *result.date);
      return;
    case Kind::outdated:
      if (platform::NSUserDefaults::standardUserDefaults().boolForKey(
              DefaultKeys::keepOldDatabases)) {
        moveNewDB(location, *result.date);
      } else {
        sourceFailed(4, "new DB is outdated (baffled!)");
      }
      return;
    case Kind::cipherError:
      sourceFailed(5, "failed to decipher new DB");
      return;
    case Kind::openError:
      sourceFailed(6, "couldn't open new DB");
      return;
    case Kind::unknownError:
      sourceFailed(7, "something unexpected happened");
      return;
    case Kind::noVersionDate:
      sourceFailed(8, "DB file has no version information");
      return;
  }
}

void Downloader::moveNewDB(const std::string& location, platform::NSDate date) {
  // The move into Documents is the point of no return: the guide there is the newest at the
  // next open. Cancelled before it, the verified file is left to the platform.
  if (!beginInstall()) {
    finishCancelled();
    return;
  }
  toDelegate([](DownloaderDelegate& d) { d.downloadInstalling(); });
  // The date comes from the verification that just read it.
  const std::string finalPath = restaurants_->databaseFileName(date);
  const std::string finalName = finalPath.substr(finalPath.find_last_of('/') + 1);
  platform::NSFileManager& files = platform::NSFileManager::defaultManager();
  bool folder = false;
  if (!finalPath.empty() && files.fileExists(finalPath, &folder)) {
    // The guide in use is not replaced by one that is not newer (only the developer switch
    // installs a guide of its date again), nor is a folder (a person's, never removed).
    const std::optional<platform::NSDate> inUse = restaurants_->databaseVersionDate();
    if (folder || (finalPath == restaurants_->databasePath() && inUse && *inUse >= date)) {
      finishWithError(9, "file " + finalName + " already exists");
      return;
    }
    // Anything else under that name is no guide of the person's: the same guide installed by a
    // run that ended before it said so, an older guide under this date's name, or a file that
    // fails the checks (a copy cut short, a file truncated, damaged, of another guide or of no
    // guide). The verified download takes its place in one step, so that the name holds the one
    // or the other at every moment.
    platform::log("A file " + finalName +
                  " was in Documents already: the downloaded guide of that date takes its place");
    if (!files.replaceItem(finalPath, location)) {
      finishWithError(8, "couldn't move temporary DB to final path.");
      return;
    }
  } else if (finalPath.empty() || !files.moveItem(location, finalPath)) {
    finishWithError(8, "couldn't move temporary DB to final path.");
    return;
  }
  excludeFromBackup(finalPath);
  // The checks and tables of the new guide are done here, off the main thread, so that the open
  // or reload that follows the report only puts it in place.
  if (!platform::isMainThread()) restaurants_->prepareReload();
  finishInstalled();
}
