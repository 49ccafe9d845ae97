// A file the guide tool reads (a guide, a description, a key or password file, a statement file,
// a patch, a site's last.txt or a guide it serves), opened so that reading it never waits.
//
// The path is opened once, for reading, without waiting (O_NONBLOCK: a FIFO without a writer, or
// a device, opens at once), and the type is checked on what was opened (fstat of the
// descriptor), never on another resolution of the path: anything but a regular file (a folder, a
// FIFO, a socket, a device, a link to one of those) is refused before a byte is read. Every read
// then goes through that descriptor. A library that opens a path as given (libzip) is given
// openablePath(), which opens the very file that was checked; SQLite resolves links itself and
// is given the path, which it opens without waiting in the tool's process
// (prepareToolProcess, ToolForms.h).
// Refusals name the file as `what` with its path: "no guide at P", "the guide P is a folder,
// not a file", "the guide P is a FIFO, not a regular file", "cannot read the guide P:
// Permission denied".
// Thread contract: one thread at a time for one object; objects on any threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace guide {

class InputFile final {
 public:
  // Opens and checks the file at `path`, named `what` in refusals ("guide", "key file").
  InputFile(std::string path, std::string_view what);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Whether it opened as a regular file; fault() says why not.
  bool ok() const { return fd_ >= 0; }
  // Why the file cannot be read (empty when ok()).
  const std::string& fault() const { return fault_; }
  // Whether nothing at all is at the path (not even a link).
  bool missing() const { return missing_; }
  const std::string& path() const { return path_; }
  // Its size when opened. REQUIRES: ok().
  uint64_t size() const { return size_; }
  // A path that opens this very file when opened as given: "/proc/self/fd/N" where the system
  // has it, else the path. Valid while the object lives. REQUIRES: ok().
  std::string openablePath() const;
  // Up to `most` bytes of the file from `offset` (fewer at its end); nothing, and `reason` the
  // system's words, when the read fails. REQUIRES: ok().
  std::optional<std::string> read(uint64_t offset, size_t most, std::string& reason) const;

 private:
  const std::string path_;
  std::string fault_;
  bool missing_ = false;
  int fd_ = -1;
  uint64_t size_ = 0;
};

// Whether the two inputs hold the same bytes (read a piece at a time); nothing, and `reason`
// says why, when one cannot be read. REQUIRES: both ok().
std::optional<bool> sameContents(const InputFile& one, const InputFile& other, std::string& reason);

}  // namespace guide
