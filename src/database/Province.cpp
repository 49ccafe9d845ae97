/*
 * Renders a province as one line: its name, each municipality as identifier and name, its
 * restaurant count and both offer flags.
 */
#include "database/Province.h"

std::string Province::description() const {
  std::string out = "Province(name: " + name + ", municipalities: [";
  // first keeps the separator off the first entry.
  bool first = true;
  for (const auto& [id, municipality] : municipalities) {
    if (!first) out += ", ";
    first = false;
    out += std::to_string(id) + ": " + municipality;
  }
  out += "], restaurants: " + std::to_string(restaurants.size());
  out += std::string(", has_offers: ") + (has_offers ? "true" : "false");
  out += std::string(", has_promos: ") + (has_promos ? "true" : "false") + ")";
  return out;
}
