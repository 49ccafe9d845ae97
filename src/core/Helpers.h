// Small shared routines: the in-place shuffle, backup exclusion of files, a localised text
// looked up in a language the caller names, and a placeholder of a localised text filled in.
// Thread contract: shuffle runs on the caller's thread on a list the caller owns;
// excludeFromBackup on any thread; localizedString on any thread (the app calls it on the main
// thread).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Random.h"

// Shuffles the list in place (forward Fisher-Yates): for i from 0 to n - 2 draws
// r = arc4random_uniform(n - i) and exchanges the elements at i and i + r when r is not 0.
// Every permutation is equally likely; lists of 0 or 1 elements draw nothing.
// REQUIRES: list.size() <= UINT32_MAX.
template <typename T>
void shuffle(std::vector<T>& list) {
  size_t n = list.size();
  if (n < 2) return;
  for (size_t i = 0; i + 1 < n; ++i) {
    size_t j = i + platform::arc4random_uniform(static_cast<uint32_t>(n - i));
    if (j != i) std::swap(list[i], list[j]);
  }
}

// Marks the file as excluded from device backups. On failure prints, in quoted debug form,
// "Excluding <path> from backups failed" and returns false; the file stays as it is.
bool excludeFromBackup(const std::string& path);

// The text of `key` in the bundle's "<language>.lproj" table; the key itself when the bundle has
// no folder for that language or the table has no such key.
std::string localizedString(const std::string& language, const std::string& key);

// The text with every occurrence of `placeholder` ("{FILE}") replaced by `value`; what `value`
// brings in is not searched again. Linear in the length of the result.
std::string replacingPlaceholder(std::string_view text, std::string_view placeholder,
                                 std::string_view value);
