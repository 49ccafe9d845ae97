#include "guide/ScratchFolder.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace guide {

namespace {

namespace fs = std::filesystem;

// The scratch folders of this process that are alive, for the signal thread to remove.
struct LiveFolders {
  std::mutex mutex;
  std::set<std::string> paths;
};

LiveFolders& liveFolders() {
  static LiveFolders folders;
  return folders;
}

// Whether the folder open at `fd` is still the one at `path` (not removed or replaced since).
bool stillAt(int fd, const fs::path& path) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

int openFolder(const fs::path& path) {
  return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

void removeScratchOfEndedRuns(const fs::path& parent, std::string_view prefix) {
  std::error_code ignored;
  std::vector<fs::path> candidates;
  for (const auto& entry : fs::directory_iterator(parent.empty() ? "." : parent, ignored)) {
    if (entry.path().filename().string().starts_with(prefix)) candidates.push_back(entry.path());
  }
  for (const fs::path& candidate : candidates) {
    const int fd = openFolder(candidate);
    if (fd < 0) continue;  // not a folder, or not ours to open
    // A live run holds its folder's lock; this process's own folders too (another open file).
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillAt(fd, candidate)) {
      fs::remove_all(candidate, ignored);
    }
    ::close(fd);
  }
}

ScratchFolder::ScratchFolder(const fs::path& parent, std::string_view prefix) {
  const fs::path folder = parent.empty() ? fs::path(".") : parent;
  removeScratchOfEndedRuns(folder, prefix);
  LiveFolders& live = liveFolders();
  const std::lock_guard<std::mutex> registered(live.mutex);
  // A run that sweeps between mkdtemp and flock may take a new folder for an ended run's and
  // remove it: then the lock is not taken, or the folder is gone, and another is made.
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string pattern = (folder / (std::string(prefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      error_ = std::strerror(errno);
      return;
    }
    const int fd = openFolder(pattern);
    if (fd < 0) {
      error_ = std::strerror(errno);
      ::rmdir(pattern.c_str());
      return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillAt(fd, pattern)) {
      path_ = pattern;
      lock_ = fd;
      live.paths.insert(path_.string());
      return;
    }
    ::close(fd);
  }
  error_ = "cannot make a scratch folder in " + folder.string();
}

fs::path ScratchFolder::temporaryFolder() {
  std::error_code failure;
  fs::path folder = fs::temp_directory_path(failure);
  return failure ? fs::path("/tmp") : folder;
}

ScratchFolder::~ScratchFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
  {
    LiveFolders& live = liveFolders();
    const std::lock_guard<std::mutex> registered(live.mutex);
    live.paths.erase(path_.string());
  }
  ::close(lock_);
}

void removeScratchOnSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int each : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, each);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([signals] {
    int received = 0;
    while (sigwait(&signals, &received) != 0) {
    }
    // Held until the process ends: no scratch folder is made or forgotten meanwhile.
    liveFolders().mutex.lock();
    std::error_code ignored;
    for (const std::string& path : liveFolders().paths) {
      // Renamed first, so the work still running finds no folder to write into by its name.
      const std::string ended = path + "-ended";
      fs::remove_all(::rename(path.c_str(), ended.c_str()) == 0 ? ended : path, ignored);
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

FolderLock::FolderLock(const fs::path& folder) {
  fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    error_ = std::strerror(errno);
    return;
  }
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
