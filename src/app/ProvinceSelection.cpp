/*
 * Keeps the province rows with their ticks, plus the committed and pending subscription sets. The
 * finish button's change and the commit both come from comparing those sets.
 */
#include "app/ProvinceSelection.h"

#include <algorithm>

void ProvinceSelection::rebuild(std::vector<std::pair<int64_t, std::string>> provinces) {
  // Byte order of UTF-8 texts is their code-point order; a prefix sorts first.
  std::sort(provinces.begin(), provinces.end(), [](const auto& a, const auto& b) {
    // Equal names fall back to the identifier, so (7, "A") and (3, "A") sort as 3 then 7.
    return a.second != b.second ? a.second < b.second : a.first < b.first;
  });
  entries_.clear();
  entries_.reserve(provinces.size());
  for (auto& [id, name] : provinces)
    entries_.push_back({id, std::move(name), currentSelection_.count(id) != 0});
}

std::set<int64_t> ProvinceSelection::ticked() const {
  std::set<int64_t> ids;
  for (const ProvinceEntry& entry : entries_)
    if (entry.selected) ids.insert(entry.id);
  return ids;
}

void ProvinceSelection::toggle(std::size_t row) {
  // at throws std::out_of_range for a row past the end rather than touching memory beyond the
  // rows.
  entries_.at(row).selected = !entries_.at(row).selected;
}

void ProvinceSelection::selectAllTouched() {
  // With no rows, all_of is true, so nothing changes; with every row ticked, all are cleared.
  const bool allTicked =
      std::all_of(entries_.begin(), entries_.end(), [](const auto& e) { return e.selected; });
  for (ProvinceEntry& entry : entries_) entry.selected = !allTicked;
}

ProvinceSelection::FinishButtonChange ProvinceSelection::finishButtonChange(bool shownNow) const {
  const bool same = ticked() == currentSelection_;
  if (shownNow && same) return FinishButtonChange::hide;
  if (!shownNow && !same) return FinishButtonChange::show;
  return FinishButtonChange::none;
}

bool ProvinceSelection::commitPending() {
  if (pendingSelection_ == currentSelection_) return false;
  currentSelection_ = pendingSelection_;
  return true;
}
