// The names a patch file may have inside a patch archive: a bare file name (no folder part,
// no "..", no drive or absolute path, no backslash) ending in "YYYYMMDD-YYYYMMDD.db", such as
// "update-20170301-20170315.db"; and the one name the patch in an archive must have: the
// archive's own name with ".db" for ".zip", the same dates of the same patch.
// Thread contract: pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

inline bool isPatchFileName(std::string_view name) {
  constexpr std::string_view kSuffix = ".db";
  constexpr size_t kDates = 8 + 1 + 8;
  if (name.size() < kDates + kSuffix.size() || !name.ends_with(kSuffix)) return false;
  if (name.find_first_of("/\\:") != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return false;
  }
  if (name.starts_with(".")) return false;  // "..", hidden files
  const std::string_view dates = name.substr(name.size() - kSuffix.size() - kDates, kDates);
  for (size_t i = 0; i < kDates; ++i) {
    const bool digit = dates[i] >= '0' && dates[i] <= '9';
    if (i == 8 ? dates[i] != '-' : !digit) return false;
  }
  return true;
}

// The name of the patch file that the archive at `archivePath` (a URL's decoded path, as it was
// asked for: "/ios/u2/update-20170301-20170315.zip") must hold: its last segment with ".db" for
// ".zip" ("update-20170301-20170315.db"); nothing when that is no patch file name.
inline std::optional<std::string> patchFileNameOfArchive(std::string_view archivePath) {
  constexpr std::string_view kArchiveSuffix = ".zip";
  const size_t slash = archivePath.find_last_of('/');
  std::string_view name =
      slash == std::string_view::npos ? archivePath : archivePath.substr(slash + 1);
  if (!name.ends_with(kArchiveSuffix)) return std::nullopt;
  name.remove_suffix(kArchiveSuffix.size());
  std::string patch = std::string(name) + ".db";
  if (!isPatchFileName(patch)) return std::nullopt;
  return patch;
}
