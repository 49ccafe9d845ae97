#include "guide/OutputFile.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "guide/ScratchFolder.h"
#include "platform/foundation/FileSteps.h"
#include "platform/services/Database.h"

namespace guide {

namespace {

namespace fs = std::filesystem;

std::string kindOf(fs::file_type type) {
  switch (type) {
    case fs::file_type::directory:
      return "a folder";
    case fs::file_type::character:
      return "a character device";
    case fs::file_type::block:
      return "a block device";
    case fs::file_type::fifo:
      return "a FIFO";
    case fs::file_type::socket:
      return "a socket";
    default:
      return "something";
  }
}

// The file written for `path`: itself, or the regular file that the link at `path` leads to.
fs::path writtenFile(const std::string& path) {
  std::error_code failure;
  if (fs::is_symlink(fs::symlink_status(path, failure))) {
    fs::path target = fs::canonical(path, failure);
    if (!failure) return target;
  }
  return path;
}

}  // namespace

std::string systemReason(int code) {
  return std::system_category().message(code);
}

bool copyFile(const std::string& from, const std::string& to, std::string& reason) {
  const auto failed = [&reason](int code) {
    reason = systemReason(code);
    return false;
  };
  // Opened without waiting, and read only when what was opened is a regular file (InputFile.h).
  const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (in < 0) return failed(errno);
  struct stat opened {};
  if (::fstat(in, &opened) != 0) {
    const int code = errno;
    ::close(in);
    return failed(code);
  }
  if (!S_ISREG(opened.st_mode)) {
    ::close(in);
    reason = from + " is not a regular file";
    return false;
  }
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    const int code = errno;
    ::close(in);
    return failed(code);
  }
  std::vector<char> piece(size_t{1} << 20);
  int code = 0;
  while (code == 0) {
    const ssize_t got = ::read(in, piece.data(), piece.size());
    if (got == 0) break;
    if (got < 0) {
      if (errno != EINTR) code = errno;
      continue;
    }
    for (ssize_t done = 0; done < got && code == 0;) {
      const ssize_t wrote = ::write(out, piece.data() + done, size_t(got - done));
      if (wrote > 0) {
        done += wrote;
      } else if (wrote < 0 && errno != EINTR) {
        code = errno;
      } else if (wrote == 0) {
        code = EIO;
      }
    }
  }
  ::close(in);
  if (::close(out) != 0 && code == 0) code = errno;
  return code == 0 || failed(code);
}

bool isFileFailure(platform::Database& db) {
  const int code = db.lastErrorCode() & 0xff;
  return code == SQLITE_FULL || code == SQLITE_IOERR || code == SQLITE_CANTOPEN;
}

std::string databaseReason(platform::Database& db) {
  if (!isFileFailure(db)) return db.lastErrorMessage();
  // The engine keeps no system error for a full disk: that is what SQLITE_FULL says.
  if ((db.lastErrorCode() & 0xff) == SQLITE_FULL) return systemReason(ENOSPC);
  const int number = db.handle() != nullptr ? sqlite3_system_errno(db.handle()) : 0;
  return number != 0 ? systemReason(number) : db.lastErrorMessage();
}

std::optional<std::string> outputFault(const std::string& path) {
  std::error_code failure;
  const fs::file_status own = fs::symlink_status(path, failure);
  // Nothing there, or a path that cannot be looked at (the write then says why).
  if (failure || own.type() == fs::file_type::not_found) return std::nullopt;
  if (own.type() == fs::file_type::regular) return std::nullopt;
  const std::string output = "the output " + path;
  if (own.type() != fs::file_type::symlink) {
    return output + " is " + kindOf(own.type()) + ", not a regular file: nothing is written";
  }
  const fs::file_status target = fs::status(path, failure);
  const std::string leads = fs::read_symlink(path, failure).string();
  if (target.type() == fs::file_type::regular) return std::nullopt;
  if (target.type() == fs::file_type::not_found || target.type() == fs::file_type::none) {
    return output + " is a link to nothing (" + leads + "): nothing is written";
  }
  return output + " is a link to " + leads + ", " + kindOf(target.type()) +
         ", not a regular file: nothing is written";
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {}

OutputFile::~OutputFile() = default;

bool OutputFile::fail(const std::string& reason) {
  error_ = "cannot write " + path_ + ": " + reason;
  written_ = false;
  scratch_.reset();
  return false;
}

bool OutputFile::write(const Maker& make) {
  if (const auto fault = outputFault(path_)) {
    error_ = *fault;
    return false;
  }
  const fs::path file = writtenFile(path_);
  scratch_ = std::make_unique<ScratchFolder>(file.parent_path(), kOutputScratchPrefix);
  if (scratch_->path().empty()) return fail(scratch_->error());
  made_ = (scratch_->path() / file.filename()).string();
  platform::fileStep("write", made_);
  std::string reason;
  if (!make(made_, reason)) return fail(reason.empty() ? "it could not be made" : reason);
  const int fd = ::open(made_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(systemReason(errno));
  const bool flushed = ::fsync(fd) == 0;
  const int flushError = errno;
  ::close(fd);
  if (!flushed) return fail(systemReason(flushError));
  written_ = true;
  return true;
}

bool OutputFile::commit() {
  if (!written_) {
    if (error_.empty()) error_ = "cannot write " + path_ + ": it was not made";
    return false;
  }
  if (const auto fault = outputFault(path_)) {
    error_ = *fault;
    written_ = false;
    scratch_.reset();
    return false;
  }
  const fs::path file = writtenFile(path_);
  platform::fileStep("move", file.string(), made_);
  if (std::rename(made_.c_str(), file.c_str()) != 0) return fail(systemReason(errno));
  written_ = false;
  scratch_.reset();
  return true;
}

}  // namespace guide
