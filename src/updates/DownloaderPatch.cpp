// The patch: the archive from the guide in use to the newest guide, its one patch file
// unpacked into Application Support, and the hand-over to the database object.
#include <stdlib.h>

#include <filesystem>

#include "core/DefaultKeys.h"
#include "core/Helpers.h"
#include "core/SharedQueue.h"
#include "database/DateFormatters.h"
#include "database/PatchApplier.h"
#include "database/Restaurants.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Deployment.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/BackgroundTransferStore.h"
#include "platform/services/URLResolution.h"
#include "platform/services/ZipArchive.h"
#include "updates/Downloader.h"
#include "updates/PatchFileName.h"

void Downloader::downloadPatch(platform::NSDate versionDate, const platform::NSURL& address) {
  using Room = platform::NSUserDefaults::Room;
  platform::NSUserDefaults& defaults = platform::NSUserDefaults::standardUserDefaults();
  // The whole guide this source names must carry the date it states: a guide of another date is
  // the source's failure (the update goes on with the next source), and no server takes phones
  // back or forward under that request.
  const std::string toText = dateFormatterA().stringFromDate(versionDate);
  if (!storedForUpdate(defaults.setString(kFullDBDateKey, toText, Room::app), "date")) return;
  if (!restaurants_->ready()) {
    downloadFullDB(address);
    return;
  }
  const platform::NSDate from = restaurants_->databaseVersionDate().value_or(
      platform::NSDate::dateWithTimeIntervalSince1970(0));
  const std::string fromText = dateFormatterA().stringFromDate(from);
  if (PatchApplier::wasGivenUp(fromText, toText)) {
    // That patch was refused, or given up after it ended the app twice: the whole guide, as
    // the failed patch asked.
    platform::log("The patch from " + fromText + " to " + toText +
                  " was given up: the whole guide is downloaded instead");
    downloadFullDB(address);
    return;
  }
  const std::string reference = "u2/update-" + fromText + "-" + toText + ".zip";
  const std::optional<platform::NSURL> archive =
      platform::URLByResolvingReference(reference, address);
  if (!archive) {
    sourceFailed(1, "invalid URL");
    return;
  }
  // The whole guide that a patch which cannot be used falls back on is taken from here: never
  // from an address an earlier update left.
  if (!storedForUpdate(
          defaults.setString(DefaultKeys::fullDBURL, address.absoluteString(), Room::app),
          "address")) {
    return;
  }
  startDownload(*archive, DownloadState::DownloadingPatch);
}

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUnpackingPrefix = "patch-";

// A private folder for one unpacking, removed with what is left in it.
class PrivateFolder final {
 public:
  PrivateFolder() {
    std::string pattern =
        platform::temporaryPath() + "/" + std::string(kUnpackingPrefix) + "XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~PrivateFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The patch file `name` of the archive, unpacked into `folder`; its path, or nothing when the
// archive gives up no such patch file (its first entry is another, or does not unpack whole).
std::optional<std::string> unpackPatchFile(const std::string& archive, const std::string& name,
                                           const std::string& folder, uint64_t maximumSize) {
  if (folder.empty() || !isPatchFileName(name)) return std::nullopt;
  const std::optional<std::vector<platform::ZipEntryInfo>> entries =
      platform::ZipArchive::entries(archive);
  if (!entries || entries->empty() || (*entries)[0].name != name) return std::nullopt;
  PrivateFolder staging;
  if (staging.path().empty()) return std::nullopt;
  const std::string unpacked = staging.path() + "/" + name;
  if (!platform::ZipArchive::unzipEntry(
          archive, 1, unpacked, platform::deploymentSetting("PatchArchivePassword"), maximumSize)) {
    return std::nullopt;
  }
  const std::string target = folder + "/" + name;
  platform::NSFileManager& files = platform::NSFileManager::defaultManager();
  if (files.fileExists(target)) files.removeItem(target);
  if (!files.moveItem(unpacked, target)) return std::nullopt;
  return target;
}

}  // namespace

void Downloader::removeLeftovers() {
  // Reading the stored transfers tidies their folder (files of writes and tasks cut short).
  platform::BackgroundTransferStore stored(kBackgroundID);
  const std::string temporary = platform::temporaryPath();
  if (temporary.empty()) return;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(temporary, ignored)) {
    if (entry.is_directory(ignored) &&
        entry.path().filename().string().starts_with(kUnpackingPrefix)) {
      fs::remove_all(entry.path(), ignored);
    }
  }
}

void Downloader::unzipPatch(const std::string& location, const platform::NSURL& archive) {
  // The patch asked for, by the address asked for: a patch of other dates (a later TO that would
  // stop every later update, a TO equal to FROM that cannot be installed) is no patch.
  const std::optional<std::string> name = patchFileNameOfArchive(archive.path());
  const std::optional<std::string> path =
      name ? unpackPatchFile(location, *name, platform::applicationSupportPath(),
                             static_cast<uint64_t>(maxDownloadSize()))
           : std::nullopt;
  if (!path) {
    // An archive that gives up no such patch file is no patch: the whole guide instead, now and
    // at the next update.
    if (name) {
      const auto [from, to] = PatchApplier::dateRange(*name);
      PatchApplier::giveUp(from, to);
      platform::log("The archive of the patch from " + from + " to " + to + " holds no patch " +
                    *name + ": the whole guide is downloaded instead");
    }
    downloadFullDB();
    return;
  }
  if (cancelled_) {  // cancelled while it was unpacked
    platform::NSFileManager::defaultManager().removeItem(*path);
    finishCancelled();
    return;
  }
  excludeFromBackup(*path);
  toDelegate([](DownloaderDelegate& d) { d.downloadingPatch(); });
  platform::mainQueue().async(
      [self = shared_from_this(), path = *path] { self->applyPatch(path); });
}

void Downloader::applyPatch(const std::string& path) {
  // A patch the launch found pending may still be being applied (its transfer delivered again at
  // launch, after a run ended before it knew the transfer was delivered): this one waits, so that
  // neither takes the other's place, and meets the guide the launch ends with.
  restaurants_->afterPatchLeft([self = shared_from_this(), path] { self->handOverPatch(path); });
}

void Downloader::handOverPatch(const std::string& path) {
  // The hand-over is the point of no return: a patch the database object has is applied (or
  // given up) whatever comes. Cancelled before it, the patch goes.
  if (!beginInstall()) {
    platform::NSFileManager::defaultManager().removeItem(path);
    finishCancelled();
    return;
  }
  // The guide in use already is this patch's result, or later (the launch applied it): nothing
  // is left to do.
  const std::string to = PatchApplier::dateRange(path).second;
  const std::optional<platform::NSDate> installed = restaurants_->databaseVersionDate();
  if (restaurants_->ready() && installed && !to.empty() &&
      dateFormatterA().stringFromDate(*installed) >= to) {
    platform::NSFileManager::defaultManager().removeItem(path);
    finish([](DownloaderDelegate& d) { d.downloadUpToDate(); });
    return;
  }
  platform::NSUserDefaults& defaults = platform::NSUserDefaults::standardUserDefaults();
  const platform::NSUserDefaults::SetResult pending =
      defaults.setString(DefaultKeys::patchAvailable, path, platform::NSUserDefaults::Room::app);
  if (pending != platform::NSUserDefaults::SetResult::stored) {
    // The database object finds the patch through this setting, also at a later launch: without
    // it the patch is not handed over, and what is left of it goes (from memory too, where a
    // setting the file could not take stays).
    if (defaults.stringForKey(DefaultKeys::patchAvailable) == path)
      defaults.removeObjectForKey(DefaultKeys::patchAvailable);
    platform::NSFileManager::defaultManager().removeItem(path);
    storedForUpdate(pending, "patch");
    return;
  }
  restaurants_->setPatchDelegate(shared_from_this());
  patchOutcomeReported_ = false;
  sharedOperationQueue().addOperation([self = shared_from_this()] {
    self->restaurants_->reload();
    // A patch the database object dropped without a report (it does not apply to the guide in
    // use) still ends the update.
    if (!self->patchOutcomeReported_.exchange(true)) {
      self->finish([](DownloaderDelegate& d) {
        d.patchFailed("the patch does not apply to the guide in use");
      });
    }
  });
}
