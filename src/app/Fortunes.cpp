/*
 * Parses the fortunes property list into a per-language table, rotates each list so a shake takes
 * its front text, and chooses between a fortune and the shake warning, whose device placeholder is
 * filled in.
 */
#include "app/Fortunes.h"

#include <string_view>
#include <utility>

#include "app/ShakeRecord.h"
#include "core/Helpers.h"

std::optional<Fortunes::Table> Fortunes::tableFromPlist(const platform::PlistValue& value) {
  if (!value.isDictionary()) return std::nullopt;
  Table table;
  for (const auto& [language, list] : value.asDictionary()) {
    // One malformed entry rejects the whole table, not only that language.
    if (!list.isArray()) return std::nullopt;
    std::vector<std::string>& texts = table[language];
    for (const platform::PlistValue& text : list.asArray()) {
      if (!text.isString()) return std::nullopt;
      texts.push_back(text.asString());
    }
  }
  return table;
}

void Fortunes::shuffleAll() {
  for (auto& [language, list] : table_) shuffle(list);
}

std::optional<std::string> Fortunes::next(const std::string& language) {
  auto found = table_.find(language);
  if (found == table_.end() || found->second.empty()) return std::nullopt;
  std::vector<std::string>& list = found->second;
  // For [a, b, c] this returns a and leaves [b, c, a], so the order repeats after three calls.
  std::string text = std::move(list.front());
  list.erase(list.begin());
  list.push_back(text);
  return text;
}

std::optional<std::string> fortuneForShake(Fortunes& fortunes, ShakeRecord& shakes,
                                           const std::string& language,
                                           const std::function<std::string()>& warningText) {
  if (!fortunes.hasList(language)) return std::nullopt;
  if (shakes.warningDue()) {
    std::string text = warningText();
    // Emptying the record restarts the count toward the next warning.
    shakes.clear();
    return text;
  }
  return fortunes.next(language);
}

std::string shakeWarningText(const std::string& localizedTemplate, const std::string& deviceModel) {
  static constexpr std::string_view kPlaceholder = "{DEVICE}";
  std::string out;
  std::size_t from = 0;
  // Only the template is searched, so a device name containing the placeholder is not replaced
  // again; "A {DEVICE}!" with "iPad" gives "A iPad!".
  for (std::size_t at; (at = localizedTemplate.find(kPlaceholder, from)) != std::string::npos;
       from = at + kPlaceholder.size()) {
    out.append(localizedTemplate, from, at - from);
    out += deviceModel;
  }
  out.append(localizedTemplate, from, std::string::npos);
  return out;
}
