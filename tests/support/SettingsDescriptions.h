// Short forms of the settings screen's rows and cells, so a test compares a whole list at once:
// rows "header(IDIOMA)", "language(English,en)", "toggle(Show closed places,show-closed-places)",
// "action(user-defaults)", "subscribed"; cells
// "settings-language-cell|e:chosen|English:chosen|lead0". Thread contract: pure functions; any
// thread.
#pragma once

#include <string>

#include "app/SettingsModel.h"
#include "app/SettingsRow.h"

namespace test {

// Turns settings rows and cells into one-line strings, so a test can compare a whole list with a
// single equality. Each row kind has its own shape. Cells join their identifier and labels with
// "|", adding a label's colour after ":" only when it differs from prototype. The switch part and
// the leading-zero part are added only when their optionals are set.
inline std::string describe(const SettingsRow& row) {
  switch (row.kind) {
    case SettingsRow::Kind::header:
      return "header(" + row.text + ")";
    case SettingsRow::Kind::language:
      return "language(" + row.text + "," + row.value + ")";
    case SettingsRow::Kind::toggle:
      return "toggle(" + row.text + "," + row.value + ")";
    case SettingsRow::Kind::action:
      return "action(" + row.text + ")";
    case SettingsRow::Kind::subscribed:
      return "subscribed";
  }
  // Reached only for a value outside the listed kinds, such as an integer cast to the enum.
  return "?";
}

inline const char* colourName(SettingsCell::Colour colour) {
  switch (colour) {
    case SettingsCell::Colour::prototype:
      return "prototype";
    case SettingsCell::Colour::chosen:
      return "chosen";
    case SettingsCell::Colour::notChosen:
      return "notChosen";
    case SettingsCell::Colour::subscribedYes:
      return "subscribedYes";
    case SettingsCell::Colour::subscribedNo:
      return "subscribedNo";
    case SettingsCell::Colour::darkText:
      return "darkText";
    case SettingsCell::Colour::red:
      return "red";
  }
  return "?";
}

inline std::string describe(const SettingsCell& cell) {
  std::string out = cell.identifier + "|" + cell.label1;
  if (cell.label1Colour != SettingsCell::Colour::prototype)
    out += std::string(":") + colourName(cell.label1Colour);
  if (cell.label2) {
    out += "|" + *cell.label2;
    if (cell.label2Colour != SettingsCell::Colour::prototype)
      out += std::string(":") + colourName(cell.label2Colour);
  }
  if (cell.switchKey) out += "|switch " + *cell.switchKey + (cell.switchOn ? " on" : " off");
  // When set, the flag gives "|lead0" for true and "|leadPrototype" for false; when unset, nothing
  // is added.
  if (cell.shadowLeadingZero) out += *cell.shadowLeadingZero ? "|lead0" : "|leadPrototype";
  return out;
}

}  // namespace test
