// The sections of the places list: places grouped by the initial of their search name.
//
// A plain value model with no user-interface include. buildSections walks the name search's
// pairs (identifier, initial) in their order and starts a section whenever the title changes:
// the title is "#" for an initial that is one of the digits "0" to "9", else the initial
// itself. Only consecutive runs merge, so a title that comes back after another starts a
// second section of the same name. O(n) in the pairs.
// Thread contract: values and pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct Section {
  std::string name;          // the upper-cased initial, or "#"
  std::vector<int64_t> ids;  // places in display order

  // "Section(A, [3, 1])".
  std::string description() const;
  bool operator==(const Section&) const = default;
};

// The title of a section for an initial.
std::string sectionTitle(const std::string& initial);

std::vector<Section> buildSections(const std::vector<std::pair<int64_t, std::string>>& ranked);

// Where a place was deleted from: its section and row before the deletion, and whether its
// section became empty (and was removed).
struct SectionRemoval {
  int section = 0;
  int row = 0;
  bool sectionRemoved = false;
};

// Removes the first occurrence of the place (first section in order, first position in it);
// nothing when it is in no section.
std::optional<SectionRemoval> removePlace(std::vector<Section>& sections, int64_t id);

// The index titles: every section's name, in order.
std::vector<std::string> indexTitles(const std::vector<Section>& sections);
