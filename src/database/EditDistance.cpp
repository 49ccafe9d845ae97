/*
 * Computes a distance between two texts, each cut to their first kEditDistancePrefix code points,
 * from the length of their longest common subsequence: the two lengths added, minus twice that
 * length. For one term, EditDistanceFrom precomputes a bit mask per character that marks where the
 * character occurs, so that term can be compared with many others. The free functions build one
 * for a single comparison.
 */
#include "database/EditDistance.h"

#include <algorithm>
#include <array>
#include <bit>

#include "database/SearchText.h"

int levenshteinDistance(std::string_view a, std::string_view b) {
  return levenshteinDistance(editDistanceScalars(a), editDistanceScalars(b));
}

int levenshteinDistance(std::u32string_view a, std::u32string_view b) {
  return EditDistanceFrom(a).to(b);
}

std::u32string editDistanceScalars(std::string_view text) {
  return search_text::codePoints(text, kEditDistancePrefix);
}

EditDistanceFrom::EditDistanceFrom(std::u32string_view term) {
  // Cutting here bounds length_, and with it words_, the number of 64-bit words in each mask.
  term = term.substr(0, kEditDistancePrefix);
  length_ = term.size();
  words_ = (length_ + 63) / 64;
  // Characters below 256 index a direct table of words_ masks each; other scalars go into a
  // sorted, deduplicated list with masks at the same offsets.
  latin_.assign(256 * words_, 0);
  none_.assign(words_, 0);
  otherScalars_.reserve(term.size());
  for (char32_t c : term) {
    if (c >= 256) otherScalars_.push_back(c);
  }
  std::sort(otherScalars_.begin(), otherScalars_.end());
  otherScalars_.erase(std::unique(otherScalars_.begin(), otherScalars_.end()), otherScalars_.end());
  otherMasks_.assign(otherScalars_.size() * words_, 0);
  for (size_t i = 0; i < length_; ++i) {
    const char32_t c = term[i];
    uint64_t* masks = nullptr;
    if (c < 256) {
      masks = latin_.data() + c * words_;
    } else {
      const auto at = std::lower_bound(otherScalars_.begin(), otherScalars_.end(), c);
      masks = otherMasks_.data() + static_cast<size_t>(at - otherScalars_.begin()) * words_;
    }
    // Sets bit i in the mask of term[i]; the term "aba" gives 'a' the bits 0 and 2 (0b101) and 'b'
    // bit 1.
    masks[i / 64] |= uint64_t{1} << (i % 64);
  }
}

const uint64_t* EditDistanceFrom::matches(char32_t c) const {
  if (c < 256) return latin_.data() + c * words_;
  const auto at = std::lower_bound(otherScalars_.begin(), otherScalars_.end(), c);
  // A character absent from the term gets an all-zero mask, so it leaves v unchanged.
  if (at == otherScalars_.end() || *at != c) return none_.data();
  return otherMasks_.data() + static_cast<size_t>(at - otherScalars_.begin()) * words_;
}

int EditDistanceFrom::to(std::u32string_view other) const {
  other = other.substr(0, kEditDistancePrefix);
  // The length of the longest common subsequence, bit-parallel: each bit of `v` stands for one
  // character of the term, and its zero bits count the subsequence. The words of `v` form one
  // number: the addition carries from each word into the next.
  std::array<uint64_t, kWords> v;
  v.fill(~uint64_t{0});
  for (char32_t c : other) {
    const uint64_t* m = matches(c);
    uint64_t carry = 0;
    for (size_t k = 0; k < words_; ++k) {
      const uint64_t u = v[k] & m[k];
      const uint64_t sum = v[k] + u;
      const uint64_t total = sum + carry;
      const uint64_t nextCarry = (sum < v[k] ? 1 : 0) | (total < sum ? 1 : 0);
      v[k] = total | (v[k] - u);
      carry = nextCarry;
    }
  }
  int lcs = 0;
  for (size_t k = 0; k < words_; ++k) {
    // The last word holds only length_ - k * 64 bits; the mask keeps its unused high bits, which
    // stay set, out of the count.
    const size_t bits = std::min<size_t>(64, length_ - k * 64);
    const uint64_t mask = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
    lcs += std::popcount(~v[k] & mask);
  }
  // "cat" and "cut" share "ct", so lcs is 2 and the result is 3 + 3 - 4 = 2: each mismatched
  // character costs one deletion and one insertion.
  return static_cast<int>(length_ + other.size()) - 2 * lcs;
}
