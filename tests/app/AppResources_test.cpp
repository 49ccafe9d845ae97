// The bundle resources of the app shell: registered defaults, fortunes and the two string tables.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppKeys.h"
#include "app/Fortunes.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/StringsFile.h"

namespace {

using platform::NSBundle;

// Every key the shell and the shared helpers look up.
const std::vector<std::string> kShellKeys = {
    "adv_email_subject",
    "lugar_cameraicon_number_of_pictures",
    "careful_with_the_shaking",
    "subscribe_intro_text",
    "subscribe_intro_not_now",
    "subscribe_intro_yes_sure",
    "subscribe_sms_body_intro",
    "notifications_provinces_finish",
    "notifications_provinces_will_send_an_sms",
    "notifications_provinces_select_provinces",
    "notifications_provinces_select_all",
    "notifications_receive_more_info",
    "settings_title",
    "settings_header_language",
    "settings_header_notifications",
    "settings_receive_notifications",
    "settings_subscribed_yes",
    "settings_subscribed_no",
    "settings_header_places_out_of_service",
    "settings_show_closed_places",
    "settings_analytics",
    "settings_enable_analytics",
    "sidemenu_search",
    "sidemenu_map",
    "sidemenu_myplaces",
    "sidemenu_notifications",
    "sidemenu_info",
    "sidemenu_settings",
};

// A missing file yields an empty table without failing; a parse error fails the test with its
// language and line, and also yields an empty table.
platform::StringTable readTable(const std::string& language) {
  auto path = NSBundle::mainBundle().pathForResource(language + ".lproj/Localizable", "strings");
  if (!path) return {};
  std::ifstream in(*path);
  std::stringstream text;
  text << in.rdbuf();
  auto parsed = platform::parseStringsFile(text.str());
  EXPECT_TRUE(parsed.table) << language << " line " << parsed.errorLine;
  return parsed.table.value_or(platform::StringTable{});
}

// Keeps only the keys, so two tables can be compared whatever their texts.
std::set<std::string> keysOf(const platform::StringTable& table) {
  std::set<std::string> keys;
  for (const auto& [key, value] : table) keys.insert(key);
  return keys;
}

// Every settings switch, including the developer ones and "show-reservations", must exist and be
// boolean; analytics must default to on and the province must be an integer.
TEST(AppResources, DefaultsRegisterEverySwitchOfTheSettingsAsBoolean) {
  auto defaults = NSBundle::mainBundle().plistNamed("Defaults");
  ASSERT_TRUE(defaults && defaults->isDictionary());
  for (const char* key :
       {appkeys::kShowClosedPlaces, appkeys::kAnalyticsEnabled, appkeys::kDeveloperModeEnabled,
        appkeys::kSubscriptionScreenSeen, appkeys::kDevEnableNotifications,
        appkeys::kDevEnableOpinions, appkeys::kDevUpdateAlwaysEnabled, appkeys::kDevKeepOldDbs,
        appkeys::kDevEnableSubscribe, "show-reservations"}) {
    // ASSERT stops at the first missing key, because the next line reads through the pointer.
    const platform::PlistValue* value = defaults->find(key);
    ASSERT_TRUE(value) << key;
    EXPECT_TRUE(value->isBool()) << key;
  }
  EXPECT_EQ(defaults->find(appkeys::kAnalyticsEnabled)->asBool(), true);
  ASSERT_TRUE(defaults->find("Province"));
  EXPECT_TRUE(defaults->find("Province")->isInteger());
}

TEST(AppResources, FortunesHoldAboutTwentyDistinctTextsPerLanguage) {
  auto plist = NSBundle::mainBundle().plistNamed("fortunes");
  ASSERT_TRUE(plist);
  auto table = Fortunes::tableFromPlist(*plist);
  ASSERT_TRUE(table);
  for (const char* language : {"es", "en"}) {
    ASSERT_TRUE(table->count(language)) << language;
    const auto& texts = table->at(language);
    EXPECT_GE(texts.size(), 20u) << language;
    // A set drops duplicates, so equal sizes mean every text is distinct.
    EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()).size(), texts.size()) << language;
    for (const auto& text : texts) EXPECT_FALSE(text.empty()) << language;
  }
}

TEST(AppResources, BothTablesParseAndHoldTheSameKeys) {
  platform::StringTable es = readTable("es");
  platform::StringTable en = readTable("en");
  // Comparing whole key sets catches a key that exists in only one language.
  EXPECT_EQ(keysOf(es), keysOf(en));
  for (const std::string& key : kShellKeys) {
    EXPECT_TRUE(es.count(key)) << "es " << key;
    EXPECT_TRUE(en.count(key)) << "en " << key;
  }
  // An English text equal to its Spanish one counts as untranslated.
  for (const auto& [key, value] : en) EXPECT_NE(value, es[key]) << "untranslated " << key;
}

TEST(AppResources, PlaceholdersAndMarkupSafety) {
  for (const char* language : {"es", "en"}) {
    platform::StringTable table = readTable(language);
    // The shake warning must hold the {DEVICE} placeholder that shakeWarningText fills in.
    EXPECT_NE(table["careful_with_the_shaking"].find("{DEVICE}"), std::string::npos) << language;
    const std::string pictures = table["lugar_cameraicon_number_of_pictures"];
    EXPECT_NE(pictures.find("{I}"), std::string::npos) << language;
    EXPECT_NE(pictures.find("{N}"), std::string::npos) << language;
    // One text serves every count: the number comes last, so one picture reads as well as many.
    EXPECT_NE(pictures.find("{N}</fotos>"), std::string::npos) << language;
    EXPECT_NE(table["lugar_place_out_of_service_reason"].find("{REASON}"), std::string::npos)
        << language;
    EXPECT_NE(table["lugar_notes_on_RESTAURANT_NAME"].find("{RESTAURANT_NAME}"), std::string::npos)
        << language;
    // The empty lists of my places are markup with the my-places icon inside.
    for (const char* key : {"myplaces_save_favorites_by_tapping_ICON_myplaces",
                            "myplaces_save_visited_by_tapping_ICON_myplaces",
                            "myplaces_save_to_visit_by_tapping_ICON_myplaces"}) {
      // Each of the three empty-list texts must hold the icon placeholder wrapped in msg-icon
      // tags.
      EXPECT_NE(table[key].find("<msg-icon>{I}</msg-icon>"), std::string::npos) << key;
    }
    // Texts that go between tags read the same escaped or not (but those that are markup).
    const std::set<std::string> markup = {
        "lugar_cameraicon_number_of_pictures", "open_itunes_and_connect_your_DEVICE",
        "go_to_applications", "in_shared_files_click_the_app_zarbuto",
        "add_the_file_to_the_documents_panel"};
    // Every other text must be free of &, < and >, so it can go between tags unescaped; the markup
    // keys and the three icon texts are exempt.
    for (const auto& [key, value] : table) {
      if (markup.count(key)) continue;
      // The suffix match skips the three my-places icon texts checked above.
      if (key.ends_with("_by_tapping_ICON_myplaces")) continue;
      EXPECT_EQ(value.find_first_of("&<>"), std::string::npos) << language << " " << key;
    }
  }
}

// The same key resolves by the language passed: settings_title is Ajustes in Spanish and Settings
// in English.
TEST(AppResources, LookupThroughTheBundle) {
  EXPECT_EQ(NSBundle::mainBundle().localizedString("settings_title", "es"), "Ajustes");
  EXPECT_EQ(NSBundle::mainBundle().localizedString("settings_title", "en"), "Settings");
}

}  // namespace
