// The edit distance of the name search.
//
// Counted over Unicode scalar values (ill-formed UTF-8 reads as U+FFFD): an insertion or a
// deletion costs 1 and a substitution 2, so the distance is m + n - 2 × the length of the
// longest common subsequence. Characters that differ only in case are different.
// The distance looks at the first kEditDistancePrefix scalar values of each text, far more than
// any name or search holds: a longer text costs no more than that prefix (the full distance
// would cost the product of the two lengths).
// Thread contract: pure functions and values; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kEditDistancePrefix = 256;

// The distance of two UTF-8 texts. "horse"/"ros" gives 4, "a"/"b" gives 2.
int levenshteinDistance(std::string_view a, std::string_view b);

// The same distance of two texts already decoded into scalar values.
int levenshteinDistance(std::u32string_view a, std::u32string_view b);

// The scalar values of a text the distance looks at (its prefix), for texts measured often.
std::u32string editDistanceScalars(std::string_view text);

// The distance from one text to many others, prepared once for that text (the search term):
// bit-parallel, in time linear in the other text's length (one machine word per 64 scalar
// values of the term).
class EditDistanceFrom final {
 public:
  explicit EditDistanceFrom(std::u32string_view term);
  int to(std::u32string_view other) const;

 private:
  static constexpr size_t kWords = (kEditDistancePrefix + 63) / 64;

  // The term's match masks of a scalar value (words_ of them).
  const uint64_t* matches(char32_t c) const;

  size_t length_ = 0;  // scalar values of the term looked at
  size_t words_ = 0;
  std::vector<uint64_t> latin_;         // masks of U+0000…U+00FF, words_ each
  std::vector<char32_t> otherScalars_;  // the term's other scalar values, ascending
  std::vector<uint64_t> otherMasks_;    // their masks, words_ each
  std::vector<uint64_t> none_;          // words_ zeros
};
