// A file the guide tool writes for a publisher: made whole beside the path it is for, then renamed
// over that path, so a reader of the path finds the old file or the new one, never a part of one.
//
// Only regular files are written. When the path is a symbolic link to a regular file, the file
// it leads to is written (replaced; the link stays and leads to the new file). A path at which
// anything else is (a folder, a device, a FIFO, a socket, a link to one of those or to nothing)
// is refused before anything is made, and checked again before the rename.
//
// The new file is made in a scratch folder of the run (ScratchFolder.h) in the folder of the
// file written, under the file's own name, by whatever makes it: a database, an archive, a copy;
// then it is flushed to the disk, and commit() renames it into place. Until it is committed, a
// failure or the object going away removes the scratch folder with everything in it (a journal,
// an archive library's own temporary file); so do SIGINT, SIGTERM and SIGHUP, and what a kill
// (SIGKILL) leaves is removed by the next run that writes into that folder.
// Every failure says "cannot write PATH: REASON", with the path as given and the system's reason
// ("No space left on device", "No such file or directory", "Permission denied").
// Steps announced (platform/foundation/FileSteps.h): "write" on the path the file is made at,
// before it is made; "move" onto the file written from there, before the rename.
// Thread contract: one thread at a time for one object; objects for distinct paths on any threads.
#pragma once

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

// Copies the file at `from` to a new file at `to`: false, with the system's reason of the read or
// the write that failed ("No space left on device", "File too large"), when it cannot.
bool copyFile(const std::string& from, const std::string& to, std::string& reason);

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

  explicit OutputFile(std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The path as given.
  const std::string& path() const { return path_; }
  // Makes the file and flushes it to the disk. False, and nothing left, when the path is refused
  // or a step fails. REQUIRES: called once.
  bool write(const Maker& make);
  // Renames the written file over the file written. False (that file untouched, nothing left)
  // when it was not written, the path is refused now, or the rename fails.
  bool commit();
  // Why the last step failed: "cannot write PATH: REASON", or the path's fault.
  const std::string& error() const { return error_; }

 private:
  bool fail(const std::string& reason);

  const std::string path_;
  std::unique_ptr<ScratchFolder> scratch_;
  std::string made_;  // the file in the scratch folder
  std::string error_;
  bool written_ = false;
};

}  // namespace guide
