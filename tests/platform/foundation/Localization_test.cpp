/*
 * Tests the shared Localization object, which picks the app's language from the main bundle's
 * .lproj folders, the preferred languages and a choice stored in user defaults. The fixture writes
 * a temporary bundle with es, en and Base tables, points the main bundle at it, and records the
 * current language each time the language-change notification is posted. Text lookups read the
 * chosen language's table and fall back to the key. The last test reads the real app bundle
 * instead.
 */
#include "platform/foundation/Localization.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "support/ScopedContainer.h"

namespace platform {
namespace {

void writeFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class LocalizationTest : public testing::Test {
 protected:
  void SetUp() override {
    writeFile(bundle.file("es.lproj/Localizable.strings"),
              "/* Ajustes */\n\"settings_title\" = \"Ajustes\";\n\"only_es\" = \"sólo\";\n");
    writeFile(bundle.file("en.lproj/Localizable.strings"), "\"settings_title\" = \"Settings\";\n");
    // A Base table is present, yet availableLanguages lists only en and es, so Base is never
    // offered as a choice.
    writeFile(bundle.file("Base.lproj/Localizable.strings"), "\"settings_title\" = \"Base\";\n");
    NSBundle::setMainBundlePath(bundle.path());
    token = NSNotificationCenter::defaultCenter().addObserver(
        Localization::kLanguageChangeNotification, nullptr, [this](const NSNotification&) {
          // The language is read when the notification arrives, so each entry in posts is the
          // language after that change.
          posts.push_back(Localization::shared().currentLanguage());
        });
  }

  test::ScopedContainer container;
  test::TempDir bundle;
  std::vector<std::string> posts;
  // Declared after posts, so it is destroyed first and the observer stops before the vector it
  // writes into goes away.
  ObserverToken token;
  Localization& l10n = Localization::shared();
};

TEST_F(LocalizationTest, AvailableLanguagesComeFromTheBundle) {
  EXPECT_EQ(l10n.availableLanguages(), (std::vector<std::string>{"en", "es"}));
}

TEST_F(LocalizationTest, DefaultFollowsThePreferredLanguages) {
  // A region suffix with - or _ maps to its base language, the first available preferred language
  // wins, and no match or an empty list falls back to en.
  struct Case {
    std::vector<std::string> preferred;
    const char* language;
  } cases[] = {
      {{"en"}, "en"},       {{"es"}, "es"},       {{"es-ES"}, "es"}, {{"es_CU"}, "es"},
      {{"fr", "es"}, "es"}, {{"fr", "de"}, "en"}, {{}, "en"},
  };
  for (const Case& c : cases) {
    setPreferredLanguages(c.preferred);
    EXPECT_EQ(l10n.defaultLanguage(), c.language);
    EXPECT_EQ(l10n.currentLanguage(), c.language);  // nothing stored yet
  }
}

TEST_F(LocalizationTest, TheChoiceIsStoredAndAnnouncedOnlyWhenItChanges) {
  EXPECT_EQ(l10n.currentLanguage(), "en");
  // Only actual changes post: en and the second es are no-ops, and fr is unavailable, so it
  // resolves to the default en and posts. The result is es, en, es.
  l10n.setCurrentLanguage("en");  // already the current one
  l10n.setCurrentLanguage("es");
  l10n.setCurrentLanguage("es");
  l10n.setCurrentLanguage("fr");  // not available: the default ("en")
  l10n.setCurrentLanguage("es");
  EXPECT_EQ(posts, (std::vector<std::string>{"es", "en", "es"}));

  // Stored in the user defaults: a new process starts in Spanish.
  NSUserDefaults::resetStandardUserDefaults();
  EXPECT_EQ(l10n.currentLanguage(), "es");
  EXPECT_EQ(NSUserDefaults::standardUserDefaults().stringForKey(Localization::kCurrentLanguageKey),
            "es");
  // Clearing the choice returns to the default and posts again, so the last recorded language is
  // en.
  l10n.resetCurrentLanguageToDefault();
  EXPECT_EQ(l10n.currentLanguage(), "en");
  EXPECT_EQ(posts.back(), "en");
}

TEST_F(LocalizationTest, LooksUpTextsInTheCurrentOrAGivenLanguage) {
  l10n.setCurrentLanguage("es");
  // Lookups do not fall back across languages: only_es asked in en yields the key, not the Spanish
  // text, and a language with no table yields the key too.
  struct Case {
    const char* key;
    std::optional<std::string> language;
    const char* text;
  } cases[] = {
      {"settings_title", std::nullopt, "Ajustes"},
      {"only_es", std::nullopt, "sólo"},
      {"missing_key", std::nullopt, "missing_key"},
      {"settings_title", "en", "Settings"},
      {"only_es", "en", "only_es"},
      {"settings_title", "de", "settings_title"},  // no such table: the key
  };
  for (const Case& c : cases) {
    std::string text = c.language ? l10n.localized(c.key, *c.language) : l10n.localized(c.key);
    EXPECT_EQ(text, c.text) << c.key;
  }
}

TEST(LocalizationApp, TheAppBundleOffersSpanishAndEnglish) {
  EXPECT_EQ(Localization::shared().availableLanguages(), (std::vector<std::string>{"en", "es"}));
}

}  // namespace
}  // namespace platform
