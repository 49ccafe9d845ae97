// The folders a run of the guide tool keeps its scratch files in, and the locks that tell a live
// run's files from what an ended one left.
//
// A scratch folder is made in the folder a file is written to (the file is made inside it, then
// renamed into place) or in the system's temporary folder (copies of guides that a check runs
// on). It comes with a lock file beside it: "<prefix>XXXXXX" is the folder and
// "<prefix>XXXXXX.lock" its lock file, which holds the tool's own line and which the run locks
// (flock) for as long as the object lives; the kernel releases the lock when the run ends,
// however it ends. The lock file appears already locked (made without a name, locked, then
// named), and the folder is made only once it is there, so no run ever takes a live run's folder
// for an ended run's, not even in its first instant. (Where a file system cannot make a file
// without a name, the lock file is named first and gets its line only once it is locked.) The
// folder itself is locked as well, as earlier versions of the tool lock theirs, so that a run of
// one of them never takes it for an ended run's either.
//
// Before it makes its own, a scratch folder removes what ended runs left beside it: a lock file
// of its prefix that this user owns, that holds the tool's line and whose lock is free, with its
// folder (and the same folder renamed "<prefix>XXXXXX.ended" by a signal). Each removal is said
// (ToolNotes.h). Nothing else is ever removed: a publisher's file or folder under a name like
// the tool's has no such lock file, and stays. The object removes its folder, then its lock
// file, when it goes away, and on SIGINT, SIGTERM or SIGHUP once removeScratchOnSignals() has
// been called.
//
// A FolderLock holds the same kind of lock on a folder that a run writes into as a whole (a
// site that `publish` lays out), so that runs take it one at a time.
// Thread contract: an object on one thread at a time; objects on any threads. The registry of
// live scratch folders that the signal thread removes is the one process-wide state, guarded by
// its own mutex.
#pragma once

#include <sys/types.h>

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
  int lock_ = -1;        // the lock file, locked
  int folderLock_ = -1;  // the folder, locked as earlier versions lock theirs
};

// Removes what runs that ended left in `parent` under `prefix`: each lock file of the tool's
// whose lock is free, with its folder; says each (ToolNotes.h).
void removeScratchOfEndedRuns(const std::filesystem::path& parent, std::string_view prefix);

// Whether the entry `name` of `folder` belongs to a scratch folder of `prefix`: a lock file
// ("<prefix>XXXXXX.lock"), or a folder whose lock file is beside it.
bool isScratchEntry(const std::filesystem::path& folder, std::string_view name,
                    std::string_view prefix);

// Starts the thread that, on SIGINT, SIGTERM or SIGHUP, removes every live scratch folder of the
// process and then ends it by that signal. A signal the process inherited as ignored (nohup's
// SIGHUP, SIGINT of a job the shell started in the background) stays ignored. Call it first in
// main, before any other thread is started (it blocks those signals in the calling thread, whose
// mask later threads inherit).
void removeScratchOnSignals();

// While an object lives, SIGINT, SIGTERM and SIGHUP do not end the run (removeScratchOnSignals):
// one that comes waits until the last object goes, and interrupted() says it came, so that the
// holder can put back what it changed (publish, between the moves of its files); then the run
// ends by it (the last object's destructor does not return). A kill is not held.
class SignalsHeld final {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

  // Whether a signal that ends the run has come.
  static bool interrupted();
  // Whether an object lives now.
  static bool active();
};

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
  // The folder locked, whatever path reached it (with held()).
  dev_t device() const { return device_; }
  ino_t inode() const { return inode_; }

 private:
  int fd_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool held_ = false;
  std::string error_;
};

}  // namespace guide
