/*
 * Copies the guide's province map once into entries sorted by name, skipping null provinces. It
 * then answers by row position from that copy.
 */
#include "browse/ProvinceList.h"

#include "platform/foundation/NameOrder.h"

ProvinceList::ProvinceList(const std::map<int64_t, std::shared_ptr<const Province>>& provinces) {
  for (const auto& [id, province] : provinces) {
    if (!province) continue;
    // The place count is the province's restaurant count at construction. Later changes to the
    // guide do not reach it.
    entries_.push_back({id, province->name, province->restaurants.size()});
  }
  platform::sortByName(entries_, [](const Entry& e) { return e.name; });
}

std::optional<ProvinceList::Entry> ProvinceList::at(size_t row) const {
  if (row >= entries_.size()) return std::nullopt;
  return entries_[row];
}

std::vector<int64_t> ProvinceList::ids() const {
  std::vector<int64_t> out;
  out.reserve(entries_.size());
  for (const Entry& e : entries_) out.push_back(e.id);
  return out;
}
