// The edit distance of the name search.
//
// Counted over Unicode scalar values (ill-formed UTF-8 reads as U+FFFD): an insertion or a
// deletion costs 1 and a substitution 2, so the distance is m + n - 2 × the length of the
// longest common subsequence. Characters that differ only in case are different.
// Thread contract: pure functions and values; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The distance of two UTF-8 texts. "horse"/"ros" gives 4, "a"/"b" gives 2.
int levenshteinDistance(std::string_view a, std::string_view b);

// The same distance of two texts already decoded into scalar values.
int levenshteinDistance(std::u32string_view a, std::u32string_view b);

// The distance from one text to many others, prepared once for that text (the search term):
// terms of up to 64 scalar values take a bit-parallel path linear in the other text's length.
class EditDistanceFrom final {
 public:
  explicit EditDistanceFrom(std::u32string term);
  int to(std::u32string_view other) const;

 private:
  uint64_t matches(char32_t c) const;

  std::u32string term_;
  bool bitParallel_ = false;
  uint64_t latin_[256] = {};                           // match masks of U+0000…U+00FF
  std::vector<std::pair<char32_t, uint64_t>> others_;  // match masks of the other scalars
};
