#include "guide/ScratchFolder.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "guide/ToolNotes.h"

namespace guide {

namespace {

namespace fs = std::filesystem;

// What a lock file of the tool holds: a publisher's file never does by chance.
constexpr std::string_view kLockLine = "zarbuto-guide scratch folder lock, v1\n";
constexpr std::string_view kLockSuffix = ".lock";
constexpr std::string_view kEndedSuffix = ".ended";
constexpr size_t kRandomLetters = 6;
// makeLockFile's answer when the name is taken.
constexpr int kNameTaken = -2;

// The scratch folders of this process that are alive, for the signal thread to remove.
struct LiveFolders {
  std::mutex mutex;
  std::set<std::string> paths;
};

LiveFolders& liveFolders() {
  static LiveFolders folders;
  return folders;
}

// Whether a signal that ends the run came, and how many SignalsHeld objects live: while any
// does, the signal thread waits.
struct Holds {
  std::mutex mutex;
  std::condition_variable released;
  int held = 0;
  std::atomic<bool> arrived{false};
};

Holds& holds() {
  static Holds shared;
  return shared;
}

bool isLetterOrDigit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether `name` is "<prefix>XXXXXX" followed by `suffix`.
bool isScratchName(std::string_view name, std::string_view prefix, std::string_view suffix) {
  if (name.size() != prefix.size() + kRandomLetters + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix)) {
    return false;
  }
  const std::string_view letters = name.substr(prefix.size(), kRandomLetters);
  for (char c : letters) {
    if (!isLetterOrDigit(c)) return false;
  }
  return true;
}

std::string randomLetters() {
  static constexpr std::string_view kAlphabet =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[kRandomLetters];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    std::random_device device;
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(device());
  }
  std::string letters;
  for (unsigned char byte : bytes) letters += kAlphabet[byte % kAlphabet.size()];
  return letters;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (wrote == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(wrote));
  }
  return true;
}

// Locks the new lock file and writes the tool's line into it: -1 (errno set) when it cannot.
// Every user may read it (it holds nothing else), so that another user's run can tell a live
// run's folder from an ended one's and name it.
int claim(int fd) {
  if (::fchmod(fd, 0644) != 0 || ::flock(fd, LOCK_EX) != 0 || !writeAll(fd, kLockLine)) {
    const int code = errno;
    ::close(fd);
    errno = code;
    return -1;
  }
  return fd;
}

// Makes the lock file `name` in the folder open at `parentFd`, locked and holding the tool's
// line by the time any other run can see it: its descriptor, kNameTaken when the name is taken,
// or -1 (errno set).
int makeLockFile(int parentFd, const std::string& name) {
  int fd = ::openat(parentFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) {
    if (claim(fd) < 0) return -1;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), parentFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return fd;
    }
    const int code = errno;
    ::close(fd);
    if (code == EEXIST) return kNameTaken;
    // Without /proc the unnamed file cannot be named: made under its name below.
    if (code != ENOENT) {
      errno = code;
      return -1;
    }
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    return -1;
  }
  // Named first: until it holds the whole line (written once it is locked), no sweep takes it.
  fd = ::openat(parentFd, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno == EEXIST ? kNameTaken : -1;
  if (claim(fd) < 0) {
    const int code = errno;
    ::unlinkat(parentFd, name.c_str(), 0);
    errno = code;
    return -1;
  }
  return fd;
}

// Whether the lock file open at `fd` holds exactly the tool's line.
bool holdsLockLine(int fd) {
  char bytes[kLockLine.size() + 1];
  const ssize_t got = ::pread(fd, bytes, sizeof bytes, 0);
  return got == static_cast<ssize_t>(kLockLine.size()) &&
         std::string_view(bytes, kLockLine.size()) == kLockLine;
}

// Removes the folder `name` of `parent` (open at `parentFd`) when a folder (not a link) is
// there: whether one was.
bool removeFolderAt(const fs::path& parent, int parentFd, const std::string& name) {
  struct stat status {};
  if (::fstatat(parentFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISDIR(status.st_mode)) {
    return false;
  }
  std::error_code ignored;
  fs::remove_all(parent / name, ignored);
  return true;
}

// Who may remove what the user `uid` made: that user, or root.
std::string whoMayRemove(uid_t uid) {
  return uid == 0 ? "root" : userName(uid) + " or root";
}

}  // namespace

void removeScratchOfEndedRuns(const fs::path& parent, std::string_view prefix) {
  const fs::path folder = parent.empty() ? fs::path(".") : parent;
  std::error_code ignored;
  std::vector<std::string> stems;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    const std::string name = entry.path().filename().string();
    if (isScratchName(name, prefix, kLockSuffix)) {
      stems.push_back(name.substr(0, name.size() - kLockSuffix.size()));
    }
  }
  if (stems.empty()) return;
  const int parentFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) return;
  for (const std::string& stem : stems) {
    const std::string lockName = stem + std::string(kLockSuffix);
    const fs::path left = folder / stem;
    struct stat named {};
    if (::fstatat(parentFd, lockName.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(named.st_mode)) {
      continue;
    }
    const bool own = named.st_uid == ::geteuid();
    const int fd =
        ::openat(parentFd, lockName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      // Another user's lock file that this one may not read (as earlier versions made them).
      if (!own && errno == EACCES) {
        note(NoteKind::warning, "left " + left.string() + " as it is: a scratch folder of a " +
                                    "zarbuto-guide run of " + userName(named.st_uid) +
                                    ", whose lock this user cannot read (whether that run still "
                                    "lives is not known); only " +
                                    whoMayRemove(named.st_uid) + " may remove it");
      }
      continue;
    }
    struct stat opened {};
    // A live run holds its lock (this process's own folders too: another open file). The line
    // is read under the lock: a run that names its lock file before locking it writes the line
    // only once it holds the lock. And the file must still be the one at that name.
    const bool ended = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                       ::flock(fd, LOCK_EX | LOCK_NB) == 0 && holdsLockLine(fd) &&
                       ::fstatat(parentFd, lockName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                       named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
    if (ended && opened.st_uid != ::geteuid()) {
      // Another user's: named, never removed (what another user made under a name like the
      // tool's is not taken apart here, root's runs included).
      note(NoteKind::warning,
           "left " + left.string() + " as it is: the scratch folder of a zarbuto-guide run of " +
               userName(opened.st_uid) + " that ended before it could remove it (killed); only " +
               whoMayRemove(opened.st_uid) + " may remove it (with its lock file " + lockName +
               ")");
    } else if (ended) {
      const bool folderRemoved = removeFolderAt(folder, parentFd, stem);
      const bool endedRemoved = removeFolderAt(folder, parentFd, stem + std::string(kEndedSuffix));
      ::unlinkat(parentFd, lockName.c_str(), 0);
      const fs::path removed = folder / (folderRemoved  ? stem
                                         : endedRemoved ? stem + std::string(kEndedSuffix)
                                                        : lockName);
      note(NoteKind::removed, "removed " + removed.string() +
                                  ": the scratch folder of a zarbuto-guide run that ended "
                                  "before it could remove it (killed)");
    }
    ::close(fd);
  }
  ::close(parentFd);
}

bool isScratchEntry(const fs::path& folder, std::string_view name, std::string_view prefix) {
  if (isScratchName(name, prefix, kLockSuffix)) return true;
  std::string_view stem = name;
  if (isScratchName(name, prefix, kEndedSuffix)) {
    stem.remove_suffix(kEndedSuffix.size());
  } else if (!isScratchName(name, prefix, "")) {
    return false;
  }
  std::error_code failure;
  const fs::path lock = folder / (std::string(stem) + std::string(kLockSuffix));
  return fs::is_regular_file(fs::symlink_status(lock, failure));
}

ScratchFolder::ScratchFolder(const fs::path& parent, std::string_view prefix) {
  const fs::path folder = parent.empty() ? fs::path(".") : parent;
  removeScratchOfEndedRuns(folder, prefix);
  const int parentFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) {
    error_ = std::strerror(errno);
    return;
  }
  LiveFolders& live = liveFolders();
  const std::lock_guard<std::mutex> registered(live.mutex);
  for (int attempt = 0; attempt < 16 && path_.empty() && error_.empty(); ++attempt) {
    const std::string stem = std::string(prefix) + randomLetters();
    const std::string lockName = stem + std::string(kLockSuffix);
    const int fd = makeLockFile(parentFd, lockName);
    if (fd == kNameTaken) continue;
    if (fd < 0) {
      error_ = std::strerror(errno);
      break;
    }
    if (::mkdirat(parentFd, stem.c_str(), 0700) != 0) {
      const int code = errno;
      ::unlinkat(parentFd, lockName.c_str(), 0);
      ::close(fd);
      if (code != EEXIST) error_ = std::strerror(code);
      continue;
    }
    // The folder is locked too, as earlier versions of the tool lock theirs: a run of one of them
    // takes a folder of the prefix whose own lock is free for an ended run's. One that took this
    // folder in its first instant leaves it gone or locked: then another is made.
    const int folderFd =
        ::openat(parentFd, stem.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0 && errno != ENOENT) {
      // Not taken by another run: this one cannot open what it made (too many open files). The
      // folder is still empty and its own, and goes with its lock file.
      const int code = errno;
      ::unlinkat(parentFd, stem.c_str(), AT_REMOVEDIR);
      ::unlinkat(parentFd, lockName.c_str(), 0);
      ::close(fd);
      error_ = std::strerror(code);
      break;
    }
    struct stat opened {};
    struct stat named {};
    if (folderFd < 0 || ::flock(folderFd, LOCK_EX | LOCK_NB) != 0 ||
        ::fstat(folderFd, &opened) != 0 ||
        ::fstatat(parentFd, stem.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
      if (folderFd >= 0) ::close(folderFd);
      ::unlinkat(parentFd, lockName.c_str(), 0);
      ::close(fd);
      continue;
    }
    path_ = folder / stem;
    lock_ = fd;
    folderLock_ = folderFd;
    live.paths.insert(path_.string());
  }
  ::close(parentFd);
  if (path_.empty() && error_.empty()) error_ = "no free name for a scratch folder";
}

fs::path ScratchFolder::temporaryFolder() {
  std::error_code failure;
  fs::path folder = fs::temp_directory_path(failure);
  return failure ? fs::path("/tmp") : folder;
}

ScratchFolder::~ScratchFolder() {
  if (path_.empty()) return;
  LiveFolders& live = liveFolders();
  const std::lock_guard<std::mutex> registered(live.mutex);
  std::error_code ignored;
  // The folder first: while anything of it is left, so is the lock file that marks it as ours.
  fs::remove_all(path_, ignored);
  fs::remove(path_.string() + std::string(kLockSuffix), ignored);
  live.paths.erase(path_.string());
  ::close(folderLock_);
  ::close(lock_);
}

void removeScratchOnSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int each : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal the run inherited as ignored (nohup's SIGHUP, a background job's SIGINT) stays
    // ignored: a signal blocked is kept for sigwait even when ignored, so it is left out.
    struct sigaction inherited {};
    if (::sigaction(each, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
    sigaddset(&signals, each);
  }
  if (sigisemptyset(&signals) != 0) return;
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([signals] {
    int received = 0;
    while (sigwait(&signals, &received) != 0) {
    }
    // Files taking their places are not cut between two moves: the run puts back what it moved,
    // or ends its moves, before it ends.
    {
      Holds& held = holds();
      std::unique_lock<std::mutex> lock(held.mutex);
      held.arrived = true;
      held.released.wait(lock, [&held] { return held.held == 0; });
    }
    // Held until the process ends: no scratch folder is made or forgotten meanwhile.
    liveFolders().mutex.lock();
    std::error_code ignored;
    for (const std::string& path : liveFolders().paths) {
      // Renamed first, so the work still running finds no folder to write into by its name.
      const std::string ended = path + std::string(kEndedSuffix);
      fs::remove_all(::rename(path.c_str(), ended.c_str()) == 0 ? ended : path, ignored);
      fs::remove(path + std::string(kLockSuffix), ignored);
    }
    // Ends the process by the signal, as its default action would have.
    ::signal(received, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, received);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(received);
    ::_exit(128 + received);
  }).detach();
}

SignalsHeld::SignalsHeld() {
  const std::lock_guard<std::mutex> lock(holds().mutex);
  ++holds().held;
}

SignalsHeld::~SignalsHeld() {
  bool ending = false;
  {
    const std::lock_guard<std::mutex> lock(holds().mutex);
    ending = --holds().held == 0 && holds().arrived;
  }
  holds().released.notify_all();
  // The signal thread ends the run now, by the signal, as it would have when it came.
  while (ending) ::pause();
}

bool SignalsHeld::interrupted() {
  return holds().arrived;
}

bool SignalsHeld::active() {
  const std::lock_guard<std::mutex> lock(holds().mutex);
  return holds().held > 0;
}

FolderLock::FolderLock(const fs::path& folder) {
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    error_ = std::strerror(errno);
    return;
  }
  struct stat opened {};
  if (::fstat(fd_, &opened) != 0) {
    error_ = std::strerror(errno);
    return;
  }
  device_ = opened.st_dev;
  inode_ = opened.st_ino;
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    held_ = true;
  } else if (errno != EWOULDBLOCK) {
    error_ = std::strerror(errno);
  }
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace guide
