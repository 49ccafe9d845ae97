// Update folders: what an update server serves, laid out for any static web server.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <list>
#include <set>

#include "database/DateFormatters.h"
#include "database/GuideCheck.h"
#include "database/UpdateInfo.h"
#include "guide/FileAccess.h"
#include "guide/GuideBuilder.h"
#include "guide/GuideFiles.h"
#include "guide/InputFile.h"
#include "guide/OutputFile.h"
#include "guide/ScratchFolder.h"
#include "guide/ServedSite.h"
#include "guide/WithdrawnFile.h"
#include "platform/foundation/Deployment.h"
#include "platform/foundation/NSURL.h"
#include "platform/services/Database.h"

namespace guide {

namespace {

namespace fs = std::filesystem;

bool fail(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
  return false;
}

// The folders a publish made, removed again (when empty) unless the publish went through: a run
// that fails leaves nothing, not even a folder.
class MadeFolders final {
 public:
  MadeFolders() = default;
  MadeFolders(const MadeFolders&) = delete;
  MadeFolders& operator=(const MadeFolders&) = delete;
  ~MadeFolders() {
    if (kept_) return;
    for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
      ::rmdir(folder->c_str());
    }
  }

  // Makes `folder` and the folders above it that are missing, as any new folder (the umask).
  bool makeAll(const fs::path& folder, std::string& reason) {
    std::vector<fs::path> levels;
    for (fs::path above = folder; !above.empty(); above = above.parent_path()) {
      levels.push_back(above);
      if (above == above.parent_path()) break;
    }
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
      if (::mkdir(level->c_str(), 0777) == 0) {
        folders_.push_back(*level);
        continue;
      }
      const int code = errno;
      std::error_code failure;
      if (code == EEXIST && fs::is_directory(*level, failure)) continue;
      reason = systemReason(code == EEXIST ? ENOTDIR : code);
      return false;
    }
    return true;
  }

  // Makes `folder` inside a folder of the site, when it is missing, as readable as the folder it
  // is in: with its owner (as far as this user may give it), and what its default ACL gives a
  // new folder (as mkdir gives it) or, without one, its permission bits.
  bool makeInSite(const fs::path& folder, std::string& reason) {
    const int parentFd = ::open(folder.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const bool given = parentFd >= 0 && file_access::defaultAcl(parentFd).has_value();
    if (parentFd >= 0) ::close(parentFd);
    if (::mkdir(folder.c_str(), given ? 0777 : 0700) != 0) {
      const int code = errno;
      std::error_code failure;
      if (code == EEXIST && fs::is_directory(folder, failure)) return true;
      reason = systemReason(code == EEXIST ? ENOTDIR : code);
      return false;
    }
    folders_.push_back(folder);
    struct stat parent {};
    struct stat made {};
    if (::stat(folder.parent_path().c_str(), &parent) != 0 || ::stat(folder.c_str(), &made) != 0) {
      return true;
    }
    if ((parent.st_uid != made.st_uid || parent.st_gid != made.st_gid) &&
        ::chown(folder.c_str(), parent.st_uid, parent.st_gid) != 0) {
      [[maybe_unused]] const int kept =
          ::chown(folder.c_str(), static_cast<uid_t>(-1), parent.st_gid);
    }
    // The set-group-ID bit stays as the system gave it (the group of files made inside).
    if (!given) ::chmod(folder.c_str(), (parent.st_mode & 0777) | (made.st_mode & S_ISGID));
    return true;
  }

  // The publish went through: the folders stay.
  void keep() { kept_ = true; }

 private:
  std::vector<fs::path> folders_;  // in the order they were made
  bool kept_ = false;
};

// The locks of the folders a publish writes into: one for each folder, by its device and inode,
// however it is reached (a link, another path to it, a bind mount), so that two runs that write
// into one folder take it one at a time even from two sites.
class FolderLocks final {
 public:
  // Locks `folder` unless it is one already locked here: nothing when it is locked, or not there
  // (yet); else why not.
  std::optional<std::string> lock(const fs::path& folder) {
    struct stat there {};
    if (::stat(folder.c_str(), &there) != 0 && errno == ENOENT) return std::nullopt;
    if (held_.contains({there.st_dev, there.st_ino})) return std::nullopt;
    const FolderLock& lock = locks_.emplace_back(folder);
    if (!lock.held()) {
      return lock.error().empty()
                 ? "another run is publishing into " + folder.string() +
                       " (it holds the folder's lock): nothing is published"
                 : "cannot lock the folder " + folder.string() + ": " + lock.error();
    }
    held_.insert({lock.device(), lock.inode()});
    return std::nullopt;
  }

 private:
  std::list<FolderLock> locks_;
  std::set<std::pair<dev_t, ino_t>> held_;
};

// Writes the bytes to a new file at `path`.
bool writeNewFile(const std::string& path, const std::string& bytes, std::string& reason) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    reason = systemReason(errno);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      reason = systemReason(wrote < 0 ? errno : EIO);
      ::close(fd);
      return false;
    }
    done += size_t(wrote);
  }
  if (::close(fd) != 0) {
    reason = systemReason(errno);
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> guideVersionDate(const std::string& guidePath,
                                            const std::optional<std::string>& key,
                                            std::string* failure) {
  const auto fail = [&](std::string why) -> std::optional<std::string> {
    if (failure != nullptr) *failure = std::move(why);
    return std::nullopt;
  };
  const InputFile file(guidePath, "guide");
  if (!file.ok()) return fail(file.fault());
  const std::string cannot = "cannot read the version date of " + guidePath;
  const std::optional<std::string> secret =
      key ? key : platform::deploymentSettingIfPresent("GuideKey");
  platform::NSError openError;
  auto queue = platform::DatabaseQueue::open(file.path(), platform::kOpenReadOnly, &openError);
  if (!queue) return fail(cannot + ": " + openError.localizedDescription);
  std::optional<std::string> date;
  std::string why = " (not a guide, or another key)";
  queue->inDatabase([&](platform::Database& db) {
    // Why a read failed: this machine, or what the file is not.
    const auto unread = [&](const std::string& otherwise) {
      const guide_check::Cause cause = guide_check::causeOf(db.lastErrorCode());
      why = cause == guide_check::Cause::machine ? ": " + databaseReason(db) : otherwise;
    };
    if (secret && !secret->empty() && !db.setKey(*secret)) return unread(why);
    // The first pages read only with the right key; a later page that does not is damage.
    auto schema = db.executeQuery("SELECT count(*) FROM sqlite_master");
    if (!schema || !schema->next()) return unread(why);
    schema->close();
    auto rows = db.executeQuery("SELECT val FROM extras WHERE key = 'version_date' LIMIT 1");
    if (rows && rows->next()) {
      date = rows->stringForColumn(0);
      if (!date) why = " (it has no version date)";
      return;
    }
    const bool damaged = guide_check::causeOf(db.lastErrorCode()) == guide_check::Cause::damage;
    unread(damaged ? " (it does not read whole: " + db.lastErrorMessage() + ")"
                   : std::string(" (it has no version date)"));
  });
  queue->close();
  if (!date) return fail(cannot + why);
  if (!isCalendarDate(*date)) {
    return fail(cannot + " (its version date " + *date + " is not a date, YYYYMMDD)");
  }
  return date;
}

std::optional<std::string> baseURLFault(const std::string& baseURL) {
  std::string message;
  const std::optional<platform::NSURL> base = readUpdateInfoAddress(baseURL, message);
  if (!base) return "--base-url must be an http or https address the app reads: " + baseURL;
  if (base->query() || base->fragment()) {
    return "--base-url must be an http or https address without a query or fragment: " + baseURL;
  }
  return std::nullopt;
}

bool publishUpdateFolder(const std::string& guidePath, const std::string& folder,
                         const std::string& baseURL, const std::vector<std::string>& patches,
                         const std::optional<std::string>& key,
                         const std::optional<std::string>& password,
                         std::vector<std::string>* written, std::string* error,
                         ServedGuide servedGuide, std::string* warning,
                         std::vector<std::string>* withdrawn) {
  if (const auto fault = baseURLFault(baseURL)) return fail(error, *fault);
  std::string unread;
  const std::optional<std::string> date = guideVersionDate(guidePath, key, &unread);
  if (!date) return fail(error, unread);
  // last.txt as phones will read it: the date, and the guide's address under the base URL.
  std::string unreadable;
  std::string root = readUpdateInfoAddress(baseURL, unreadable)->absoluteString();
  while (root.ends_with('/')) root.pop_back();
  const std::string address = root + "/ios/" + guideFileName(*date);
  const std::string line = *date + "|" + address + "\n";
  const std::optional<UpdateInfo> readBack = readUpdateInfo(line, unreadable);
  if (!readBack || dateFormatterA().stringFromDate(readBack->versionDate) != *date ||
      readBack->url.absoluteString() != address) {
    return fail(error, "the app would not read " + address + " as the guide's address under " +
                           "--base-url " + baseURL +
                           (unreadable.empty() ? "" : " (" + unreadable + ")"));
  }
  const fs::path ios = fs::path(folder) / "ios";
  const fs::path guide = ios / guideFileName(*date);
  const fs::path info = ios / "last.txt";
  std::vector<std::string> inputs = patches;
  inputs.insert(inputs.begin(), guidePath);
  std::vector<std::pair<std::string, fs::path>> archives;  // patch path, archive path
  for (const std::string& patch : patches) {
    const auto dates = patchNameDates(fs::path(patch).filename().string());
    if (!dates) return fail(error, "the patch name carries no dates: " + patch);
    if (const auto fault = patchDatesFault(dates->first, dates->second)) {
      return fail(error, "the patch " + patch + " has no patch's dates: " + *fault);
    }
    if (dates->second != *date) {
      return fail(error, "the patch " + patch + " leads to " + dates->second +
                             ", not to the published guide of " + *date);
    }
    if (const InputFile file(patch, "patch file"); !file.ok()) return fail(error, file.fault());
    archives.emplace_back(patch, ios / "u2" / patchArchiveName(dates->first, dates->second));
  }
  std::vector<fs::path> outputs = {guide, info};
  for (const auto& [patch, archive] : archives) outputs.push_back(archive);
  const auto refuseOutputs = [&]() -> std::optional<std::string> {
    for (const fs::path& output : outputs) {
      if (const auto input = inputAt(output.string(), inputs)) {
        return "the output " + output.string() + " is the input " + *input +
               " (the same file): nothing is published";
      }
      if (const auto fault = outputFault(output.string())) return *fault;
    }
    return std::nullopt;
  };
  if (const auto refused = refuseOutputs()) return fail(error, *refused);

  // One run at a time lays out a site: the locks are the kernel's, released when the run ends
  // however it ends, so a run never finds another's files half made, nor removes them. Each
  // folder written into is locked itself (by its device and inode), however it is reached: two
  // sites whose ios is one folder are published one at a time.
  MadeFolders made;
  std::string reason;
  if (!made.makeAll(folder, reason)) {
    return fail(error, "cannot make the folder " + folder + ": " + reason);
  }
  FolderLocks locks;
  const auto lockAll = [&]() -> std::optional<std::string> {
    for (const fs::path& each : {fs::path(folder), ios, ios / "u2"}) {
      if (auto busy = locks.lock(each)) return busy;
    }
    return std::nullopt;
  };
  if (const auto busy = lockAll()) {
    made.keep();  // the run that holds the folder may be using what this one made
    return fail(error, *busy);
  }
  // Checked again under the lock: another program may have put something there meanwhile.
  if (const auto refused = refuseOutputs()) return fail(error, *refused);
  // What the site serves, read as phones read it, once no output is anything but a regular file.
  const ServedSite site = checkServedSite(guidePath, *date, folder, key);
  if (site.unreadable) {
    return fail(error, *site.unreadable +
                           ": what the site serves is not known, so nothing is published (mend "
                           "or remove it; --force does not change that)");
  }
  if (site.fault && servedGuide == ServedGuide::keep) {
    return fail(error, *site.fault + ": nothing is published (--force publishes it anyway)");
  }
  if (site.fault && warning != nullptr) *warning = *site.fault;
  for (const fs::path& inSite : {ios, ios / "u2"}) {
    if (!made.makeInSite(inSite, reason)) {
      return fail(error, "cannot make the folder " + inSite.string() + ": " + reason);
    }
  }
  if (const auto busy = lockAll()) return fail(error, *busy);
  // What killed runs left in both folders, whether or not this one writes archives.
  removeScratchOfEndedRuns(ios, kOutputScratchPrefix);
  removeScratchOfEndedRuns(ios / "u2", kOutputScratchPrefix);
  // Every archive the site serves leads to the guide it serves: those of this date led to the
  // guide the site held under it, so unless that is this guide they go, the ones this run
  // writes anew included (those are made again, each leading to this guide).
  std::list<WithdrawnFile> withdrawals;
  std::set<std::string> rewritten;
  for (const auto& [patch, archive] : archives) rewritten.insert(archive.filename().string());
  if (!site.sameGuideHeld) {
    for (const std::string& name : archivesLeadingTo((ios / "u2").string(), *date)) {
      withdrawals.emplace_back((ios / "u2" / name).string());
      if (!rewritten.contains(name) && withdrawn != nullptr) {
        withdrawn->push_back((ios / "u2" / name).string());
      }
    }
  }

  // Every file is made whole first (OutputFile.h), so a full disk or a failure changes nothing
  // that is served; then each is renamed into place, last.txt last, so the site served before
  // stays whole and served until the new one is complete.
  // A file new to the site is as readable as its last.txt (a web server may run as another
  // user); a file replaced keeps its own mode and owner.
  const std::string like = info.string();
  std::list<OutputFile> files;
  OutputFile& guideFile = files.emplace_back(guide.string(), like);
  if (!guideFile.write([&](const std::string& path, std::string& reason) {
        // Past the page cache: the site's copy is only served, never read here.
        return copyFile(guidePath, path, reason, CopyWrites::past);
      })) {
    return fail(error, guideFile.error());
  }
  const std::optional<std::string> secret =
      password ? password : platform::deploymentSettingIfPresent("PatchArchivePassword");
  for (const auto& [patch, archive] : archives) {
    const auto dates = patchNameDates(fs::path(patch).filename().string());
    OutputFile& file = files.emplace_back(archive.string(), like);
    if (!file.write([&](const std::string& path, std::string& reason) {
          if (!secret || secret->empty()) {
            reason = "no patch archive password (deployment setting PatchArchivePassword)";
            return false;
          }
          // The entry is the patch under the name the app takes from this archive.
          return makePatchArchive(patch, path, patchFileName(dates->first, dates->second), *secret,
                                  reason);
        })) {
      return fail(error, file.error());
    }
  }
  OutputFile& infoFile = files.emplace_back(info.string(), like);
  if (!infoFile.write([&](const std::string& path, std::string& reason) {
        return writeNewFile(path, line, reason);
      })) {
    return fail(error, infoFile.error());
  }
  // Every name is checked first (an immutable file, a mount point, a read-only folder), so that
  // a file that cannot take its place stops the publish before any has.
  for (OutputFile& file : files) {
    if (!file.replaceable()) return fail(error, file.error());
  }
  // The moves: the archives withdrawn first, then the guide, the archives and last.txt. At
  // every moment each archive there leads to the guide there. A signal that comes meanwhile
  // waits, and what moved is put back: a cut run leaves the site as it served.
  const SignalsHeld held;
  std::vector<std::function<bool(std::string&)>> undo;
  const auto putBack = [&](std::string message) {
    for (auto done = undo.rbegin(); done != undo.rend(); ++done) {
      std::string cannot;
      if (!(*done)(cannot)) message += "; " + cannot;
    }
    if (withdrawn != nullptr) withdrawn->clear();
    return fail(error, message);
  };
  const std::string cut =
      "a signal came while the files took their places: what moved is put back, nothing is "
      "published";
  for (WithdrawnFile& file : withdrawals) {
    if (SignalsHeld::interrupted()) return putBack(cut);
    if (!file.withdraw()) return putBack(file.error());
    undo.push_back([&file](std::string& cannot) {
      if (file.rollBack()) return true;
      cannot = file.error();
      return false;
    });
  }
  for (OutputFile& file : files) {
    if (SignalsHeld::interrupted()) return putBack(cut);
    // The files already replaced are put back, so the site serves what it served before; one
    // that cannot be is named.
    if (!file.commit()) return putBack(file.error());
    undo.push_back([&file](std::string& cannot) {
      if (file.rollBack()) return true;
      cannot = file.error();
      return false;
    });
  }
  if (SignalsHeld::interrupted()) return putBack(cut);
  made.keep();
  if (written != nullptr) {
    for (const OutputFile& file : files) written->push_back(file.path());
  }
  return true;
}

}  // namespace guide
