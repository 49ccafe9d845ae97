/*
 * Keeps a guide description's version date among its extras and turns names into their search
 * form. versionDate and setVersionDate work only on the extras list, where the date is stored
 * under the key "version_date". searchNameFor walks a name byte by byte: it lowers ASCII letters
 * and maps two-byte accented letters to plain ones.
 */
#include "guide/GuideDescription.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace guide {

std::optional<std::string> GuideDescription::versionDate() const {
  for (const auto& extra : extras) {
    if (extra.key == "version_date") return extra.val;
  }
  return std::nullopt;
}

void GuideDescription::setVersionDate(const std::string& yyyymmdd) {
  std::erase_if(extras, [](const Extra& extra) { return extra.key == "version_date"; });
  // Every older entry is erased first, so afterwards exactly one version_date extra exists, and it
  // is at the front of extras.
  extras.insert(extras.begin(), Extra{"version_date", yyyymmdd});
}

std::string searchNameFor(const std::string& name) {
  // Two-byte UTF-8 sequences of Latin-1 letters with marks, and their plain letters.
  static const std::map<std::string, char> kFolded = [] {
    std::map<std::string, char> folded;
    const std::pair<const char*, char> letters[] = {
        {"á", 'a'}, {"à", 'a'}, {"â", 'a'}, {"ä", 'a'}, {"ã", 'a'}, {"å", 'a'}, {"Á", 'a'},
        {"À", 'a'}, {"Â", 'a'}, {"Ä", 'a'}, {"Ã", 'a'}, {"Å", 'a'}, {"é", 'e'}, {"è", 'e'},
        {"ê", 'e'}, {"ë", 'e'}, {"É", 'e'}, {"È", 'e'}, {"Ê", 'e'}, {"Ë", 'e'}, {"í", 'i'},
        {"ì", 'i'}, {"î", 'i'}, {"ï", 'i'}, {"Í", 'i'}, {"Ì", 'i'}, {"Î", 'i'}, {"Ï", 'i'},
        {"ó", 'o'}, {"ò", 'o'}, {"ô", 'o'}, {"ö", 'o'}, {"õ", 'o'}, {"Ó", 'o'}, {"Ò", 'o'},
        {"Ô", 'o'}, {"Ö", 'o'}, {"Õ", 'o'}, {"ú", 'u'}, {"ù", 'u'}, {"û", 'u'}, {"ü", 'u'},
        {"Ú", 'u'}, {"Ù", 'u'}, {"Û", 'u'}, {"Ü", 'u'}, {"ñ", 'n'}, {"Ñ", 'n'}, {"ç", 'c'},
        {"Ç", 'c'}, {"ý", 'y'}, {"Ý", 'y'}, {"ÿ", 'y'}};
    for (const auto& [utf8, plain] : letters) folded.emplace(utf8, plain);
    return folded;
  }();
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      out += static_cast<char>(std::tolower(c));
      ++i;
      continue;
    }
    // A byte of 0x80 or above is tried as the first of a two-byte pair. If fewer than two bytes
    // remain, or the pair is not in the table, the byte is copied unchanged. So "Ñu 5" becomes "nu
    // 5", and letters not in the table pass through as written.
    if (i + 1 < name.size()) {
      const auto found = kFolded.find(name.substr(i, 2));
      if (found != kFolded.end()) {
        out += found->second;
        i += 2;
        continue;
      }
    }
    out += name[i];
    ++i;
  }
  return out;
}

}  // namespace guide
