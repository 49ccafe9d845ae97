/*
 * Runs file operations on the real file system and reports failures as NSCocoaErrorDomain errors
 * through fail. Each mutating call first hands fileStep a step name and its paths. The
 * backup-exclusion list is a text file of device/inode marks under the container home. Every call
 * that touches it takes marksMutex, loads the whole list, edits it and saves it back, so
 * concurrent edits within the process do not lose one another. copyItem, replaceItem and
 * removeItem change the files first and then bring the marks into line by matching identities
 * gathered with treeOf.
 */
#include "platform/foundation/NSFileManager.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/foundation/Container.h"
#include "platform/foundation/FileSteps.h"
#include "platform/foundation/PropertyList.h"

namespace platform {
namespace fs = std::filesystem;
namespace {

// Always returns false, so callers can write "return fail(...)"; a null `error` just drops the
// details.
bool fail(NSError* error, int64_t code, const std::string& message) {
  if (error != nullptr) *error = NSError::make(kNSCocoaErrorDomain, code, message);
  return false;
}

// A device and inode pair: a rename on the same file system keeps it, while a copy gets its own.
struct Identity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const Identity&) const = default;
};

std::optional<Identity> identityOf(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link yields its target's identity.
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return Identity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// The items of a tree (the root first) with their paths relative to the root ("" for it).
std::vector<std::pair<std::string, Identity>> treeOf(const std::string& root) {
  std::vector<std::pair<std::string, Identity>> out;
  if (auto id = identityOf(root)) out.emplace_back("", *id);
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return out;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::string path = it->path().string();
    if (auto id = identityOf(path)) out.emplace_back(path.substr(root.size()), *id);
  }
  return out;
}

// The list of files excluded from backups, kept beside the container's folders.
struct Mark {
  Identity id;
  std::string path;  // where it was marked (for people reading the list)
};

std::mutex& marksMutex() {
  static std::mutex m;
  return m;
}

std::string marksPath() {
  return containerHome() + "/.backup-exclusions";
}

std::vector<Mark> loadMarks() {
  removeInterruptedWrites(marksPath());
  std::vector<Mark> marks;
  // A missing list file reads as no marks.
  std::ifstream in(marksPath());
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Mark mark;
    // Lines whose two numbers do not parse are skipped; get() drops the single space, and the rest
    // of the line, spaces included, is the path.
    if (!(fields >> mark.id.device >> mark.id.inode)) continue;
    fields.get();
    std::getline(fields, mark.path);
    marks.push_back(std::move(mark));
  }
  return marks;
}

bool saveMarks(const std::vector<Mark>& marks) {
  std::string text;
  for (const Mark& mark : marks) {
    std::string path = mark.path;
    // A newline in a path would split the record across lines, so it becomes '?'. The path is only
    // for readers; the identity is the key.
    std::replace(path.begin(), path.end(), '\n', '?');
    text +=
        std::to_string(mark.id.device) + " " + std::to_string(mark.id.inode) + " " + path + "\n";
  }
  std::error_code ec;
  // An error creating the folder is ignored here; a failed write still makes the result false.
  fs::create_directories(containerHome(), ec);
  return writeFileAtomically(marksPath(), text);
}

bool isMarked(const std::vector<Mark>& marks, const Identity& id) {
  return std::any_of(marks.begin(), marks.end(), [&](const Mark& m) { return m.id == id; });
}

std::string absolutePath(const std::string& path) {
  std::error_code ec;
  fs::path abs = fs::absolute(path, ec);
  // lexically_normal removes "." and ".." parts without resolving links. On error the path comes
  // back unchanged.
  return ec ? path : abs.lexically_normal().string();
}

}  // namespace

NSFileManager& NSFileManager::defaultManager() {
  // Built on first call and shared for the whole process.
  static NSFileManager manager;
  return manager;
}

std::vector<std::string> NSFileManager::contentsOfDirectory(const std::string& path,
                                                            NSError* error) const {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec) {
    fail(error, kNSFileReadNoSuchFileError, "cannot list " + path + ": " + ec.message());
    return names;
  }
  // An error after the folder was opened stops the listing and returns what was read, without
  // setting `error`.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  // std::string comparison orders the names by byte value.
  std::sort(names.begin(), names.end());
  return names;
}

bool NSFileManager::fileExists(const std::string& path) const {
  return fileExists(path, nullptr);
}

bool NSFileManager::fileExists(const std::string& path, bool* isDirectory) const {
  struct stat st {};
  // stat follows symbolic links, so a dangling link reports false; an empty path is false without
  // a system call.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  if (isDirectory != nullptr) *isDirectory = S_ISDIR(st.st_mode);
  return true;
}

bool NSFileManager::createDirectory(const std::string& path, bool intermediates, NSError* error) {
  fileStep("mkdir", path);
  std::error_code ec;
  if (intermediates) {
    fs::create_directories(path, ec);
    // Success needs a folder at `path` afterwards, so an existing regular file there is a failure
    // even with `intermediates`.
    if (ec || !fs::is_directory(path)) {
      return fail(error, kNSFileWriteUnknownError, "cannot create " + path);
    }
    return true;
  }
  // Without `intermediates`, any existing item gives code 516; a folder that appears between this
  // check and the creation makes create_directory return false and gives 512.
  if (fileExists(path)) return fail(error, kNSFileWriteFileExistsError, "file exists: " + path);
  if (!fs::create_directory(path, ec) || ec) {
    return fail(error, kNSFileWriteUnknownError, "cannot create " + path);
  }
  return true;
}

bool NSFileManager::createFile(const std::string& path, std::string_view contents) {
  fileStep("write", path);
  return writeFileAtomically(path, contents);
}

std::optional<std::string> NSFileManager::contentsAtPath(const std::string& path) const {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  // bad() marks a read error, which is told apart from an empty file, whose result is "".
  if (in.bad()) return std::nullopt;
  return buffer.str();
}

bool NSFileManager::copyItem(const std::string& from, const std::string& to, NSError* error) {
  fileStep("copy", to, from);
  if (!fileExists(from)) return fail(error, kNSFileReadNoSuchFileError, "no such file: " + from);
  if (fileExists(to)) return fail(error, kNSFileWriteFileExistsError, "file exists: " + to);
  std::error_code ec;
  fs::copy(from, to, fs::copy_options::recursive, ec);
  if (ec) {
    // A failed copy removes whatever reached `to`, and its error is ignored so the copy error is
    // the one reported.
    std::error_code ignored;
    fs::remove_all(to, ignored);
    return fail(error, kNSFileWriteUnknownError, "cannot copy " + from + ": " + ec.message());
  }
  std::lock_guard lock(marksMutex());
  std::vector<Mark> marks = loadMarks();
  bool changed = false;
  // Each marked item of the source marks its copy: from "/x" to "/y" with relative "/sub/f" marks
  // "/y/sub/f".
  for (const auto& [relative, id] : treeOf(from)) {
    if (!isMarked(marks, id)) continue;
    std::string copy = to + relative;
    if (auto copyId = identityOf(copy)) {
      marks.push_back(Mark{*copyId, absolutePath(copy)});
      changed = true;
    }
  }
  // When the list cannot be saved the call fails, but the copied files stay in place.
  if (changed && !saveMarks(marks)) {
    return fail(error, kNSFileWriteUnknownError, "cannot record backup exclusion of " + to);
  }
  return true;
}

bool NSFileManager::moveItem(const std::string& from, const std::string& to, NSError* error) {
  fileStep("move", to, from);
  if (!fileExists(from)) return fail(error, kNSFileNoSuchFileError, "no such file: " + from);
  if (fileExists(to)) return fail(error, kNSFileWriteFileExistsError, "file exists: " + to);
  // RENAME_NOREPLACE refuses an item that appeared at `to` after the check above; a rename keeps
  // the inode, so the marks follow without editing the list.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  int err = errno;
  if (err == EEXIST) return fail(error, kNSFileWriteFileExistsError, "file exists: " + to);
  // EINVAL means the flag is unsupported; `to` is checked again and a plain rename is used.
  if (err == EINVAL && !fileExists(to) && std::rename(from.c_str(), to.c_str()) == 0) {
    return true;  // the file system has no atomic no-replace rename
  }
  // Across file systems the copy carries the marks and removeItem drops the old ones; if the
  // removal fails after a good copy, both items remain.
  if (err == EXDEV) return copyItem(from, to, error) && removeItem(from, error);
  return fail(error, kNSFileWriteUnknownError,
              "cannot move " + from + " to " + to + ": " + std::strerror(err));
}

bool NSFileManager::replaceItem(const std::string& original, const std::string& replacement,
                                NSError* error) {
  fileStep("move", original, replacement);
  struct stat old {};
  struct stat now {};
  // lstat does not follow links, so a symbolic link is refused as no regular file.
  if (::lstat(original.c_str(), &old) != 0 || !S_ISREG(old.st_mode))
    return fail(error, kNSFileNoSuchFileError, "no such file: " + original);
  if (::lstat(replacement.c_str(), &now) != 0 || !S_ISREG(now.st_mode))
    return fail(error, kNSFileNoSuchFileError, "no such file: " + replacement);
  // rename swaps the name in one step; across file systems it fails with EXDEV, and nothing has
  // changed.
  if (::rename(replacement.c_str(), original.c_str()) != 0) {
    const int err = errno;
    return fail(
        error, kNSFileWriteUnknownError,
        "cannot put " + replacement + " in place of " + original + ": " + std::strerror(err));
  }
  // The mark of the file that was overwritten is dropped; the replacement keeps its own marks,
  // since its inode now sits at `original`.
  const Identity gone{static_cast<uint64_t>(old.st_dev), static_cast<uint64_t>(old.st_ino)};
  std::lock_guard lock(marksMutex());
  std::vector<Mark> marks = loadMarks();
  const size_t before = marks.size();
  std::erase_if(marks, [&](const Mark& m) { return m.id == gone; });
  if (marks.size() != before) saveMarks(marks);  // a stale mark only matters after inode reuse
  return true;
}

bool NSFileManager::removeItem(const std::string& path, NSError* error) {
  fileStep("remove", path);
  struct stat st {};
  // lstat lets a dangling symbolic link be removed.
  if (path.empty() || ::lstat(path.c_str(), &st) != 0) {
    return fail(error, kNSFileNoSuchFileError, "no such file: " + path);
  }
  // Identities are gathered before removal because they cannot be read afterwards.
  std::vector<std::pair<std::string, Identity>> tree = treeOf(path);
  std::error_code ec;
  fs::remove_all(path, ec);
  // A failed removal returns before the list is touched, so the marks of items that were already
  // deleted stay.
  if (ec)
    return fail(error, kNSFileWriteUnknownError, "cannot remove " + path + ": " + ec.message());
  std::lock_guard lock(marksMutex());
  std::vector<Mark> marks = loadMarks();
  size_t before = marks.size();
  std::erase_if(marks, [&](const Mark& m) {
    return std::any_of(tree.begin(), tree.end(),
                       [&](const auto& item) { return item.second == m.id; });
  });
  if (marks.size() != before) saveMarks(marks);  // a stale mark only matters after inode reuse
  return true;
}

bool NSFileManager::setExcludedFromBackup(const std::string& path, bool excluded, NSError* error) {
  fileStep("exclude", path);
  std::optional<Identity> id = identityOf(path);
  if (!id) return fail(error, kNSFileNoSuchFileError, "no such file: " + path);
  std::lock_guard lock(marksMutex());
  std::vector<Mark> marks = loadMarks();
  // Nothing is written when the mark already matches `excluded`.
  if (isMarked(marks, *id) == excluded) return true;
  // Erasing before adding keeps at most one mark per identity.
  std::erase_if(marks, [&](const Mark& m) { return m.id == *id; });
  if (excluded) marks.push_back(Mark{*id, absolutePath(path)});
  if (!saveMarks(marks)) {
    return fail(error, kNSFileWriteUnknownError, "cannot record backup exclusion of " + path);
  }
  return true;
}

bool NSFileManager::isExcludedFromBackup(const std::string& path) const {
  std::optional<Identity> id = identityOf(path);
  // A missing item is unmarked without reading the list.
  if (!id) return false;
  std::lock_guard lock(marksMutex());
  return isMarked(loadMarks(), *id);
}

std::optional<uint64_t> NSFileManager::fileSize(const std::string& path) const {
  struct stat st {};
  // stat follows links; a folder or any other non-regular item yields nothing.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

std::string FileIdentity::toString() const {
  return std::to_string(device) + ":" + std::to_string(inode) + ":" + std::to_string(size) + ":" +
         std::to_string(modifiedNanoseconds);
}

std::optional<FileIdentity> NSFileManager::fileIdentity(const std::string& path) const {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  FileIdentity identity;
  identity.device = static_cast<uint64_t>(st.st_dev);
  identity.inode = static_cast<uint64_t>(st.st_ino);
  identity.size = static_cast<uint64_t>(st.st_size);
  // Seconds and nanoseconds become one count: tv_sec 1 and tv_nsec 500 give 1000000500.
  identity.modifiedNanoseconds =
      static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  return identity;
}

bool NSFileManager::setPosixPermissions(const std::string& path, unsigned mode, NSError* error) {
  fileStep("chmod", path);
  if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) {
    // ENOENT maps to code 4; every other failure maps to 512. chmod follows symbolic links.
    return fail(error, errno == ENOENT ? kNSFileNoSuchFileError : kNSFileWriteUnknownError,
                "cannot set permissions of " + path);
  }
  return true;
}

std::optional<unsigned> NSFileManager::posixPermissions(const std::string& path) const {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  // The mask keeps the permission, setuid, setgid and sticky bits and drops the type bits: mode
  // 0100644 gives 0644.
  return static_cast<unsigned>(st.st_mode & 07777);
}

bool isItemDirectlyInside(const std::string& path, const std::string& folder) {
  if (path.empty() || folder.empty()) return false;
  std::error_code ec;
  // weakly_canonical resolves "." and ".." and the symbolic links of the part that exists, so
  // "/data/x/../y" becomes "/data/y".
  const std::filesystem::path item = std::filesystem::weakly_canonical(path, ec);
  if (ec) return false;
  const std::filesystem::path parent = std::filesystem::weakly_canonical(folder, ec);
  if (ec || !item.has_filename()) return false;
  // "/data/y" is inside "/data"; "/data/a/b" is not, nor is "/data" itself.
  return item.parent_path() == parent && item != parent;
}

}  // namespace platform
