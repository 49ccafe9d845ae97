// The folders a run of the guide tool keeps its scratch files in, and the locks that tell a live
// run's files from what an ended one left.
//
// A scratch folder is made in the folder a file is written to (the file is made inside it, then
// renamed into place) or in the system's temporary folder (copies of guides that a check runs
// on), named "<prefix>XXXXXX", and locked (flock) by the run for as long as the object lives: the
// kernel releases the lock when the run ends, however it ends. Before it makes its own, a scratch
// folder removes the folders of its prefix beside it whose lock is free, what runs that were
// killed (SIGKILL) left; a folder whose lock is held, a live run's, is never touched. The object
// removes its folder with everything in it when it goes away, and on SIGINT, SIGTERM or SIGHUP
// once removeScratchOnSignals() has been called.
//
// A FolderLock holds the same kind of lock on a folder that a run writes into as a whole (a
// site that `publish` lays out), so that runs take it one at a time.
// Thread contract: an object on one thread at a time; objects on any threads. The registry of
// live scratch folders that the signal thread removes is the one process-wide state, guarded by
// its own mutex.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace guide {

// The prefix of scratch folders beside written files (hidden from a listing).
inline constexpr std::string_view kOutputScratchPrefix = ".zarbuto-guide-run-";
// The prefix of scratch folders in the system's temporary folder.
inline constexpr std::string_view kTemporaryScratchPrefix = "zarbuto-guide-run-";

class ScratchFolder final {
 public:
  // Makes a scratch folder in `parent` after removing ended runs' folders of the same prefix
  // there. When it cannot, path() is empty and error() gives the system's reason.
  ScratchFolder(const std::filesystem::path& parent, std::string_view prefix);
  // In the system's temporary folder (TMPDIR, else /tmp).
  static std::filesystem::path temporaryFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  std::filesystem::path path_;
  std::string error_;
  int lock_ = -1;
};

// Removes the folders named `prefix`… in `parent` whose lock no live run holds.
void removeScratchOfEndedRuns(const std::filesystem::path& parent, std::string_view prefix);

// Starts the thread that, on SIGINT, SIGTERM or SIGHUP, removes every live scratch folder of the
// process and then ends it by that signal. Call it first in main, before any other thread is
// started (it blocks those signals in the calling thread, whose mask later threads inherit).
void removeScratchOnSignals();

// An exclusive lock on a folder, held until the object goes away (or the run ends).
class FolderLock final {
 public:
  // Tries once, without waiting: held() tells whether it got the lock; error() says why not
  // when the folder could not be opened.
  explicit FolderLock(const std::filesystem::path& folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool held() const { return held_; }
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  bool held_ = false;
  std::string error_;
};

}  // namespace guide
