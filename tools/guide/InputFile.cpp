/*
 * Opens an input path only after stat shows it leads to a regular file, then checks the opened
 * descriptor again with fstat. On any refusal fd_ stays -1 and fault_ holds a sentence; missing_
 * is set when stat or open reports nothing at the path. Reads use pread at explicit offsets, so
 * they share no file position. sameContents compares two inputs one mebibyte at a time, and
 * openablePath hands out a /proc entry for the same descriptor.
 */
#include "guide/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

namespace guide {

namespace {

// What a file of this mode is, as a refusal names it.
std::string kindOfMode(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "not a file";
}

std::string reasonOf(int code) {
  return std::system_category().message(code);
}

// Where the link at `path` leads, as written.
std::string linkTarget(const std::string& path) {
  std::vector<char> target(4096);
  const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
  // readlink writes no terminating NUL, so only `length` bytes are kept; a failed read gives an
  // empty target.
  return length > 0 ? std::string(target.data(), size_t(length)) : std::string();
}

}  // namespace

InputFile::InputFile(std::string path, std::string_view what) : path_(std::move(path)) {
  const std::string named = "the " + std::string(what) + " " + path_;
  const auto refuseType = [&](mode_t mode) {
    struct stat own {};
    // lstat tells whether the path itself is a link, so a link to a folder is named as a link with
    // its target rather than as a folder.
    const bool link = ::lstat(path_.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
    if (S_ISDIR(mode) && !link) {
      fault_ = named + " is a folder, not a file";
    } else {
      fault_ = named + " is " + (link ? "a link to " + linkTarget(path_) + ", " : "") +
               kindOfMode(mode) + ", not a regular file";
    }
  };
  // The type is looked at first, so that nothing but a regular file is ever opened (opening a
  // device may act on it), then checked again on what was opened.
  struct stat status {};
  if (::stat(path_.c_str(), &status) != 0) {
    const int code = errno;
    struct stat own {};
    // ENOENT from stat while lstat finds a link means a dangling link, which leaves missing_
    // false.
    if (code == ENOENT && ::lstat(path_.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) {
      fault_ = named + " is a link to nothing (" + linkTarget(path_) + ")";
    } else if (code == ENOENT || code == ENOTDIR) {
      missing_ = true;
      fault_ = "no " + std::string(what) + " at " + path_;
    } else {
      fault_ = "cannot read " + named + ": " + reasonOf(code);
    }
    return;
  }
  if (!S_ISREG(status.st_mode)) {
    refuseType(status.st_mode);
    return;
  }
  // O_NONBLOCK keeps a FIFO put here since the stat from blocking the open, and O_NOCTTY keeps a
  // terminal from becoming the controlling one.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    missing_ = code == ENOENT;
    fault_ = code == ENOENT ? "no " + std::string(what) + " at " + path_
                            : "cannot read " + named + ": " + reasonOf(code);
    return;
  }
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    const int code = errno;
    ::close(fd);
    // When fstat itself failed, status still holds the earlier regular stat result, so this branch
    // reports errno; otherwise the opened type is refused.
    if (S_ISREG(status.st_mode)) {
      fault_ = "cannot read " + named + ": " + reasonOf(code);
    } else {
      refuseType(status.st_mode);
    }
    return;
  }
  fd_ = fd;
  size_ = uint64_t(status.st_size);
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string InputFile::openablePath() const {
  // Opening the descriptor's entry in /proc opens the file it was opened on, whatever the path
  // leads to now. Where there is none (no /proc), the path.
  const std::string own = "/proc/self/fd/" + std::to_string(fd_);
  struct stat there {};
  struct stat opened {};
  // Matching device and inode shows the /proc entry resolves to this descriptor's own file.
  if (::stat(own.c_str(), &there) == 0 && ::fstat(fd_, &opened) == 0 &&
      there.st_dev == opened.st_dev && there.st_ino == opened.st_ino) {
    return own;
  }
  return path_;
}

std::optional<std::string> InputFile::read(uint64_t offset, size_t most,
                                           std::string& reason) const {
  constexpr size_t kPiece = size_t{1} << 20;
  std::string bytes;
  // The buffer never exceeds the request: most = 300 gives a 300-byte piece.
  std::vector<char> piece(std::min(most, kPiece));
  while (bytes.size() < most) {
    const size_t wanted = std::min(piece.size(), most - bytes.size());
    const ssize_t got = ::pread(fd_, piece.data(), wanted, off_t(offset + bytes.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reason = reasonOf(errno);
      return std::nullopt;
    }
    // End of file: the string returned is shorter than `most`.
    if (got == 0) break;
    bytes.append(piece.data(), size_t(got));
  }
  return bytes;
}

std::optional<bool> sameContents(const InputFile& one, const InputFile& other,
                                 std::string& reason) {
  constexpr size_t kPiece = size_t{1} << 20;
  if (one.size() != other.size()) return false;
  for (uint64_t offset = 0;; offset += kPiece) {
    const std::optional<std::string> a = one.read(offset, kPiece, reason);
    // The second read is skipped after a failed first one, so `reason` keeps the first failure.
    const std::optional<std::string> b = a ? other.read(offset, kPiece, reason) : std::nullopt;
    if (!a || !b) return std::nullopt;
    if (*a != *b) return false;
    // For two 2 MiB files, the reads at 0 and 1 MiB are full, then both reads at 2 MiB are empty
    // and equal, so this returns true.
    if (a->size() < kPiece) return true;
  }
}

}  // namespace guide
