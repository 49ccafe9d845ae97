#include "database/EditDistance.h"

#include <algorithm>
#include <bit>

#include "database/SearchText.h"

namespace {

// The classic dynamic programme over two rows (any lengths).
int rowDistance(std::u32string_view a, std::u32string_view b) {
  const size_t m = a.size();
  const size_t n = b.size();
  if (m == 0) return static_cast<int>(n);
  if (n == 0) return static_cast<int>(m);
  thread_local std::vector<int> previous;
  thread_local std::vector<int> current;
  previous.resize(n + 1);
  current.resize(n + 1);
  for (size_t j = 0; j <= n; ++j) previous[j] = static_cast<int>(j);
  for (size_t i = 1; i <= m; ++i) {
    current[0] = static_cast<int>(i);
    const char32_t ai = a[i - 1];
    for (size_t j = 1; j <= n; ++j) {
      if (ai == b[j - 1]) {
        current[j] = previous[j - 1];
      } else {
        current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + 2});
      }
    }
    std::swap(previous, current);
  }
  return previous[n];
}

}  // namespace

int levenshteinDistance(std::string_view a, std::string_view b) {
  return levenshteinDistance(search_text::codePoints(a), search_text::codePoints(b));
}

int levenshteinDistance(std::u32string_view a, std::u32string_view b) {
  return EditDistanceFrom(std::u32string(a)).to(b);
}

EditDistanceFrom::EditDistanceFrom(std::u32string term) : term_(std::move(term)) {
  bitParallel_ = !term_.empty() && term_.size() <= 64;
  if (!bitParallel_) return;
  for (size_t i = 0; i < term_.size(); ++i) {
    const char32_t c = term_[i];
    const uint64_t bit = uint64_t{1} << i;
    if (c < 256) {
      latin_[c] |= bit;
      continue;
    }
    auto it = std::find_if(others_.begin(), others_.end(),
                           [c](const auto& entry) { return entry.first == c; });
    if (it == others_.end()) {
      others_.emplace_back(c, bit);
    } else {
      it->second |= bit;
    }
  }
}

uint64_t EditDistanceFrom::matches(char32_t c) const {
  if (c < 256) return latin_[c];
  for (const auto& [scalar, mask] : others_) {
    if (scalar == c) return mask;
  }
  return 0;
}

int EditDistanceFrom::to(std::u32string_view other) const {
  if (!bitParallel_) return rowDistance(term_, other);
  // The length of the longest common subsequence, bit-parallel: each bit of `v` stands for
  // one character of the term; its zero bits count the subsequence.
  uint64_t v = ~uint64_t{0};
  for (char32_t c : other) {
    const uint64_t u = v & matches(c);
    v = (v + u) | (v - u);
  }
  const size_t m = term_.size();
  const uint64_t mask = m == 64 ? ~uint64_t{0} : (uint64_t{1} << m) - 1;
  const int lcs = std::popcount(~v & mask);
  return static_cast<int>(m + other.size()) - 2 * lcs;
}
