// Update folders: what an update server serves, laid out for any static web server.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <list>

#include "guide/GuideBuilder.h"
#include "guide/GuideFiles.h"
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

// The date that a site's last.txt gives, read as the app reads it (the text before "|",
// trimmed); nothing when there is no such file or it gives no date.
std::optional<std::string> servedDate(const fs::path& ios) {
  constexpr std::streamsize kMost = 4096;  // as much as the app reads of it
  std::ifstream in(ios / "last.txt", std::ios::binary);
  std::string text(kMost, '\0');
  in.read(text.data(), kMost);
  text.resize(static_cast<size_t>(in.gcount()));
  const size_t bar = text.find('|');
  if (bar == std::string::npos) return std::nullopt;
  std::string date = text.substr(0, bar);
  const char* const blanks = " \t\r\n";
  date.erase(0, date.find_first_not_of(blanks));
  date.erase(date.find_last_not_of(blanks) + 1);
  if (!isCalendarDate(date)) return std::nullopt;
  return date;
}

// Whether the two files hold the same bytes (read a piece at a time).
bool sameBytes(const fs::path& one, const fs::path& other) {
  std::error_code failure;
  if (fs::file_size(one, failure) != fs::file_size(other, failure) || failure) return false;
  std::ifstream a(one, std::ios::binary);
  std::ifstream b(other, std::ios::binary);
  std::string pieceA(1 << 20, '\0');
  std::string pieceB(1 << 20, '\0');
  while (a && b) {
    a.read(pieceA.data(), std::streamsize(pieceA.size()));
    b.read(pieceB.data(), std::streamsize(pieceB.size()));
    if (a.gcount() != b.gcount() ||
        pieceA.compare(0, size_t(a.gcount()), pieceB, 0, size_t(b.gcount())) != 0) {
      return false;
    }
  }
  return a.eof() && b.eof();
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
                                            const std::optional<std::string>& key) {
  const std::optional<std::string> secret =
      key ? key : platform::deploymentSettingIfPresent("GuideKey");
  auto queue = platform::DatabaseQueue::open(guidePath, platform::kOpenReadOnly);
  if (!queue) return std::nullopt;
  std::optional<std::string> date;
  queue->inDatabase([&](platform::Database& db) {
    if (secret && !secret->empty() && !db.setKey(*secret)) return;
    auto rows = db.executeQuery("SELECT val FROM extras WHERE key = 'version_date' LIMIT 1");
    if (rows && rows->next()) date = rows->stringForColumn(0);
  });
  queue->close();
  if (!date || !isCalendarDate(*date)) return std::nullopt;
  return date;
}

std::optional<std::string> servedGuideFault(const std::string& guidePath, const std::string& date,
                                            const std::string& folder) {
  const fs::path ios = fs::path(folder) / "ios";
  const std::optional<std::string> served = servedDate(ios);
  if (!served) return std::nullopt;
  if (*served > date) {
    return "the site " + folder + " serves the guide of " + *served + ", and " + guidePath +
           " is the guide of " + date + ", an older one";
  }
  const fs::path servedGuide = ios / guideFileName(date);
  std::error_code failure;
  if (*served == date && fs::is_regular_file(servedGuide, failure) &&
      !sameBytes(servedGuide, guidePath)) {
    return "the site " + folder + " serves another guide under " + date + " (" +
           servedGuide.string() + " is not " + guidePath +
           "): phones that took it would keep it, so a changed guide needs a new date";
  }
  return std::nullopt;
}

bool publishUpdateFolder(const std::string& guidePath, const std::string& folder,
                         const std::string& baseURL, const std::vector<std::string>& patches,
                         const std::optional<std::string>& key,
                         const std::optional<std::string>& password,
                         std::vector<std::string>* written, std::string* error,
                         ServedGuide servedGuide) {
  const std::optional<platform::NSURL> base = platform::NSURL::URLWithString(baseURL);
  if (!base || (base->scheme() != "http" && base->scheme() != "https") || base->host().empty() ||
      base->query() || base->fragment()) {
    return fail(error, "--base-url must be an http or https address: " + baseURL);
  }
  const std::optional<std::string> date = guideVersionDate(guidePath, key);
  if (!date) {
    return fail(error,
                "cannot read the version date of " + guidePath + " (not a guide, or another key)");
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
    std::error_code failure;
    if (!fs::is_regular_file(patch, failure)) return fail(error, "no patch file at " + patch);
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
  if (servedGuide == ServedGuide::keep) {
    if (const auto fault = servedGuideFault(guidePath, *date, folder)) {
      return fail(error, *fault + ": nothing is published (--force publishes it anyway)");
    }
  }
  // Checked again under the lock: another program may have put something there meanwhile.
  if (const auto refused = refuseOutputs()) return fail(error, *refused);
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
  std::string root = base->absoluteString();
  while (root.ends_with('/')) root.pop_back();
  const std::string line = *date + "|" + root + "/ios/" + guideFileName(*date) + "\n";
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
