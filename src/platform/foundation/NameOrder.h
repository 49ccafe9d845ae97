// The platform's plain order of names: how lists sorted by name (provinces, municipalities,
// cuisines) are ordered.
//
// Models the platform's literal string comparison as the app relies on it: two names made only
// of ASCII characters compare byte by byte, a proper prefix first; any other pair compares by
// the Unicode code points of the names' canonical decompositions (NFD), case-sensitively and
// without regard to locale. So upper case sorts before lower case, and "Ávila" sorts after every
// name starting with a plain "A" ("Azul" too) and before "B". For ASCII the decomposition is the
// name itself, so one rule covers both cases: the byte order of the UTF-8 NFD forms, which is
// their code point order. Ill-formed UTF-8 reads as U+FFFD.
// Sorting many names: compute each key once (nameOrderKey) and compare keys by bytes, instead
// of comparing names (which decomposes both each time).
// Thread contract: pure functions; any thread.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// A text whose byte order is the name order: the NFD form of the name in UTF-8 (the name itself
// when it is ASCII).
std::string nameOrderKey(std::string_view name);

// Negative, zero or positive as `a` comes before, with or after `b` in name order.
int compareNames(std::string_view a, std::string_view b);

inline bool nameOrderLess(std::string_view a, std::string_view b) {
  return compareNames(a, b) < 0;
}

// Sorts the items ascending by the name that `nameOf(item)` gives, each key computed once. Like
// the platform's sort it is not stable: items with equal names come in no defined order.
template <typename T, typename NameOf>
void sortByName(std::vector<T>& items, NameOf nameOf) {
  std::vector<std::pair<std::string, T>> keyed;
  keyed.reserve(items.size());
  for (T& item : items) keyed.emplace_back(nameOrderKey(nameOf(item)), std::move(item));
  std::sort(keyed.begin(), keyed.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  items.clear();
  for (auto& entry : keyed) items.push_back(std::move(entry.second));
}

}  // namespace platform
