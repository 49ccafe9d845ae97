/*
 * Carries out FileReplacement's write-then-rename. The constructor derives a temporary name,
 * write() runs the maker there and can fsync the result, commit() renames it over the target, and
 * discard() removes the temporary file and the side files named after it. The flags attempted_,
 * written_ and committed_ decide what the destructor cleans up: only a write that was attempted
 * and never committed.
 */
#include "platform/foundation/FileReplacement.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>

#include "platform/foundation/FileSteps.h"

namespace platform {

namespace {

std::string temporaryPathFor(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  // The pid separates processes and the atomic counter separates objects across threads, e.g.
  // "data.plist.tmp-4242-7".
  return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

bool flushToDisk(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The fsync result is kept while close still runs, so the descriptor is released and a failure
  // of either step gives false.
  const bool flushed = ::fsync(fd) == 0;
  return ::close(fd) == 0 && flushed;
}

}  // namespace

FileReplacement::FileReplacement(std::string path)
    : path_(std::move(path)), temporary_(temporaryPathFor(path_)) {}

FileReplacement::~FileReplacement() {
  if (attempted_ && !committed_) discard();
}

bool FileReplacement::write(const Maker& make, bool flush) {
  attempted_ = true;
  fileStep("write", temporary_);
  // Short-circuits: the flush runs only when the maker succeeded and flush was requested.
  written_ = make(temporary_) && (!flush || flushToDisk(temporary_));
  if (!written_) discard();
  return written_;
}

bool FileReplacement::commit() {
  // A commit before a successful write, or a second commit, leaves the target untouched.
  if (!written_ || committed_) return false;
  fileStep("move", path_, temporary_);
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    discard();
    return false;
  }
  committed_ = true;
  return true;
}

void FileReplacement::discard() {
  namespace fs = std::filesystem;
  written_ = false;
  std::error_code ignored;
  fs::remove(temporary_, ignored);
  // Files a maker left named after the temporary file: "<temporary>-journal",
  // "<temporary>.XXXXXX". Not "<temporary>0", another object's temporary file.
  const fs::path temporary(temporary_);
  const std::string name = temporary.filename().string();
  const fs::path folder = temporary.has_parent_path() ? temporary.parent_path() : fs::path(".");
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    const std::string other = entry.path().filename().string();
    // Requiring '-' or '.' after the prefix keeps "x.tmp-1-1-journal" and rejects "x.tmp-1-10",
    // which belongs to another object.
    if (other.size() > name.size() && other.starts_with(name) &&
        (other[name.size()] == '-' || other[name.size()] == '.')) {
      fs::remove(entry.path(), ignored);
    }
  }
}

}  // namespace platform
