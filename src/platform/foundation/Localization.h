// The localisation helper: the app's switchable interface language.
//
// Models the in-app localisation helper the screens use (not the platform's own language
// setting): a current language kept in the standard user defaults under
// kCurrentLanguageKey, lookups of localised texts in the main bundle's
// "<language>.lproj/Localizable.strings" (a missing key gives the key itself), and a
// notification (kLanguageChangeNotification, no object) posted on the default notification
// centre when the current language changes.
// The available languages are the bundle's ".lproj" folders ("Base" left out): "es" and "en" in
// the app's bundle. With no stored choice the current language is the default one: the first of
// the device's preferred languages that is available (exactly, or by its language part: "es-ES"
// → "es"), else "en". The device's preferred languages are ["en"] unless set
// (setPreferredLanguages; the reset hook restores them).
// Thread contract: lookups from any thread; setCurrentLanguage posts synchronously on the
// caller's thread (the main thread in the app).
#pragma once

#include "platform/foundation/NSUserDefaults.h"

#include <string>
#include <vector>

namespace platform {

class Localization final {
 public:
  static constexpr const char* kLanguageChangeNotification = "LCLLanguageChangeNotification";
  static constexpr const char* kCurrentLanguageKey = "LCLCurrentLanguageKey";
  static constexpr const char* kFallbackLanguage = "en";

  static Localization& shared();

  Localization(const Localization&) = delete;
  Localization& operator=(const Localization&) = delete;

  std::vector<std::string> availableLanguages() const;
  std::string defaultLanguage() const;
  // The stored choice, else the default language.
  std::string currentLanguage() const;
  // Stores the language (an unavailable one is replaced by the default language) and, when
  // that changes the current language, posts kLanguageChangeNotification. The answer is the
  // store's: a language the settings could not take leaves the current one as it was.
  NSUserDefaults::SetResult setCurrentLanguage(std::string language);
  // Forgets the stored choice; posts the notification when the current language changes.
  void resetCurrentLanguageToDefault();

  // The text of `key` in the current language (the key itself when missing).
  std::string localized(const std::string& key) const;
  // The text of `key` in `language` (the key itself when that language or key is missing).
  std::string localized(const std::string& key, const std::string& language) const;

 private:
  Localization() = default;
};

// The device's preferred languages, most preferred first (language codes such as "es-ES").
void setPreferredLanguages(std::vector<std::string> languages);
std::vector<std::string> preferredLanguages();

}  // namespace platform
