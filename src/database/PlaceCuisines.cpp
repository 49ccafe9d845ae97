#include "database/PlaceCuisines.h"

#include <algorithm>

PlaceCuisines::PlaceCuisines(const std::unordered_map<int64_t, std::vector<int64_t>>& byPlace) {
  if (byPlace.empty()) return;
  std::vector<int64_t> places;
  places.reserve(byPlace.size());
  for (const auto& [place, cuisines] : byPlace) places.push_back(place);
  std::sort(places.begin(), places.end());
  first_ = places.front();
  // Dense when an offset table would be at most four entries a place.
  const uint64_t span = static_cast<uint64_t>(places.back()) - static_cast<uint64_t>(first_) + 1;
  dense_ = span <= 4 * static_cast<uint64_t>(places.size());
  if (dense_) {
    begin_.assign(span + 1, 0);
    size_t next = 0;
    for (uint64_t offset = 0; offset < span; ++offset) {
      begin_[offset] = static_cast<uint32_t>(cuisines_.size());
      if (next < places.size() && places[next] == first_ + static_cast<int64_t>(offset)) {
        const std::vector<int64_t>& own = byPlace.at(places[next++]);
        cuisines_.insert(cuisines_.end(), own.begin(), own.end());
      }
    }
    begin_[span] = static_cast<uint32_t>(cuisines_.size());
  } else {
    ids_ = std::move(places);
    for (int64_t place : ids_) {
      begin_.push_back(static_cast<uint32_t>(cuisines_.size()));
      const std::vector<int64_t>& own = byPlace.at(place);
      cuisines_.insert(cuisines_.end(), own.begin(), own.end());
    }
    begin_.push_back(static_cast<uint32_t>(cuisines_.size()));
  }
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
