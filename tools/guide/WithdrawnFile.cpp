/*
 * Moves a file or link out of its path into a scratch folder beside it, and can move it back.
 * withdraw() records the new location in moved_ and sets withdrawn_, which rollBack() relies on.
 * The file stays in scratch_ for as long as this object holds it.
 */
#include "guide/WithdrawnFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "guide/OutputFile.h"
#include "guide/ScratchFolder.h"
#include "platform/foundation/FileSteps.h"

namespace guide {

namespace fs = std::filesystem;

WithdrawnFile::WithdrawnFile(std::string path) : path_(std::move(path)) {}

WithdrawnFile::~WithdrawnFile() = default;

bool WithdrawnFile::withdraw() {
  struct stat there {};
  // lstat judges a link by itself, not by its target, so the link itself is what gets moved.
  if (::lstat(path_.c_str(), &there) != 0) {
    if (errno == ENOENT) return true;  // gone already
    error_ = "cannot remove " + path_ + ": " + systemReason(errno);
    return false;
  }
  if (!S_ISREG(there.st_mode) && !S_ISLNK(there.st_mode)) return true;  // not the tool's
  const fs::path file(path_);
  scratch_ = std::make_unique<ScratchFolder>(
      file.has_parent_path() ? file.parent_path() : fs::path("."), kOutputScratchPrefix);
  if (scratch_->path().empty()) {
    error_ = "cannot remove " + path_ + ": " + scratch_->error();
    scratch_.reset();
    return false;
  }
  // A path of "site/a.zip" gives "<scratch folder>/a.zip".
  moved_ = (scratch_->path() / file.filename()).string();
  platform::fileStep("move", moved_, path_);
  if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, moved_.c_str(), RENAME_NOREPLACE) != 0) {
    const int code = errno;
    scratch_.reset();
    // The file vanished between lstat and rename, which counts as withdrawn; the empty scratch
    // folder is dropped.
    if (code == ENOENT) return true;
    error_ = "cannot remove " + path_ + ": " + systemReason(code);
    return false;
  }
  withdrawn_ = true;
  return true;
}

bool WithdrawnFile::rollBack() {
  if (!withdrawn_) return true;
  platform::fileStep("move", path_, moved_);
  // NOREPLACE fails rather than overwrite anything now at the path; withdrawn_ stays true, so
  // moved_ still locates the file.
  if (::renameat2(AT_FDCWD, moved_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) != 0) {
    error_ = "cannot put back the former " + path_ + ": " + systemReason(errno);
    return false;
  }
  withdrawn_ = false;
  return true;
}

}  // namespace guide
