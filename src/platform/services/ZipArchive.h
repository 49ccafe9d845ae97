// The zip archive reader and writer (libzip).
//
// Models the platform's zip helper as the app uses it: list an archive, unpack every entry into
// a folder (overwriting or keeping files that exist) with a password, a progress callback per
// entry and a completion callback; and, for tools and tests, write an archive whose entries are
// encrypted with a password. Encryption is the traditional PKWARE method that `zip -P` writes;
// reading also accepts AES entries (libzip decrypts both).
//
// Unpacking is all or nothing: entries go to a hidden staging folder inside the destination and
// are moved into place only after every entry has been read and checked (CRC), so a wrong
// password or a damaged archive leaves the destination as it was. Entry names that would
// leave the destination (absolute, "..", a backslash, a drive letter, NUL, or through a folder
// link already in the destination) refuse the whole archive. Symbolic-link entries are written as
// plain files.
//
// Errors: domain "ZipArchiveErrorDomain" with the codes below and a message that names the
// entry (never the password).
// Thread contract: static functions; any thread. Callbacks run on the calling thread.
// Not modelled: unpacking into memory, zip64 archives written by us, file attributes and
// dates of entries, cancelling from the progress callback.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSError.h"

namespace platform {

inline constexpr const char* kZipArchiveErrorDomain = "ZipArchiveErrorDomain";
inline constexpr int64_t kZipErrorCannotOpenArchive = -1;  // missing, unreadable or not a zip
inline constexpr int64_t kZipErrorWrongPassword = -2;      // wrong or missing password
inline constexpr int64_t kZipErrorDamagedEntry = -3;       // an entry does not read or check
inline constexpr int64_t kZipErrorUnsafeEntryName = -4;    // an entry name leaves the folder
inline constexpr int64_t kZipErrorCannotWrite = -5;        // a file or folder cannot be made
inline constexpr int64_t kZipErrorEntryTooLarge = -6;      // an entry is larger than allowed
inline constexpr int64_t kZipErrorNoSuchEntry = -7;        // the archive has no such entry

struct ZipEntryInfo {
  std::string name{};  // as stored, "/"-separated; folders end in "/"
  uint64_t size = 0;
  uint64_t compressedSize = 0;
  uint32_t crc = 0;
  bool encrypted = false;
  bool isDirectory = false;
};

// An entry to write: the bytes of `data` when present, else the file at `sourcePath`.
struct ZipNewEntry {
  std::string name{};
  std::string sourcePath{};
  std::optional<std::vector<uint8_t>> data{};
};

class ZipArchive final {
 public:
  // Called after each entry has been read: its name, its information, its number (the first
  // entry of the archive is 1) and the number of entries.
  using ProgressHandler = std::function<void(const std::string& entryName, const ZipEntryInfo& info,
                                             int64_t entryNumber, int64_t total)>;
  // Called once at the end: the archive's path, whether it was unpacked, and the error if not.
  using CompletionHandler = std::function<void(const std::string& path, bool succeeded,
                                               const std::optional<NSError>& error)>;

  // The entries in archive order; nothing when the archive cannot be read.
  static std::optional<std::vector<ZipEntryInfo>> entries(const std::string& archivePath,
                                                          NSError* error = nullptr);

  // Unpacks every entry into `destination` (created when missing). With `overwrite` false an
  // existing file is kept and its entry skipped. `password` nothing or "" means none.
  static bool unzipFile(const std::string& archivePath, const std::string& destination,
                        bool overwrite, const std::optional<std::string>& password,
                        const ProgressHandler& progress = {},
                        const CompletionHandler& completion = {}, NSError* error = nullptr);

  // Unpacks one entry, the one numbered `entryNumber` (the first entry of the archive is 1),
  // into the new file `destinationFile`, reading at most `maximumSize` bytes of it (an entry
  // recorded or found larger is refused). The file is written whole, its CRC checked, or it is
  // not left at all; an existing file there is a failure (kZipErrorCannotWrite). The entry's
  // name is not used for the path. `info` receives the entry's information when given.
  static bool unzipEntry(const std::string& archivePath, int64_t entryNumber,
                         const std::string& destinationFile,
                         const std::optional<std::string>& password, uint64_t maximumSize,
                         ZipEntryInfo* info = nullptr, NSError* error = nullptr);

  // Writes a new archive (replacing any file at the path). With a non-empty password every
  // entry is encrypted with traditional PKWARE encryption.
  static bool createArchive(const std::string& archivePath, const std::vector<ZipNewEntry>& entries,
                            const std::optional<std::string>& password, NSError* error = nullptr);

  // Whether an entry name stays inside the folder it is unpacked into.
  static bool isSafeEntryName(const std::string& name);
};

}  // namespace platform
