// The cuisines of every place of a guide in one flat array, found by place identifier without
// hashing: the filter query's cuisine test runs once per place of a province, thousands of
// times a query, where a hash map's lookups miss the processor's caches one node at a time.
//
// Identifiers that lie close together (the guide's are numbered from 1) are found by their
// offset from the smallest; scattered ones by a binary search.
// Thread contract: immutable once built; any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

class PlaceCuisines final {
 public:
  PlaceCuisines() = default;
  // `byPlace`: each place's cuisine identifiers, sorted.
  explicit PlaceCuisines(const std::unordered_map<int64_t, std::vector<int64_t>>& byPlace);
  // From (place, cuisine) pairs in any order, each pair counted once.
  static PlaceCuisines fromPairs(std::vector<std::pair<int64_t, int64_t>> pairs);

  // The places that have cuisines, ascending.
  std::vector<int64_t> places() const;

  // The place's cuisines, sorted; empty for a place without any or one not in the table.
  std::span<const int64_t> of(int64_t place) const;

 private:
  int64_t first_ = 0;            // the smallest identifier
  bool dense_ = false;           // found by offset, else by a binary search of ids_
  std::vector<int64_t> ids_;     // ascending (scattered identifiers only)
  std::vector<uint32_t> begin_;  // per offset or per entry of ids_, one more at the end
  std::vector<int64_t> cuisines_;
};

// The cuisines of every place of one guide, read once, by the first thread that needs them (the
// place table's load in the background, as a rule); callers meanwhile wait for that read.
// Thread contract: any thread. `load` runs at most once to completion, without the caller's
// locks being needed by it.
class LazyPlaceCuisines final {
 public:
  explicit LazyPlaceCuisines(std::function<PlaceCuisines()> load) : load_(std::move(load)) {}
  LazyPlaceCuisines(const LazyPlaceCuisines&) = delete;
  LazyPlaceCuisines& operator=(const LazyPlaceCuisines&) = delete;

  const PlaceCuisines& get() const {
    std::call_once(once_, [this] {
      value_ = load_();
      load_ = nullptr;
      loaded_.store(true, std::memory_order_release);
    });
    return value_;
  }
  // Whether get() answers without a read.
  bool loaded() const { return loaded_.load(std::memory_order_acquire); }

 private:
  mutable std::once_flag once_;
  mutable std::function<PlaceCuisines()> load_;
  mutable PlaceCuisines value_;
  mutable std::atomic<bool> loaded_{false};
};
