#include "guide/OutputFile.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include "guide/FileAccess.h"
#include "guide/ScratchFolder.h"
#include "guide/ToolNotes.h"
#include "platform/foundation/FileSteps.h"
#include "platform/services/Database.h"

#ifndef STATX_ATTR_MOUNT_ROOT
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

namespace guide {

namespace {

namespace fs = std::filesystem;

std::string kindOf(fs::file_type type) {
  switch (type) {
    case fs::file_type::directory:
      return "a folder";
    case fs::file_type::character:
      return "a character device";
    case fs::file_type::block:
      return "a block device";
    case fs::file_type::fifo:
      return "a FIFO";
    case fs::file_type::socket:
      return "a socket";
    default:
      return "something";
  }
}

// The process's umask, read without changing it (another thread may be making a file).
mode_t currentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Umask:"))
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

// The file system flags of the file open at `fd` that forbid replacing or removing it
// (immutable, append-only), as the system's reason; nothing when none is set or none can be read.
std::optional<std::string> lockedByFlags(int fd) {
  int flags = 0;
  if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return std::nullopt;
  if ((flags & FS_IMMUTABLE_FL) != 0) return systemReason(EPERM) + " (immutable)";
  if ((flags & FS_APPEND_FL) != 0) return systemReason(EPERM) + " (append-only)";
  return std::nullopt;
}

}  // namespace

std::string systemReason(int code) {
  return std::system_category().message(code);
}

namespace {

// Writes past the page cache take whole blocks from memory aligned to them: 4 KiB, the largest
// logical block of the disks this runs on (a write the file system refuses so is made through
// the cache).
constexpr size_t kBlock = 4096;
constexpr size_t kCopyPiece = size_t{8} << 20;

struct FreeAligned {
  void operator()(char* bytes) const { std::free(bytes); }
};

// Reads up to `size` bytes (less only at the end of the file): how many, or -1 (errno says why).
ssize_t readFully(int fd, char* into, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, into + done, size - done);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    done += size_t(got);
  }
  return ssize_t(done);
}

// Writes the bytes: 0, or the errno of the write that failed.
int writeAll(int fd, const char* bytes, size_t size) {
  for (size_t done = 0; done < size;) {
    const ssize_t wrote = ::write(fd, bytes + done, size - done);
    if (wrote > 0) {
      done += size_t(wrote);
    } else if (wrote == 0) {
      return EIO;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

// Writes the bytes, past the cache while `past` (whole blocks; what is left of the last one, or
// what the file system refuses so, EINVAL, through the cache, which `past` then says).
int writeAll(int fd, const char* bytes, size_t size, bool& past) {
  const auto throughCache = [&] {
    past = ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_DIRECT) != 0;
    return !past;
  };
  size_t done = 0;
  if (past) {
    const size_t blocks = size - size % kBlock;
    while (done < blocks) {
      const ssize_t wrote = ::write(fd, bytes + done, blocks - done);
      if (wrote > 0) {
        done += size_t(wrote);
      } else if (wrote == 0) {
        return EIO;
      } else if (errno == EINVAL) {
        if (!throughCache()) return EINVAL;
        break;
      } else if (errno != EINTR) {
        return errno;
      }
    }
    if (done < size && past && !throughCache()) return EINVAL;
  }
  return writeAll(fd, bytes + done, size - done);
}

}  // namespace

bool copyFile(const std::string& from, const std::string& to, std::string& reason,
              CopyWrites writes) {
  const auto failed = [&reason](int code) {
    reason = systemReason(code);
    return false;
  };
  // Opened without waiting, and read only when what was opened is a regular file (InputFile.h).
  const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (in < 0) return failed(errno);
  struct stat opened {};
  if (::fstat(in, &opened) != 0) {
    const int code = errno;
    ::close(in);
    return failed(code);
  }
  if (!S_ISREG(opened.st_mode)) {
    ::close(in);
    reason = from + " is not a regular file";
    return false;
  }
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
  bool past = writes == CopyWrites::past;
  int out = ::open(to.c_str(), flags | (past ? O_DIRECT : 0), 0644);
  if (out < 0 && past && errno == EINVAL) {
    // A file system that takes no writes past its cache (tmpfs).
    past = false;
    out = ::open(to.c_str(), flags, 0644);
  }
  if (out < 0) {
    const int code = errno;
    ::close(in);
    return failed(code);
  }
  const std::unique_ptr<char, FreeAligned> piece(
      static_cast<char*>(std::aligned_alloc(kBlock, kCopyPiece)));
  int code = piece ? 0 : ENOMEM;
  while (code == 0) {
    const ssize_t got = readFully(in, piece.get(), kCopyPiece);
    if (got < 0) code = errno;
    if (got <= 0) break;
    code = writeAll(out, piece.get(), size_t(got), past);
  }
  ::close(in);
  if (::close(out) != 0 && code == 0) code = errno;
  return code == 0 || failed(code);
}

bool isFileFailure(platform::Database& db) {
  const int code = db.lastErrorCode() & 0xff;
  return code == SQLITE_FULL || code == SQLITE_IOERR || code == SQLITE_CANTOPEN;
}

std::string databaseReason(platform::Database& db) {
  if (!isFileFailure(db)) return db.lastErrorMessage();
  // The engine keeps no system error for a full disk: that is what SQLITE_FULL says.
  if ((db.lastErrorCode() & 0xff) == SQLITE_FULL) return systemReason(ENOSPC);
  const int number = db.handle() != nullptr ? sqlite3_system_errno(db.handle()) : 0;
  return number != 0 ? systemReason(number) : db.lastErrorMessage();
}

std::optional<std::string> outputFault(const std::string& path) {
  std::error_code failure;
  const fs::file_status own = fs::symlink_status(path, failure);
  // Nothing there, or a path that cannot be looked at (the write then says why).
  if (failure || own.type() == fs::file_type::not_found) return std::nullopt;
  if (own.type() == fs::file_type::regular) return std::nullopt;
  const std::string output = "the output " + path;
  if (own.type() != fs::file_type::symlink) {
    return output + " is " + kindOf(own.type()) + ", not a regular file: nothing is written";
  }
  const fs::file_status target = fs::status(path, failure);
  const std::string leads = fs::read_symlink(path, failure).string();
  if (target.type() == fs::file_type::regular) return std::nullopt;
  if (target.type() == fs::file_type::not_found || target.type() == fs::file_type::none) {
    return output + " is a link to nothing (" + leads + "): nothing is written";
  }
  return output + " is a link to " + leads + ", " + kindOf(target.type()) +
         ", not a regular file: nothing is written";
}

OutputFile::OutputFile(std::string path, std::string like)
    : path_(std::move(path)), like_(std::move(like)) {}

OutputFile::~OutputFile() {
  scratch_.reset();
  if (folderFd_ >= 0) ::close(folderFd_);
}

bool OutputFile::fail(const std::string& reason) {
  error_ = "cannot write " + path_ + ": " + reason;
  state_ = State::none;
  scratch_.reset();
  return false;
}

bool OutputFile::refuse() {
  error_ = outputFault(path_).value_or("the output " + path_ +
                                       " changed while it was written: nothing is written");
  state_ = State::none;
  scratch_.reset();
  return false;
}

std::string OutputFile::target() const {
  return (fs::path(folder_) / name_).string();
}

// The folder and the name of the file written: the path's own, or those of the regular file the
// link at the path leads to, checked to be that very file.
bool OutputFile::resolve() {
  const fs::path given(path_);
  const std::string folder = given.has_parent_path() ? given.parent_path().string() : ".";
  const std::string name = given.filename().string();
  if (name.empty() || name == "." || name == "..") {
    // A name of a folder ("out/", "."): a folder that is there is one, else the reason it is not
    // ("No such file or directory" for a folder that does not exist, "Not a directory").
    struct stat there {};
    if (::stat(path_.c_str(), &there) != 0) return fail(systemReason(errno));
    return fail(systemReason(S_ISDIR(there.st_mode) ? EISDIR : ENOTDIR));
  }
  for (int attempt = 0; attempt < 4; ++attempt) {
    const int folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return fail(systemReason(errno));
    struct stat own {};
    const bool present = ::fstatat(folderFd, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0;
    if (!present && errno != ENOENT) {
      const int code = errno;
      ::close(folderFd);
      return fail(systemReason(code));
    }
    if (!present || S_ISREG(own.st_mode)) {
      folderFd_ = folderFd;
      folder_ = folder;
      name_ = name;
      return true;
    }
    if (!S_ISLNK(own.st_mode)) {
      ::close(folderFd);
      return refuse();
    }
    // A link: the file it leads to, in that file's own folder.
    const int file = ::openat(folderFd, name.c_str(), O_PATH | O_CLOEXEC);
    ::close(folderFd);
    struct stat led {};
    if (file < 0 || ::fstat(file, &led) != 0 || !S_ISREG(led.st_mode)) {
      if (file >= 0) ::close(file);
      return refuse();
    }
    std::error_code failure;
    fs::path real = fs::read_symlink("/proc/self/fd/" + std::to_string(file), failure);
    if (failure) real = fs::canonical(path_, failure);
    ::close(file);
    if (failure) return fail(failure.message());
    const std::string realFolder = real.parent_path().string();
    const std::string realName = real.filename().string();
    const int realFd = ::open(realFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat there {};
    if (realFd >= 0 && ::fstatat(realFd, realName.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        there.st_dev == led.st_dev && there.st_ino == led.st_ino) {
      folderFd_ = realFd;
      folder_ = realFolder;
      name_ = realName;
      return true;
    }
    if (realFd >= 0) ::close(realFd);  // moved meanwhile: looked at again
  }
  return refuse();
}

// Gives the file open at `fd` who may read it (OutputFile.h): the mode, owner and ACL of the file
// it replaces; else what the folder's default ACL gives, with the owner of `like_`; else the mode,
// owner and ACL of `like_`; else the mode the umask leaves.
bool OutputFile::takeModeAndOwner(int fd) {
  struct stat made {};
  if (::fstat(fd, &made) != 0) return fail(systemReason(errno));
  madeDevice_ = made.st_dev;
  madeInode_ = made.st_ino;
  struct stat model {};
  std::string modelName;
  std::string modelPath;
  const bool replaces = ::fstatat(folderFd_, name_.c_str(), &model, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISREG(model.st_mode);
  if (replaces) {
    modelName = "the file it replaces";
    modelPath = target();
  }
  // What the folder gives a new file, as it gives one made with open(…, O_CREAT, 0666).
  std::optional<std::string> given;
  if (!replaces) {
    if (const auto folderDefault = file_access::defaultAcl(folderFd_)) {
      given = file_access::inheritedAcl(*folderDefault, 0666);
    }
  }
  if (!replaces && !like_.empty() && ::stat(like_.c_str(), &model) == 0 && S_ISREG(model.st_mode)) {
    modelName = like_;
    modelPath = like_;
  }
  std::string reason;
  if (modelName.empty()) {
    if (given) return file_access::giveAccess(fd, given, 0666, reason) || fail(reason);
    if (::fchmod(fd, 0666 & ~currentUmask()) != 0) return fail(systemReason(errno));
    return true;
  }
  if ((model.st_uid != made.st_uid || model.st_gid != made.st_gid) &&
      ::fchown(fd, model.st_uid, model.st_gid) != 0) {
    // Only root gives a file to another user; a user may give it a group of their own.
    const bool groupGiven = model.st_gid == made.st_gid || ::fchown(fd, -1, model.st_gid) == 0;
    note(NoteKind::warning, path_ + " belongs to " + userName(made.st_uid) + ":" +
                                groupName(groupGiven ? model.st_gid : made.st_gid) + ", not to " +
                                userName(model.st_uid) + ":" + groupName(model.st_gid) + " as " +
                                modelName + " does (only root can give a file to another user)");
  }
  // After the owner: a change of owner clears the set-ID bits, which are not carried over.
  const bool access =
      given ? file_access::giveAccess(fd, given, 0666, reason)
            : file_access::giveAccess(fd, file_access::accessAcl(modelPath), model.st_mode, reason);
  return access || fail(reason);
}

bool OutputFile::write(const Maker& make) {
  if (!resolve()) return false;
  scratch_ = std::make_unique<ScratchFolder>(folder_, kOutputScratchPrefix);
  if (scratch_->path().empty()) return fail(scratch_->error());
  made_ = (scratch_->path() / name_).string();
  platform::fileStep("write", made_);
  std::string reason;
  if (!make(made_, reason)) return fail(reason.empty() ? "it could not be made" : reason);
  const int fd = ::open(made_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return fail(systemReason(errno));
  const bool given = takeModeAndOwner(fd);
  const bool flushed = given && ::fsync(fd) == 0;
  const int flushError = errno;
  ::close(fd);
  if (!given) return false;
  if (!flushed) return fail(systemReason(flushError));
  state_ = State::written;
  return true;
}

bool OutputFile::replaceable() {
  if (state_ != State::written) return false;
  const int folder = ::openat(folderFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat folderStatus {};
  std::optional<std::string> fault = lockedByFlags(folder);
  if (!fault && ::faccessat(folderFd_, ".", W_OK | X_OK, AT_EACCESS) != 0) {
    fault = systemReason(errno);
  }
  const bool folderKnown = folder >= 0 && ::fstat(folder, &folderStatus) == 0;
  if (folder >= 0) ::close(folder);
  struct statx there {};
  if (!fault &&
      ::statx(folderFd_, name_.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &there) == 0) {
    if ((there.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
        (there.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0) {
      fault = systemReason(EBUSY) + " (a mount point)";
    }
    // In a folder with the sticky bit (as /tmp), only a file's owner, the folder's or root
    // may replace it.
    const uid_t self = ::geteuid();
    if (!fault && folderKnown && (folderStatus.st_mode & S_ISVTX) != 0 && self != 0 &&
        self != there.stx_uid && self != folderStatus.st_uid) {
      fault = systemReason(EPERM);
    }
    if (!fault && S_ISREG(there.stx_mode)) {
      const int file =
          ::openat(folderFd_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      fault = lockedByFlags(file);
      if (file >= 0) ::close(file);
    }
  }
  if (fault) return fail(*fault);
  return true;
}

// A file replaced that has other names (hard links: a mirror's copy, a backup) keeps them: they
// still name the former file, which the publisher should know.
void OutputFile::sayOtherLinks(const struct stat& replaced) const {
  if (replaced.st_nlink <= 1) return;
  const nlink_t others = replaced.st_nlink - 1;
  note(NoteKind::warning, path_ + " had " + std::to_string(others) + " other hard link" +
                              (others == 1 ? "" : "s") +
                              " (another name of the same file, such as a mirror's copy): " +
                              (others == 1 ? "it still names" : "they still name") +
                              " the former file, not the one written");
}

bool OutputFile::commit() {
  if (state_ != State::written) {
    if (error_.empty()) error_ = "cannot write " + path_ + ": it was not made";
    return false;
  }
  platform::fileStep("move", target(), made_);
  for (int attempt = 0; attempt < 4; ++attempt) {
    struct stat there {};
    const bool present = ::fstatat(folderFd_, name_.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
    if (!present && errno != ENOENT) return fail(systemReason(errno));
    if (present && !S_ISREG(there.st_mode)) return refuse();
    if (::renameat2(AT_FDCWD, made_.c_str(), folderFd_, name_.c_str(),
                    present ? RENAME_EXCHANGE : RENAME_NOREPLACE) != 0) {
      const int code = errno;
      if ((!present && code == EEXIST) || (present && code == ENOENT)) continue;  // changed
      if (code != EINVAL && code != ENOSYS && code != EOPNOTSUPP) return fail(systemReason(code));
      // A file system that cannot exchange: renamed over what was looked at just now.
      if (::renameat(AT_FDCWD, made_.c_str(), folderFd_, name_.c_str()) != 0) {
        return fail(systemReason(errno));
      }
      state_ = State::renamed;
      sayOtherLinks(there);
      return true;
    }
    if (!present) {
      state_ = State::created;
      return true;
    }
    // What was replaced is now in the scratch folder: only a regular file may have been.
    struct stat replaced {};
    if (::lstat(made_.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode)) {
      state_ = State::replaced;
      sayOtherLinks(replaced);
      return true;
    }
    ::renameat2(AT_FDCWD, made_.c_str(), folderFd_, name_.c_str(), RENAME_EXCHANGE);
    return refuse();
  }
  return refuse();
}

bool OutputFile::rollBack() {
  const std::string cannot = "cannot put back the former " + path_ + ": ";
  if (state_ == State::renamed) {
    error_ = cannot + "its file system cannot exchange two files";
    return false;
  }
  if (state_ != State::replaced && state_ != State::created) return true;
  platform::fileStep("move", made_, target());
  struct stat there {};
  const bool ours = ::fstatat(folderFd_, name_.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                    there.st_dev == madeDevice_ && there.st_ino == madeInode_;
  if (!ours && state_ == State::created) {
    state_ = State::none;  // nothing of this run is there now
    return true;
  }
  if (!ours) {
    error_ = cannot + "another file has taken its place";
    return false;
  }
  const bool back =
      state_ == State::replaced
          ? ::renameat2(AT_FDCWD, made_.c_str(), folderFd_, name_.c_str(), RENAME_EXCHANGE) == 0
          : ::renameat2(folderFd_, name_.c_str(), AT_FDCWD, made_.c_str(), RENAME_NOREPLACE) == 0;
  if (!back) {
    error_ = cannot + systemReason(errno);
    return false;
  }
  state_ = State::written;
  return true;
}

}  // namespace guide
