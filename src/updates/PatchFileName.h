// The names a patch file may have inside a patch archive: a bare file name (no folder part,
// no "..", no drive or absolute path, no backslash) ending in "YYYYMMDD-YYYYMMDD.db", such as
// "update-20170301-20170315.db".
// Thread contract: a pure function; any thread.
#pragma once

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
