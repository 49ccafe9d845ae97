// The file manager: listing, copying, moving and removing files, and backup exclusion.
//
// Models NSFileManager.defaultManager over the real file system, with the platform's rules:
// copying or moving onto an existing item fails (nothing is replaced), removing removes whole
// folders, and failures are reported as an NSError in "NSCocoaErrorDomain" with the platform's
// codes (NSError.h).
// Backup exclusion (the platform's "excluded from backup" resource value) is a mark that belongs
// to the file itself: it is kept in a list beside the data container (<home>/.backup-exclusions,
// one "device inode path" line per file, written atomically), keyed by the file's identity, so
// it survives a restart and a rename, follows the file when copied with copyItem, and is not
// inherited by a new file written over the old path. A file deleted without removeItem may leave
// a stale mark; use removeItem.
// Not modelled: file attributes other than size, permissions and identity, file coordination, the
// delegate, URLs (paths only), symbolic links as items of their own.
// Thread contract: any thread; the exclusion list is guarded by a lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSError.h"

namespace platform {

// What tells one state of a regular file from another (the platform's file system number, file
// number, size and modification date): a file replaced, grown or written to has another; a
// rename keeps it.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modifiedNanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
  // "device:inode:size:modified", the form kept in settings.
  std::string toString() const;
};

class NSFileManager final {
 public:
  static NSFileManager& defaultManager();

  NSFileManager(const NSFileManager&) = delete;
  NSFileManager& operator=(const NSFileManager&) = delete;

  // The names (not paths) of the items in a folder, sorted by code point; "." and ".." are left
  // out. Empty, with `error` set, when the folder cannot be read.
  std::vector<std::string> contentsOfDirectory(const std::string& path,
                                               NSError* error = nullptr) const;
  bool fileExists(const std::string& path) const;
  // Also tells whether the item is a folder. `isDirectory` may be null.
  bool fileExists(const std::string& path, bool* isDirectory) const;
  // Creates a folder; with `intermediates` the missing parents too, and an existing folder is
  // then no failure.
  bool createDirectory(const std::string& path, bool intermediates, NSError* error = nullptr);
  // Writes a file atomically, replacing any file at `path`.
  bool createFile(const std::string& path, std::string_view contents);
  // The whole contents of a file, or nothing.
  std::optional<std::string> contentsAtPath(const std::string& path) const;

  // Copies a file or a folder with everything in it. Fails when `from` is missing or `to`
  // exists. Backup-exclusion marks are copied along.
  bool copyItem(const std::string& from, const std::string& to, NSError* error = nullptr);
  // Moves (renames) an item; across file systems it copies and removes. Fails when `from` is
  // missing or `to` exists (checked atomically where the file system allows).
  bool moveItem(const std::string& from, const std::string& to, NSError* error = nullptr);
  // Puts the file at `replacement` in place of the file at `original` in one step (the
  // platform's replaceItemAtURL:withItemAtURL:): at every moment `original` names the one or the
  // other, and `replacement` is gone once it has taken the place. The old file's backup mark goes
  // with it. Fails, changing nothing, when either is missing or no regular file, or when the two
  // lie on different file systems.
  bool replaceItem(const std::string& original, const std::string& replacement,
                   NSError* error = nullptr);
  // Removes a file or a folder with everything in it. Fails when nothing is at `path`.
  bool removeItem(const std::string& path, NSError* error = nullptr);

  // Marks (or unmarks) a file or folder as excluded from device backups. Fails when nothing is
  // at `path` or the list cannot be written.
  bool setExcludedFromBackup(const std::string& path, bool excluded, NSError* error = nullptr);
  bool isExcludedFromBackup(const std::string& path) const;

  // The size in bytes of a regular file; nothing for a missing item or a folder.
  std::optional<uint64_t> fileSize(const std::string& path) const;
  // The identity of a regular file; nothing for a missing item or a folder.
  std::optional<FileIdentity> fileIdentity(const std::string& path) const;
  bool setPosixPermissions(const std::string& path, unsigned mode, NSError* error = nullptr);
  // The permission bits (e.g. 0644), or nothing.
  std::optional<unsigned> posixPermissions(const std::string& path) const;

 private:
  NSFileManager() = default;
};

// True when `path` names an item directly inside `folder`: not the folder itself, nothing
// deeper, and nothing that only looks inside ("." and "..", and symbolic links of both, are
// resolved first). For paths that come from stored settings, before they are opened or removed.
bool isItemDirectlyInside(const std::string& path, const std::string& folder);

}  // namespace platform
