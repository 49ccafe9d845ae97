// A set of restaurant identifiers, as the filter query, the full-text search and the name
// search hand them around: the identifiers in ascending order, each once, in one contiguous
// array. Search results run to tens of thousands of places, and a sorted array is built, walked
// and intersected several times faster than a node-based set.
//
// A value type: copies share nothing. Thread contract: a value; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <utility>
#include <vector>

class IdSet {
 public:
  using const_iterator = std::vector<int64_t>::const_iterator;

  IdSet() = default;
  IdSet(std::initializer_list<int64_t> ids);

  // Takes any identifiers: sorts them and drops repeats.
  static IdSet fromUnsorted(std::vector<int64_t> ids);
  // Takes identifiers that come in ascending order already (as an index returns them), checks
  // that cheaply and falls back to sorting when they do not.
  static IdSet fromAscending(std::vector<int64_t> ids);

  bool contains(int64_t id) const;
  bool empty() const { return ids_.empty(); }
  size_t size() const { return ids_.size(); }
  const_iterator begin() const { return ids_.begin(); }
  const_iterator end() const { return ids_.end(); }
  const std::vector<int64_t>& values() const { return ids_; }

  // The identifiers in both sets.
  IdSet intersection(const IdSet& other) const;

  bool operator==(const IdSet&) const = default;

 private:
  explicit IdSet(std::vector<int64_t> sortedUnique) : ids_(std::move(sortedUnique)) {}
  std::vector<int64_t> ids_;
};

// "{1, 5, 9}", for test failures and logs.
std::ostream& operator<<(std::ostream& out, const IdSet& ids);
