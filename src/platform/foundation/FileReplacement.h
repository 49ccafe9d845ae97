// A file made whole beside the path it is for, then renamed over that path: a reader of the path
// finds the old file or the new one, never a part of one, and a failure leaves the old one.
//
// The new file is made under a temporary name in the same folder, "<name>.tmp-<pid>-<n>" (the
// name removeInterruptedWrites, PropertyList.h, clears after a process was killed), by whatever
// makes it: bytes, a database, an archive, a copy. write() makes it and flushes it to the disk;
// commit() renames it over the path. Until it is committed, the object removes the temporary
// file and the files named after it (a database's "-journal", an archive library's own
// "<temporary>.XXXXXX") when it goes away or a step fails, so nothing of a failed write stays.
// A kill leaves the temporary file, under its temporary name only.
// Steps announced (FileSteps.h): "write" on the temporary path before it is made, "move" onto
// the path from the temporary path before the rename.
// Thread contract: one thread at a time for one object; objects for distinct paths on any threads.
#pragma once

#include <functional>
#include <string>

namespace platform {

class FileReplacement final {
 public:
  // Makes the whole file at the path it is given; true when it did.
  using Maker = std::function<bool(const std::string& temporaryPath)>;

  explicit FileReplacement(std::string path);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  const std::string& path() const { return path_; }
  const std::string& temporaryPath() const { return temporary_; }

  // Makes the temporary file with `make` and, with `flush`, flushes it to the disk (a maker
  // that flushes what it wrote itself passes false). False, and nothing left, when either fails.
  // REQUIRES: called once.
  bool write(const Maker& make, bool flush = true);
  // Renames the written file over the path. False (the path untouched, nothing left) when it
  // was not written or the rename fails.
  bool commit();

 private:
  void discard();

  const std::string path_;
  const std::string temporary_;
  bool attempted_ = false;
  bool written_ = false;
  bool committed_ = false;
};

}  // namespace platform
