/*
 * Keeps the device's preferred-language list in a mutex-guarded singleton that the test reset
 * restores, and builds Localization on the main bundle and the standard user defaults. The current
 * language is the stored choice when it is non-empty, else the first preferred language available
 * exactly or by its base code, else the fallback. The setters compare currentLanguage before and
 * after changing the defaults, and they post the change notification only when the effective
 * language differs.
 */
#include "platform/foundation/Localization.h"

#include <algorithm>
#include <mutex>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/TestHooks.h"

namespace platform {
namespace {

struct Preferred {
  std::mutex mutex;
  std::vector<std::string> languages{Localization::kFallbackLanguage};
};

Preferred& preferred() {
  static Preferred* instance = [] {
    static Preferred p;
    // The hook is added inside the one-time initializer, so it is registered once.
    addResetHook([] { setPreferredLanguages({Localization::kFallbackLanguage}); });
    return &p;
  }();
  return *instance;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

void setPreferredLanguages(std::vector<std::string> languages) {
  Preferred& p = preferred();
  std::lock_guard lock(p.mutex);
  p.languages = std::move(languages);
}

std::vector<std::string> preferredLanguages() {
  Preferred& p = preferred();
  std::lock_guard lock(p.mutex);
  return p.languages;
}

Localization& Localization::shared() {
  static Localization instance;
  return instance;
}

std::vector<std::string> Localization::availableLanguages() const {
  return NSBundle::mainBundle().localizations();
}

std::string Localization::defaultLanguage() const {
  std::vector<std::string> available = availableLanguages();
  for (const std::string& language : preferredLanguages()) {
    if (contains(available, language)) return language;
    // Cuts at the first '-' or '_': "es-ES" and "es_ES" both give "es"; with no separator, npos
    // keeps the whole code.
    std::string base = language.substr(0, language.find_first_of("-_"));
    if (contains(available, base)) return base;
  }
  return kFallbackLanguage;
}

std::string Localization::currentLanguage() const {
  std::optional<std::string> stored =
      NSUserDefaults::standardUserDefaults().stringForKey(kCurrentLanguageKey);
  // An empty stored string counts as no choice.
  if (stored && !stored->empty()) return *stored;
  return defaultLanguage();
}

NSUserDefaults::SetResult Localization::setCurrentLanguage(std::string language) {
  // E.g. "fr", with only "es" and "en" available and preferred ["es-ES"], is stored as "es".
  if (!contains(availableLanguages(), language)) language = defaultLanguage();
  std::string before = currentLanguage();
  const NSUserDefaults::SetResult saved =
      NSUserDefaults::standardUserDefaults().setString(kCurrentLanguageKey, language);
  // Reading the language back from the defaults means a store that did not take effect, or one
  // that repeated the current language, posts nothing.
  if (currentLanguage() != before) {
    NSNotificationCenter::defaultCenter().post(kLanguageChangeNotification);
  }
  return saved;
}

void Localization::resetCurrentLanguageToDefault() {
  std::string before = currentLanguage();
  NSUserDefaults::standardUserDefaults().removeObjectForKey(kCurrentLanguageKey);
  // Removing a stored choice that equals the default language posts nothing.
  if (currentLanguage() != before) {
    NSNotificationCenter::defaultCenter().post(kLanguageChangeNotification);
  }
}

std::string Localization::localized(const std::string& key) const {
  return localized(key, currentLanguage());
}

std::string Localization::localized(const std::string& key, const std::string& language) const {
  return NSBundle::mainBundle().localizedString(key, language);
}

}  // namespace platform
