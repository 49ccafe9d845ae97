// Each place's municipality, by place identifier, in one flat array built as the guide opens:
// appending a place costs no allocation of its own, where a hash map's node per place made the
// opening of a 200,000-place guide spend more in the map than in reading the rows.
//
// The rows come in identifier order as a rule (the place table's key): then nothing is sorted,
// and a place is found at its offset from the first when the identifiers leave no gaps before it,
// else by a binary search. Rows in another order are sorted once the build ends; of repeated
// identifiers the last one added counts, as a map's assignment would have it.
// Thread contract: built on one thread; immutable afterwards, any thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class PlaceMunicipalities final {
 public:
  void add(int64_t place, int64_t municipality) {
    if (!pairs_.empty() && place <= pairs_.back().first) ordered_ = false;
    pairs_.emplace_back(place, municipality);
  }

  // Ends the build: sorts when the rows were out of order, keeping the last of each place.
  void finish() {
    if (ordered_) return;
    std::stable_sort(pairs_.begin(), pairs_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<int64_t, int64_t>> unique;
    unique.reserve(pairs_.size());
    for (const auto& pair : pairs_) {
      if (!unique.empty() && unique.back().first == pair.first) {
        unique.back() = pair;
      } else {
        unique.push_back(pair);
      }
    }
    pairs_ = std::move(unique);
    ordered_ = true;
  }

  std::optional<int64_t> find(int64_t place) const {
    if (pairs_.empty()) return std::nullopt;
    // Identifiers numbered without gaps: the place sits at its offset.
    const uint64_t offset = static_cast<uint64_t>(place) - static_cast<uint64_t>(pairs_[0].first);
    if (offset < pairs_.size() && pairs_[offset].first == place) return pairs_[offset].second;
    auto at = std::lower_bound(pairs_.begin(), pairs_.end(), place,
                               [](const auto& pair, int64_t id) { return pair.first < id; });
    if (at == pairs_.end() || at->first != place) return std::nullopt;
    return at->second;
  }

  size_t size() const { return pairs_.size(); }

 private:
  std::vector<std::pair<int64_t, int64_t>> pairs_;  // ascending by place once finished
  bool ordered_ = true;
};
