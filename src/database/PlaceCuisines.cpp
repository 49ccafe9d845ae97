/*
 * Packs (place, cuisine) pairs into one cuisine array with a start offset per place. fromPairs
 * sorts the pairs, drops repeats and picks a layout: dense, where a place is found by its offset
 * from the smallest identifier, or sparse, where it is found by a binary search of a sorted
 * identifier list. of() slices the array between two neighbouring starts, and places() reads the
 * starts back.
 */
#include "database/PlaceCuisines.h"

#include <algorithm>

PlaceCuisines::PlaceCuisines(const std::unordered_map<int64_t, std::vector<int64_t>>& byPlace) {
  std::vector<std::pair<int64_t, int64_t>> pairs;
  // The map's iteration order is unspecified, so these pairs arrive unsorted and fromPairs sorts
  // them.
  for (const auto& [place, cuisines] : byPlace) {
    for (int64_t cuisine : cuisines) pairs.emplace_back(place, cuisine);
  }
  *this = fromPairs(std::move(pairs));
}

PlaceCuisines PlaceCuisines::fromPairs(std::vector<std::pair<int64_t, int64_t>> pairs) {
  PlaceCuisines out;
  if (pairs.empty()) return out;
  // Guides list the pairs in order: the sort is the exception.
  if (!std::is_sorted(pairs.begin(), pairs.end())) std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  std::vector<int64_t> places;
  for (const auto& [place, cuisine] : pairs) {
    if (places.empty() || places.back() != place) places.push_back(place);
  }
  out.first_ = places.front();
  // Dense when an offset table would be at most four entries a place.
  const uint64_t span =
      static_cast<uint64_t>(places.back()) - static_cast<uint64_t>(out.first_) + 1;
  // Example: places 1, 2, 5 and 10 span 10 identifiers against a bound of 16, so the layout is
  // dense; places 1 and 100 span 100 against 8, so it is sparse. The difference is taken unsigned,
  // so it is well defined for any two identifiers.
  out.dense_ = span <= 4 * static_cast<uint64_t>(places.size());
  out.cuisines_.reserve(pairs.size());
  size_t next = 0;  // into pairs
  // The cuisines of `place`, appended; `next` moves past them.
  auto append = [&](int64_t place) {
    // The pairs are sorted and places are visited in ascending order, so next only moves forward
    // and the build is one pass. A gap identifier in the dense table stops at once and gets an
    // empty range.
    for (; next < pairs.size() && pairs[next].first == place; ++next)
      out.cuisines_.push_back(pairs[next].second);
  };
  if (out.dense_) {
    out.begin_.assign(span + 1, 0);
    for (uint64_t offset = 0; offset < span; ++offset) {
      out.begin_[offset] = static_cast<uint32_t>(out.cuisines_.size());
      append(out.first_ + static_cast<int64_t>(offset));
    }
    out.begin_[span] = static_cast<uint32_t>(out.cuisines_.size());
  } else {
    out.ids_ = std::move(places);
    for (int64_t place : out.ids_) {
      out.begin_.push_back(static_cast<uint32_t>(out.cuisines_.size()));
      append(place);
    }
    out.begin_.push_back(static_cast<uint32_t>(out.cuisines_.size()));
  }
  return out;
}

std::vector<int64_t> PlaceCuisines::places() const {
  if (!dense_) return ids_;
  std::vector<int64_t> out;
  for (size_t offset = 0; offset + 1 < begin_.size(); ++offset) {
    if (begin_[offset] != begin_[offset + 1]) out.push_back(first_ + static_cast<int64_t>(offset));
  }
  return out;
}

std::span<const int64_t> PlaceCuisines::of(int64_t place) const {
  size_t entry = 0;
  if (dense_) {
    if (place < first_ || static_cast<uint64_t>(place - first_) + 1 >= begin_.size()) return {};
    entry = static_cast<size_t>(place - first_);
  } else {
    auto at = std::lower_bound(ids_.begin(), ids_.end(), place);
    if (at == ids_.end() || *at != place) return {};
    entry = static_cast<size_t>(at - ids_.begin());
  }
  return {cuisines_.data() + begin_[entry], cuisines_.data() + begin_[entry + 1]};
}
