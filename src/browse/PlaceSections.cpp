/*
 * Builds, edits and labels the places list's sections. buildSections groups the ranked pairs into
 * runs of equal titles. removePlace deletes one place and reports the section and row the table
 * must delete. indexTitles gives the side index.
 */
#include "browse/PlaceSections.h"

#include <algorithm>

std::string Section::description() const {
  std::string out = "Section(" + name + ", [";
  for (size_t i = 0; i < ids.size(); ++i) out += (i ? ", " : "") + std::to_string(ids[i]);
  return out + "])";
}

std::string sectionTitle(const std::string& initial) {
  // Only a one-character digit becomes "#". A longer initial such as "10" stays as it is.
  if (initial.size() == 1 && initial[0] >= '0' && initial[0] <= '9') return "#";
  return initial;
}

std::vector<Section> buildSections(const std::vector<std::pair<int64_t, std::string>>& ranked) {
  std::vector<Section> sections;
  std::string current;
  // `any` marks the first pair, so an empty title still starts the first section instead of
  // matching the empty `current`.
  bool any = false;
  for (const auto& [id, initial] : ranked) {
    std::string title = sectionTitle(initial);
    if (!any || title != current) {
      sections.push_back({title, {}});
      current = std::move(title);
      any = true;
    }
    sections.back().ids.push_back(id);
  }
  return sections;
}

std::optional<SectionRemoval> removePlace(std::vector<Section>& sections, int64_t id) {
  for (size_t s = 0; s < sections.size(); ++s) {
    auto& ids = sections[s].ids;
    auto at = std::find(ids.begin(), ids.end(), id);
    if (at == ids.end()) continue;
    // The row is taken before the erase, so it names the table row to delete. For ids [3, 7, 9]
    // and id 7, it gives row 1.
    SectionRemoval removal{static_cast<int>(s), static_cast<int>(at - ids.begin()), false};
    ids.erase(at);
    if (ids.empty()) {
      // Erasing an emptied section moves every later section down by one.
      sections.erase(sections.begin() + static_cast<std::ptrdiff_t>(s));
      removal.sectionRemoved = true;
    }
    return removal;
  }
  return std::nullopt;
}

std::vector<std::string> indexTitles(const std::vector<Section>& sections) {
  std::vector<std::string> titles;
  titles.reserve(sections.size());
  for (const Section& section : sections) titles.push_back(section.name);
  return titles;
}
