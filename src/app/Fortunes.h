// The fortunes shown on a shake, by language, and the choice of the text a shake shows.
//
// Models the app delegate's `fortunes`: for each language code a list of texts, shuffled once
// when loaded and afterwards rotating (the text shown moves to the end), so successive shakes
// walk through one random order and then repeat it.
// Thread contract: main thread only (a plain value; the app delegate owns it).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/PropertyList.h"

class ShakeRecord;

class Fortunes {
 public:
  using Table = std::map<std::string, std::vector<std::string>>;

  Fortunes() = default;
  explicit Fortunes(Table table) : table_(std::move(table)) {}

  // The table of the bundle's fortunes property list: a dictionary from language code to a list
  // of texts. Nothing when the value has another shape (a fault of the bundle).
  static std::optional<Table> tableFromPlist(const platform::PlistValue& value);

  const Table& table() const { return table_; }
  void setTable(Table table) { table_ = std::move(table); }

  // Shuffles every language's list in place, each on its own, with the app's shared shuffle
  // (forward Fisher-Yates over arc4random_uniform; lists of fewer than two texts draw nothing).
  void shuffleAll();

  bool hasList(const std::string& language) const { return table_.count(language) != 0; }

  // The next text of the language: the front of its list, which moves to the back. Nothing
  // when the language has no list or an empty one.
  std::optional<std::string> next(const std::string& language);

 private:
  Table table_;
};

// The text the fortunes overlay gets for a shake, in `language`:
// - no list for the language: nothing (the overlay keeps its text; the record is not examined);
// - the warning is due: `warningText()` and the record is emptied (the list does not move);
// - otherwise the next fortune of the list, or nothing when the list is empty.
std::optional<std::string> fortuneForShake(Fortunes& fortunes, ShakeRecord& shakes,
                                           const std::string& language,
                                           const std::function<std::string()>& warningText);

// The warning text: every "{DEVICE}" of the localised template replaced by the device's
// localised model name.
std::string shakeWarningText(const std::string& localizedTemplate, const std::string& deviceModel);
