/*
 * Builds the diagnostic text of menus and their sections.
 */
#include "database/Menu.h"

#include "platform/foundation/NumberText.h"

std::string MenuSection::description() const {
  std::string out = "MenuSection(name: " + name + ", entries: [";
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += ", ";
    // Each entry prints as "(name, price)", with the price formatted by platform::numberText.
    out += "(" + entries[i].first + ", " + platform::numberText(entries[i].second) + ")";
  }
  return out + "])";
}

std::string Menu::description() const {
  std::string out = "Menu(desc: " + desc + ", sections: [";
  for (size_t i = 0; i < sections.size(); ++i) {
    if (i > 0) out += ", ";
    // Each section's own text is nested in order, separated by commas.
    out += sections[i]->description();
  }
  return out + "])";
}
