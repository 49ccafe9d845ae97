#include "database/EditDistance.h"

#include <algorithm>
#include <vector>

#include "database/SearchText.h"

int levenshteinDistance(std::string_view a, std::string_view b) {
  return levenshteinDistance(search_text::codePoints(a), search_text::codePoints(b));
}

int levenshteinDistance(std::u32string_view a, std::u32string_view b) {
  const size_t m = a.size();
  const size_t n = b.size();
  if (m == 0) return static_cast<int>(n);
  if (n == 0) return static_cast<int>(m);
  // Two rows of the (m + 1) × (n + 1) matrix, indexed by j: previous (i - 1) and current (i).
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
