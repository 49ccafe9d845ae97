/*
 * Keeps ids_ ascending with no repeats. Every path into the private constructor sorts or checks
 * first, and contains and intersection depend on that order.
 */
#include "database/IdSet.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <ostream>

namespace {

// unique drops only adjacent repeats, so the sort must come first: {5, 1, 5} becomes {1, 5}.
void sortUnique(std::vector<int64_t>& ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

}  // namespace

IdSet::IdSet(std::initializer_list<int64_t> ids) : ids_(ids) {
  sortUnique(ids_);
}

IdSet IdSet::fromUnsorted(std::vector<int64_t> ids) {
  sortUnique(ids);
  return IdSet(std::move(ids));
}

IdSet IdSet::fromAscending(std::vector<int64_t> ids) {
  // greater_equal catches repeats as well as descents: {1, 3, 3} is sorted and becomes {1, 3}.
  if (std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<int64_t>()) != ids.end()) {
    sortUnique(ids);
  }
  return IdSet(std::move(ids));
}

bool IdSet::contains(int64_t id) const {
  return std::binary_search(ids_.begin(), ids_.end(), id);
}

IdSet IdSet::intersection(const IdSet& other) const {
  std::vector<int64_t> out;
  out.reserve(std::min(ids_.size(), other.ids_.size()));
  // Both inputs are ascending and unique, so the output is too and needs no sort.
  std::set_intersection(ids_.begin(), ids_.end(), other.ids_.begin(), other.ids_.end(),
                        std::back_inserter(out));
  return IdSet(std::move(out));
}

std::ostream& operator<<(std::ostream& out, const IdSet& ids) {
  out << '{';
  bool first = true;
  for (int64_t id : ids) {
    out << (first ? "" : ", ") << id;
    first = false;
  }
  return out << '}';
}
