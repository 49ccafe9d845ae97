/*
 * Lists, unpacks and writes zip archives through libzip, turning its error codes into
 * ZipArchiveErrorDomain errors that name the archive file or the entry. Every public function
 * opens the archive with openForReading; entryInfo turns libzip's stat record into a ZipEntryInfo,
 * and extractEntry streams one entry into a file. unzipFile checks every name first, both as text
 * and as a resolved path, then reads each entry into a staging folder, and only after all of them
 * read moves them into the destination. Its finish lambda removes the staging folder and calls the
 * completion handler on every path that follows the open.
 */
#include "platform/services/ZipArchive.h"

#include <stdlib.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>

#include "platform/foundation/FileSteps.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

NSError zipError(int64_t code, std::string message) {
  return NSError::make(kZipArchiveErrorDomain, code, std::move(message));
}

// zip_discard drops the handle without writing anything, so an early return never writes a partial
// archive. createArchive has to call zip_close itself.
struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;

struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using FilePtr = std::unique_ptr<zip_file_t, FileCloser>;

// Returns a null pointer with `error` set when the open fails. The message names only the file,
// not its full path.
ArchivePtr openForReading(const std::string& path, NSError& error) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (archive == nullptr) {
    zip_error_t failure;
    // The int code from zip_open is wrapped in a zip_error_t only to get its text. It is released
    // after the message is built.
    zip_error_init_with_code(&failure, code);
    error = zipError(kZipErrorCannotOpenArchive, "Cannot open the archive " +
                                                     fs::path(path).filename().string() + ": " +
                                                     zip_error_strerror(&failure));
    zip_error_fini(&failure);
  }
  return ArchivePtr(archive);
}

// A stat without a name means the entry list cannot be used. Size, compressed size and CRC that
// libzip did not fill in stay 0, and a name ending in "/" marks a folder.
std::optional<ZipEntryInfo> entryInfo(zip_t* archive, zip_uint64_t index) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0) {
    return std::nullopt;
  }
  ZipEntryInfo info;
  info.name = stat.name;
  info.size = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
  info.compressedSize = (stat.valid & ZIP_STAT_COMP_SIZE) != 0 ? stat.comp_size : 0;
  info.crc = (stat.valid & ZIP_STAT_CRC) != 0 ? stat.crc : 0;
  info.encrypted =
      (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE;
  info.isDirectory = !info.name.empty() && info.name.back() == '/';
  return info;
}

// The error for a failed read of an entry: a password problem or a damaged entry.
NSError readError(const ZipEntryInfo& info, int code) {
  zip_error_t failure;
  zip_error_init_with_code(&failure, code);
  // The text is copied into a std::string before zip_error_fini, because the text belongs to the
  // error record.
  const std::string reason = zip_error_strerror(&failure);
  zip_error_fini(&failure);
  // With traditional encryption a wrong password passes the one-byte check now and then (one
  // time in 256) and then shows as a CRC error, or as compressed data that cannot be inflated.
  const bool garbled = code == ZIP_ER_CRC || code == ZIP_ER_ZLIB || code == ZIP_ER_COMPRESSED_DATA;
  const bool password =
      code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD || (info.encrypted && garbled);
  if (password) return zipError(kZipErrorWrongPassword, "Wrong password for entry " + info.name);
  return zipError(kZipErrorDamagedEntry, "Cannot read entry " + info.name + ": " + reason);
}

// Whether the library can decipher the entry (an entry in the clear can be read). An archive
// may mark an entry with an encryption it cannot decipher (the strong-encryption flag); libzip
// 1.7 refuses to open such an entry but keeps what it had set up for it, so it is refused here
// before it is opened.
bool canDecipher(zip_t* archive, zip_uint64_t index) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0) return true;  // opening it says why
  if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) == 0 || stat.encryption_method == ZIP_EM_NONE) {
    return true;
  }
  // An encryption method that this libzip build cannot decode, asked with 0 for reading, is
  // refused before zip_fopen_index.
  return zip_encryption_method_supported(stat.encryption_method, 0) != 0;
}

// Reads one entry into a new file, at most `limit` bytes of it; false with the error on a
// failure.
bool extractEntry(zip_t* archive, zip_uint64_t index, const ZipEntryInfo& info,
                  const fs::path& target, NSError& error,
                  uint64_t limit = std::numeric_limits<uint64_t>::max()) {
  if (!canDecipher(archive, index)) {
    error = readError(info, ZIP_ER_ENCRNOTSUPP);
    return false;
  }
  // FilePtr closes the entry on every early return below.
  FilePtr file(zip_fopen_index(archive, index, 0));
  if (!file) {
    error = readError(info, zip_error_code_zip(zip_get_error(archive)));
    return false;
  }
  std::error_code ignored;
  fs::create_directories(target.parent_path(), ignored);
  fileStep("write", target.string());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = zipError(kZipErrorCannotWrite, "Cannot write entry " + info.name);
    return false;
  }
  // Reads in 64 KiB pieces and checks the limit before each write. With a limit of 100 and a first
  // read of 150 bytes, total becomes 150, which is over 100, so it fails with nothing written. A
  // failure leaves a partial file, which each caller removes.
  std::vector<char> buffer(64 * 1024);
  uint64_t total = 0;
  for (;;) {
    const zip_int64_t read = zip_fread(file.get(), buffer.data(), buffer.size());
    if (read < 0) {
      error = readError(info, zip_error_code_zip(zip_file_get_error(file.get())));
      return false;
    }
    if (read == 0) break;
    total += static_cast<uint64_t>(read);
    if (total > limit) {
      error = zipError(kZipErrorEntryTooLarge, "Entry " + info.name + " is larger than allowed");
      return false;
    }
    out.write(buffer.data(), read);
  }
  // release() hands the handle to zip_fclose so its result can be checked, and the deleter does
  // not close it a second time.
  const int closed = zip_fclose(file.release());
  if (closed != 0) {
    error = readError(info, closed);
    return false;
  }
  out.close();
  if (!out) {
    error = zipError(kZipErrorCannotWrite, "Cannot write entry " + info.name);
    return false;
  }
  // A stream that ends cleanly but has fewer bytes than the stat recorded still counts as a
  // damaged entry.
  if (total != info.size) {
    error = zipError(kZipErrorDamagedEntry, "Entry " + info.name + " is shorter than recorded");
    return false;
  }
  return true;
}

std::optional<fs::path> makeStagingFolder(const fs::path& destination) {
  // mkdtemp replaces the XXXXXX in place, so it needs a writable NUL-terminated copy. The folder
  // is made inside the destination so that the later fs::rename moves within one file system.
  std::string pattern = (destination / ".unzip-XXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) return std::nullopt;
  return fs::path(buffer.data());
}

}  // namespace

// Rejects empty or absolute names, backslashes, NUL, a drive letter such as "C:", and any
// "/"-separated part that is exactly "..". For "a/..", the parts are "a" and then "..", so the
// name is refused. A part like "..." is allowed.
bool ZipArchive::isSafeEntryName(const std::string& name) {
  if (name.empty() || name.front() == '/') return false;
  if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos) return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  size_t start = 0;
  // The `<=` also visits the empty part after a trailing "/". For "dir/", start reaches 4, end is
  // 4, and the empty part is compared before the loop ends.
  while (start <= name.size()) {
    const size_t end = std::min(name.find('/', start), name.size());
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// The first entry that cannot be read fails the whole listing, and no partial list is returned.
std::optional<std::vector<ZipEntryInfo>> ZipArchive::entries(const std::string& archivePath,
                                                             NSError* error) {
  NSError failure;
  ArchivePtr archive = openForReading(archivePath, failure);
  if (!archive) {
    if (error != nullptr) *error = failure;
    return std::nullopt;
  }
  std::vector<ZipEntryInfo> out;
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    auto info = entryInfo(archive.get(), static_cast<zip_uint64_t>(i));
    if (!info) {
      if (error != nullptr) *error = zipError(kZipErrorDamagedEntry, "Cannot read the entry list");
      return std::nullopt;
    }
    out.push_back(std::move(*info));
  }
  return out;
}

bool ZipArchive::unzipFile(const std::string& archivePath, const std::string& destination,
                           bool overwrite, const std::optional<std::string>& password,
                           const ProgressHandler& progress, const CompletionHandler& completion,
                           NSError* error) {
  std::optional<fs::path> staging;
  auto finish = [&](std::optional<NSError> failure) {
    std::error_code ignored;
    if (staging) fs::remove_all(*staging, ignored);
    if (failure && error != nullptr) *error = *failure;
    if (completion) completion(archivePath, !failure, failure);
    return !failure;
  };

  NSError failure;
  ArchivePtr archive = openForReading(archivePath, failure);
  if (!archive) return finish(failure);
  // An empty password counts as none: nullptr clears any default password.
  const bool hasPassword = password && !password->empty();
  zip_set_default_password(archive.get(), hasPassword ? password->c_str() : nullptr);

  std::vector<ZipEntryInfo> infos;
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  // Every name is checked before anything is written, so one bad name refuses the whole archive.
  for (zip_int64_t i = 0; i < count; ++i) {
    auto info = entryInfo(archive.get(), static_cast<zip_uint64_t>(i));
    if (!info) return finish(zipError(kZipErrorDamagedEntry, "Cannot read the entry list"));
    if (!isSafeEntryName(info->name)) {
      return finish(
          zipError(kZipErrorUnsafeEntryName, "Entry name leaves the destination: " + info->name));
    }
    infos.push_back(std::move(*info));
  }

  const fs::path target(destination);
  std::error_code fsError;
  fs::create_directories(target, fsError);
  // A folder link already in the destination must not carry an entry outside it either.
  const fs::path root = fs::weakly_canonical(target, fsError);
  for (const auto& info : infos) {
    const fs::path placed = fs::weakly_canonical(target / info.name, fsError);
    const auto [rootEnd, placedEnd] =
        std::mismatch(root.begin(), root.end(), placed.begin(), placed.end());
    if (fsError || rootEnd != root.end()) {
      return finish(
          zipError(kZipErrorUnsafeEntryName, "Entry name leaves the destination: " + info.name));
    }
  }
  staging = makeStagingFolder(target);
  if (!staging)
    return finish(zipError(kZipErrorCannotWrite, "Cannot create a folder in the destination"));

  // Read and check every entry into the staging folder.
  std::vector<bool> skipped(infos.size(), false);
  // `i` is also the libzip index, because infos holds every entry in archive order. Folders are
  // only created in staging here, and the file check makes only overwrite=false skip an existing
  // file.
  for (size_t i = 0; i < infos.size(); ++i) {
    const ZipEntryInfo& info = infos[i];
    if (info.isDirectory) {
      fs::create_directories(*staging / info.name, fsError);
    } else if (!overwrite && fs::exists(target / info.name)) {
      skipped[i] = true;
    } else if (!extractEntry(archive.get(), i, info, *staging / info.name, failure)) {
      return finish(failure);
    }
    // Progress is reported after each entry, including folders and skipped files. Its number
    // counts from 1 out of `count`.
    if (progress) progress(info.name, info, static_cast<int64_t>(i + 1), count);
  }

  // Move them into place.
  for (size_t i = 0; i < infos.size(); ++i) {
    const ZipEntryInfo& info = infos[i];
    const fs::path placed = target / info.name;
    if (info.isDirectory) {
      fs::create_directories(placed, fsError);
      if (fsError && !fs::is_directory(placed)) {
        return finish(zipError(kZipErrorCannotWrite, "Cannot create folder " + info.name));
      }
      continue;
    }
    // A skipped entry has nothing in staging. The destination file stays as it was.
    if (skipped[i]) continue;
    fs::create_directories(placed.parent_path(), fsError);
    fs::rename(*staging / info.name, placed, fsError);
    if (fsError) return finish(zipError(kZipErrorCannotWrite, "Cannot place entry " + info.name));
  }
  // finish also removes the staging folder on success, including the empty folders left behind by
  // the renames.
  return finish(std::nullopt);
}

bool ZipArchive::unzipEntry(const std::string& archivePath, int64_t entryNumber,
                            const std::string& destinationFile,
                            const std::optional<std::string>& password, uint64_t maximumSize,
                            ZipEntryInfo* info, NSError* error) {
  auto fail = [&](NSError failure) {
    if (error != nullptr) *error = std::move(failure);
    return false;
  };
  NSError failure;
  ArchivePtr archive = openForReading(archivePath, failure);
  if (!archive) return fail(failure);
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  // entryNumber counts from 1, so 1..count maps to the libzip index entryNumber-1.
  if (entryNumber < 1 || entryNumber > count) {
    return fail(
        zipError(kZipErrorNoSuchEntry, "The archive has no entry " + std::to_string(entryNumber)));
  }
  const auto index = static_cast<zip_uint64_t>(entryNumber - 1);
  std::optional<ZipEntryInfo> entry = entryInfo(archive.get(), index);
  if (!entry) return fail(zipError(kZipErrorDamagedEntry, "Cannot read the entry list"));
  // `info` is filled before the folder and size checks, so a caller still sees the entry's
  // information when those checks refuse it.
  if (info != nullptr) *info = *entry;
  if (entry->isDirectory) {
    return fail(zipError(kZipErrorNoSuchEntry, "Entry " + entry->name + " is a folder"));
  }
  // The recorded size is checked first. extractEntry checks the limit again against the bytes
  // actually read, since the record can be wrong.
  if (entry->size > maximumSize) {
    return fail(
        zipError(kZipErrorEntryTooLarge, "Entry " + entry->name + " is larger than allowed"));
  }
  std::error_code fsError;
  // An existing file fails the call here, so the remove after a failed extraction deletes only a
  // file this call created.
  if (fs::exists(destinationFile, fsError)) {
    return fail(zipError(kZipErrorCannotWrite, "A file is in the way of entry " + entry->name));
  }
  const bool hasPassword = password && !password->empty();
  zip_set_default_password(archive.get(), hasPassword ? password->c_str() : nullptr);
  if (!extractEntry(archive.get(), index, *entry, destinationFile, failure, maximumSize)) {
    fs::remove(destinationFile, fsError);
    return fail(failure);
  }
  return true;
}

bool ZipArchive::createArchive(const std::string& archivePath,
                               const std::vector<ZipNewEntry>& entries,
                               const std::optional<std::string>& password, NSError* error) {
  auto fail = [&](const std::string& message) {
    if (error != nullptr) *error = zipError(kZipErrorCannotWrite, message);
    return false;
  };
  int code = 0;
  // ZIP_TRUNCATE drops whatever archive was at the path. Nothing is written until zip_close
  // succeeds.
  ArchivePtr archive(zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  if (!archive)
    return fail("Cannot create the archive " + fs::path(archivePath).filename().string());
  const bool encrypt = password && !password->empty();
  for (const auto& entry : entries) {
    zip_source_t* source = nullptr;
    // Empty data uses a null buffer of length 0. malloc(0) may return nullptr, which the check
    // below would report as out of memory.
    if (entry.data && entry.data->empty()) {
      source = zip_source_buffer(archive.get(), nullptr, 0, 0);
    } else if (entry.data) {
      // The copy is handed over: libzip frees it.
      void* copy = malloc(entry.data->size());
      if (copy == nullptr) return fail("Out of memory");
      memcpy(copy, entry.data->data(), entry.data->size());
      // The last argument, 1, tells libzip to free `copy`. If the source cannot be created, the
      // copy is still ours and is freed here.
      source = zip_source_buffer(archive.get(), copy, entry.data->size(), 1);
      if (source == nullptr) free(copy);
    } else {
      if (!fs::is_regular_file(entry.sourcePath)) return fail("No file for entry " + entry.name);
      // The 0 and -1 take the whole file from its start.
      source = zip_source_file(archive.get(), entry.sourcePath.c_str(), 0, -1);
    }
    if (source == nullptr) return fail("Cannot read the data of entry " + entry.name);
    const zip_int64_t index = zip_file_add(archive.get(), entry.name.c_str(), source,
                                           ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
      // A source that zip_file_add refused still belongs to the caller, so it is freed here.
      zip_source_free(source);
      return fail("Cannot add entry " + entry.name);
    }
    if (encrypt && zip_file_set_encryption(archive.get(), static_cast<zip_uint64_t>(index),
                                           ZIP_EM_TRAD_PKWARE, password->c_str()) != 0) {
      return fail("Cannot encrypt entry " + entry.name);
    }
  }
  // On failure the handle stays open: the message reads its error, and ArchivePtr then discards
  // it.
  if (zip_close(archive.get()) != 0) {
    return fail("Cannot write the archive " + fs::path(archivePath).filename().string() + ": " +
                zip_strerror(archive.get()));
  }
  archive.release();  // closed
  return true;
}

}  // namespace platform
