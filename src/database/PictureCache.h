// Bounded caches of picture data (and other values) keyed by identifier.
//
// FifoPictureCache drops the entry stored first once it holds more than its bound (reading does
// not count as use); LruPictureCache (an LruCache, which also holds the briefs) drops the entry
// used least recently. Both cache empty data like any picture, so a missing picture is not looked
// for again while its entry stays.
// Thread contract: none of their own; the database object calls them under its exclusion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <unordered_map>
#include <utility>
#include <vector>

using PictureData = std::vector<uint8_t>;

class FifoPictureCache final {
 public:
  explicit FifoPictureCache(size_t bound) : bound_(bound) {}

  // The cached data of a key, or nullptr; reading changes nothing.
  const PictureData* find(int64_t key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
  }

  // Stores the data of a key not cached yet, appends the key to the order and, when the cache
  // then holds more than its bound, drops the oldest key and its data. A key already cached
  // gets the new data and keeps its place in the order.
  void store(int64_t key, PictureData data) {
    auto [it, inserted] = entries_.insert_or_assign(key, std::move(data));
    if (!inserted) return;
    order_.push_back(key);
    if (order_.size() > bound_) {
      entries_.erase(order_.front());
      order_.pop_front();
    }
  }

  void clear() {
    entries_.clear();
    order_.clear();
  }

  // Keys in the order they were stored, oldest first (for tests).
  std::vector<int64_t> keys() const { return {order_.begin(), order_.end()}; }
  size_t bound() const { return bound_; }

 private:
  size_t bound_;
  std::unordered_map<int64_t, PictureData> entries_;
  std::deque<int64_t> order_;  // exactly the keys of entries_, oldest first
};

// A cache of values by key that drops the entry used least recently once it holds more than its
// bound.
template <typename Key, typename Value>
class LruCache final {
 public:
  explicit LruCache(size_t bound) : bound_(bound) {}

  // The cached value of a key, or nullptr; a hit makes the key the most recently used.
  const Value* find(const Key& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->second;
  }

  // Stores the value of a key as the most recently used, dropping the least recently used entry
  // when the cache then holds more than its bound.
  void store(const Key& key, Value value) {
    auto it = index_.find(key);
    if (it != index_.end()) {
      it->second->second = std::move(value);
      order_.splice(order_.begin(), order_, it->second);
      return;
    }
    order_.emplace_front(key, std::move(value));
    index_.emplace(key, order_.begin());
    if (order_.size() > bound_) {
      index_.erase(order_.back().first);
      order_.pop_back();
    }
  }

  void clear() {
    index_.clear();
    order_.clear();
  }

  size_t size() const { return order_.size(); }
  // Keys from the most to the least recently used (for tests).
  std::vector<Key> keys() const {
    std::vector<Key> out;
    for (const auto& entry : order_) out.push_back(entry.first);
    return out;
  }
  size_t bound() const { return bound_; }

 private:
  using Entry = std::pair<Key, Value>;
  size_t bound_;
  std::list<Entry> order_;  // most recently used first
  std::unordered_map<Key, typename std::list<Entry>::iterator> index_;
};

using LruPictureCache = LruCache<int64_t, PictureData>;
