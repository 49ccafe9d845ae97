// Update folders: what an update server serves, laid out for any static web server.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <list>

#include "database/DateFormatters.h"
#include "database/GuideCheck.h"
#include "database/UpdateInfo.h"
#include "guide/GuideBuilder.h"
#include "guide/GuideFiles.h"
#include "guide/InputFile.h"
#include "guide/OutputFile.h"
#include "guide/ScratchFolder.h"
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
  // is in: with its permission bits and its owner (as far as this user may give it).
  bool makeInSite(const fs::path& folder, std::string& reason) {
    if (::mkdir(folder.c_str(), 0700) != 0) {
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
    ::chmod(folder.c_str(), (parent.st_mode & 0777) | (made.st_mode & S_ISGID));
    return true;
  }

  // The publish went through: the folders stay.
  void keep() { kept_ = true; }

 private:
  std::vector<fs::path> folders_;  // in the order they were made
  bool kept_ = false;
};

// Whether the two inputs hold the same bytes (read a piece at a time); nothing, and `reason`
// says why, when one cannot be read.
std::optional<bool> sameBytes(const InputFile& one, const InputFile& other, std::string& reason) {
  constexpr size_t kPiece = size_t{1} << 20;
  if (one.size() != other.size()) return false;
  for (uint64_t offset = 0;; offset += kPiece) {
    const std::optional<std::string> a = one.read(offset, kPiece, reason);
    const std::optional<std::string> b = a ? other.read(offset, kPiece, reason) : std::nullopt;
    if (!a || !b) return std::nullopt;
    if (*a != *b) return false;
    if (a->size() < kPiece) return true;
  }
}

// The file of the site's ios folder that a served address names by its last path segment
// ("http://host/ios/zarbuto-20170401.db" → FOLDER/ios/zarbuto-20170401.db); nothing when that
// segment is no plain file name.
std::optional<fs::path> servedFile(const fs::path& ios, const platform::NSURL& address) {
  const std::string path = address.path();
  const std::string name = path.substr(path.find_last_of('/') + 1);
  if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  return ios / name;
}

// How a site has a guide of a date, said of another guide ("serves another guide under
// 20170401") and of one that cannot be read ("serves under 20170401 a guide").
struct Held {
  std::string other;
  std::string unread;
};

// Why the guide file at `held` in a site is another guide than the one at `guidePath`, or why
// they cannot be compared; nothing when it is the same guide or there is none.
std::optional<std::string> otherGuide(const std::string& guidePath, const fs::path& held,
                                      const std::string& folder, const Held& how) {
  const InputFile there(held.string(), "guide");
  if (there.missing()) return std::nullopt;
  const InputFile guide(guidePath, "guide");
  std::string reason;
  const std::optional<bool> same = there.ok() && guide.ok() ? sameBytes(there, guide, reason)
                                                            : std::optional<bool>(std::nullopt);
  if (same == true) return std::nullopt;
  const std::string keep =
      ": phones that took it would keep it, so a changed guide needs a new date";
  if (same == false) {
    return "the site " + folder + " " + how.other + " (" + held.string() + " is not " + guidePath +
           ")" + keep;
  }
  const std::string why = !there.ok() ? there.fault() : !guide.ok() ? guide.fault() : reason;
  return "the site " + folder + " " + how.unread + " that cannot be compared with " + guidePath +
         " (" + why + ")" + keep;
}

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

ServedSite checkServedSite(const std::string& guidePath, const std::string& date,
                           const std::string& folder) {
  ServedSite site;
  const fs::path ios = fs::path(folder) / "ios";
  const fs::path own = ios / guideFileName(date);
  const InputFile last((ios / "last.txt").string(), "update-info file");
  std::optional<UpdateInfo> served;
  if (!last.ok() && !last.missing()) {
    site.unreadable = last.fault();
  } else if (last.ok()) {
    // As much as the app reads of it, and a byte more to know a longer file.
    std::string reason;
    const std::optional<std::string> text = last.read(0, kMaxUpdateInfoLength + 1, reason);
    std::string message;
    if (!text) {
      site.unreadable = "cannot read the update-info file " + last.path() + ": " + reason;
    } else if (text->size() > kMaxUpdateInfoLength) {
      site.unreadable = "the update-info file " + last.path() + " is longer than the " +
                        std::to_string(kMaxUpdateInfoLength) + " bytes the app reads";
    } else if (served = readUpdateInfo(*text, message); !served) {
      site.unreadable =
          "the update-info file " + last.path() + " does not read as the app reads it (" +
          (message.empty() ? "its date is not a day written YYYYMMDD" : message) + ")";
    }
  }
  if (site.unreadable) return site;
  if (served) {
    const std::string servedDate = dateFormatterA().stringFromDate(served->versionDate);
    if (servedDate > date) {
      site.fault = "the site " + folder + " serves the guide of " + servedDate + ", and " +
                   guidePath + " is the guide of " + date + ", an older one";
      return site;
    }
    // Under the date it serves, the guide its address names, whatever its name, must be the one
    // published, and so must a guide of that date the site holds under another name.
    if (servedDate == date) {
      const std::optional<fs::path> named = servedFile(ios, served->url);
      if (!named || InputFile(named->string(), "guide").missing()) {
        site.fault = "the site " + folder + " serves the guide of " + date + " from " +
                     served->url.absoluteString() + ", which " + ios.string() +
                     " does not hold: it cannot be compared with " + guidePath +
                     ", and phones that took it would keep it, so a changed guide needs a new "
                     "date";
        return site;
      }
      site.fault =
          otherGuide(guidePath, *named, folder,
                     {"serves another guide under " + date, "serves under " + date + " a guide"});
      if (site.fault || *named == own) return site;
    }
  }
  // A guide the site holds under this date may have been served, whatever last.txt says now.
  site.fault = otherGuide(guidePath, own, folder,
                          {"holds another guide of " + date, "holds a guide of " + date});
  return site;
}

bool publishUpdateFolder(const std::string& guidePath, const std::string& folder,
                         const std::string& baseURL, const std::vector<std::string>& patches,
                         const std::optional<std::string>& key,
                         const std::optional<std::string>& password,
                         std::vector<std::string>* written, std::string* error,
                         ServedGuide servedGuide, std::string* warning) {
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

  // One run at a time lays out a site: the lock is the kernel's, released when the run ends
  // however it ends, so a run never finds another's files half made, nor removes them.
  MadeFolders made;
  std::string reason;
  if (!made.makeAll(folder, reason)) {
    return fail(error, "cannot make the folder " + folder + ": " + reason);
  }
  const FolderLock lock(folder);
  if (!lock.held()) {
    made.keep();  // the run that holds the folder may be using what this one made
    return fail(error, lock.error().empty()
                           ? "another run is publishing into " + folder +
                                 " (it holds the folder's lock): nothing is published"
                           : "cannot lock the folder " + folder + ": " + lock.error());
  }
  // Checked again under the lock: another program may have put something there meanwhile.
  if (const auto refused = refuseOutputs()) return fail(error, *refused);
  // What the site serves, read as phones read it, once no output is anything but a regular file.
  const ServedSite site = checkServedSite(guidePath, *date, folder);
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
  // What killed runs left in both folders, whether or not this one writes archives.
  removeScratchOfEndedRuns(ios, kOutputScratchPrefix);
  removeScratchOfEndedRuns(ios / "u2", kOutputScratchPrefix);

  // Every file is made whole first (OutputFile.h), so a full disk or a failure changes nothing
  // that is served; then each is renamed into place, last.txt last, so the site served before
  // stays whole and served until the new one is complete.
  // A file new to the site is as readable as its last.txt (a web server may run as another
  // user); a file replaced keeps its own mode and owner.
  const std::string like = info.string();
  std::list<OutputFile> files;
  OutputFile& guideFile = files.emplace_back(guide.string(), like);
  if (!guideFile.write([&](const std::string& path, std::string& reason) {
        return copyFile(guidePath, path, reason);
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
  std::vector<OutputFile*> committed;
  for (OutputFile& file : files) {
    if (file.commit()) {
      committed.push_back(&file);
      continue;
    }
    // The files already replaced are put back, so the site serves what it served before; one
    // that cannot be is named.
    std::string message = file.error();
    for (auto done = committed.rbegin(); done != committed.rend(); ++done) {
      if (!(*done)->rollBack()) message += "; " + (*done)->error();
    }
    return fail(error, message);
  }
  made.keep();
  if (written != nullptr) {
    for (const OutputFile& file : files) written->push_back(file.path());
  }
  return true;
}

}  // namespace guide
