// A file the guide tool writes for a publisher: made whole beside the file it replaces, then put
// in its place in one step, so a reader of the path finds the old file or the new one, never a
// part of one.
//
// Only regular files are written. When the path is a symbolic link to a regular file, the file
// it leads to is written (replaced in its own folder; the link stays and leads to the new file).
// A path at which anything else is (a folder, a device, a FIFO, a socket, a link to one of those
// or to nothing) is refused before anything is made. The folder of the file written is opened
// once, and the file is checked and replaced within it: the new file is exchanged with what is
// at its name (renameat2 RENAME_EXCHANGE), and when what comes out is not a regular file (put
// there since it was looked at) the two are exchanged back and the output is refused; a file
// that replaces none is put there only while nothing is (RENAME_NOREPLACE).
//
// Whoever could read the file replaced can read the new one: it has the mode (permission bits),
// the owner and the access ACL (FileAccess.h) of the file it replaces. One that replaces none gets
// what the folder's default ACL gives a file made with open(…, O_CREAT, 0666), as cp makes one
// (the umask plays no part then); in a folder without one it takes the mode, owner and ACL of the
// file `like` when one is given and is a regular file (publish names the site's last.txt, so a
// new file of the site is as readable as the rest), else the mode the umask leaves of 0666. The
// owner of `like` is given in a folder with a default ACL too. An owner that cannot be given (only
// root gives a file to another user) is said in a warning (ToolNotes.h), and so is a file
// replaced that had other names (hard links, such as a mirror's copy): they still name the
// former file.
//
// The new file is made in a scratch folder of the run (ScratchFolder.h) in the folder of the
// file written, under the file's own name, by whatever makes it: a database, an archive, a copy;
// then it is flushed to the disk, and commit() puts it in place. The file replaced stays in the
// scratch folder until the object goes away, so rollBack() can put it back (publish does, when a
// later file cannot take its place). A failure, or the object going away, removes the scratch
// folder with everything in it (a journal, an archive library's own temporary file); so do
// SIGINT, SIGTERM and SIGHUP, and what a kill (SIGKILL) leaves is removed by the next run that
// writes into that folder.
// Every failure says "cannot write PATH: REASON", with the path as given and the system's reason
// ("No space left on device", "No such file or directory", "Permission denied").
// Steps announced (platform/foundation/FileSteps.h): "write" on the path the file is made at,
// before it is made; "move" onto the file written from there, before it takes its place, and
// back, before a roll-back.
// Thread contract: one thread at a time for one object; objects for distinct paths on any threads.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class Database;
}

namespace guide {

class ScratchFolder;

// Why nothing may be written at `path` ("the output X is a FIFO, not a regular file"); nothing
// when nothing is there, or a regular file, or a link to one.
std::optional<std::string> outputFault(const std::string& path);

// How a copy writes: through the page cache (a file read again soon: a guide a check runs on), or
// past it where the file system allows (O_DIRECT: a file only published, which then costs this
// machine neither a second copy in memory nor the time to make one; the bytes are the same).
enum class CopyWrites { cached, past };

// Copies the file at `from` to a new file at `to`: false, with the system's reason of the read or
// the write that failed ("No space left on device", "File too large"), when it cannot.
bool copyFile(const std::string& from, const std::string& to, std::string& reason,
              CopyWrites writes = CopyWrites::cached);

// The system's reason for errno `code` ("No space left on device").
std::string systemReason(int code);
// Whether the connection's last statement failed for its file: a full disk, a file that could
// not be written, read or opened.
bool isFileFailure(platform::Database& db);
// Why the connection's last statement failed: for its file, the system's reason ("No space
// left on device", "File too large"), else the engine's message.
std::string databaseReason(platform::Database& db);

class OutputFile final {
 public:
  // Makes the whole file at the path it is given: true when it did; otherwise it may say why in
  // `reason` (the system's words).
  using Maker = std::function<bool(const std::string& path, std::string& reason)>;

  // `like`: the file whose mode and owner a file that replaces none takes (empty: none).
  explicit OutputFile(std::string path, std::string like = {});
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The path as given.
  const std::string& path() const { return path_; }
  // Makes the file, gives it its mode and owner and flushes it to the disk. False, and nothing
  // left, when the path is refused or a step fails. REQUIRES: called once.
  bool write(const Maker& make);
  // Whether the written file could take its place now, as far as can be told before: false,
  // with the reason, when the folder or the file there will not let it (a read-only file system,
  // no permission, an immutable or append-only file or folder, a mount point).
  bool replaceable();
  // Puts the written file in place of the file written. False (that file untouched, nothing
  // left) when it was not written, the path is refused now, or the system refuses.
  bool commit();
  // After commit(): puts the file replaced back in place, or takes the new file away when it
  // replaced none. False, with the reason in error(), when it cannot.
  bool rollBack();
  // Why the last step failed: "cannot write PATH: REASON", the path's fault, or after rollBack()
  // "cannot put back the former PATH: REASON".
  const std::string& error() const { return error_; }

 private:
  enum class State { none, written, replaced, created, renamed };

  bool resolve();
  bool refuse();
  bool takeModeAndOwner(int fd);
  void sayOtherLinks(const struct stat& replaced) const;
  bool fail(const std::string& reason);
  std::string target() const;

  const std::string path_;
  const std::string like_;
  int folderFd_ = -1;   // the folder of the file written, opened once
  std::string folder_;  // its path
  std::string name_;    // the file's name in it
  std::unique_ptr<ScratchFolder> scratch_;
  std::string made_;  // the file in the scratch folder (after commit: the file replaced)
  dev_t madeDevice_ = 0;
  ino_t madeInode_ = 0;
  std::string error_;
  State state_ = State::none;
};

}  // namespace guide
