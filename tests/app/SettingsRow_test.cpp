/*
 * Checks the builder that produces the settings row list, plus the titles and the destructive flag
 * of developer actions. The list test runs all four combinations of subscription ability and
 * developer mode against one shared base list. Because of that, a row that is added or moved shows
 * up as a failure in every combination it touches.
 */
#include "app/SettingsRow.h"
#include "support/SettingsDescriptions.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> described(const std::vector<SettingsRow>& rows) {
  std::vector<std::string> out;
  for (const SettingsRow& row : rows) out.push_back(test::describe(row));
  return out;
}

std::string localizedRow(const std::string& key) {
  return "<" + key + ">";
}

TEST(SettingsRow, ListFollowsSubscriptionAbilityAndDeveloperMode) {
  // The seven rows every combination starts from, with titles wrapped by localizedRow so each one
  // names its key.
  const std::vector<std::string> base = {
      "header(<settings_header_language>)",
      "language(Español,es)",
      "language(English,en)",
      "header(<settings_header_places_out_of_service>)",
      "toggle(<settings_show_closed_places>,show-closed-places)",
      "header(<settings_analytics>)",
      "toggle(<settings_enable_analytics>,analytics-enabled)",
  };
  const std::vector<std::string> developer = {
      "header(DEVELOPER TOOLS)",
      "toggle(Notifications (WIP),dev-enable-notifications)",
      "toggle(User opinions (WIP),dev-enable-opinions)",
      "toggle(Always enable DB updates,dev-update-always-enabled)",
      "toggle(Keep all DBs, even those which aren't the newest,dev-keep-old-dbs)",
      "toggle(Force enable subscriptions,dev-enable-subscribe)",
      "action(user-defaults)",
      "action(build-fts-index)",
      "action(clear-nsurl-cache)",
      "action(delete-database)",
  };
  for (bool canSubscribe : {false, true}) {
    for (bool developerMode : {false, true}) {
      std::vector<std::string> expected = base;
      // The notifications header and the subscription row go at index 3, right after the two
      // language rows and before the closed-places section.
      if (canSubscribe)
        expected.insert(expected.begin() + 3,
                        {"header(<settings_header_notifications>)", "subscribed"});
      // The developer section is appended after everything else, including the analytics switch.
      if (developerMode) expected.insert(expected.end(), developer.begin(), developer.end());
      EXPECT_EQ(described(buildSettingsRows({canSubscribe, developerMode, localizedRow})), expected)
          << canSubscribe << developerMode;
    }
  }
}

TEST(SettingsRow, DeveloperActionTitles) {
  EXPECT_EQ(developerActionTitle("user-defaults"), "User Defaults");
  EXPECT_EQ(developerActionTitle("build-fts-index"), "Build FTS Index");
  EXPECT_EQ(developerActionTitle("clear-nsurl-cache"), "Clear NSURL Cache");
  EXPECT_EQ(developerActionTitle("delete-database"), "Delete Database");
  // An unknown action has no title, so callers get an empty optional back.
  EXPECT_EQ(developerActionTitle("other"), std::nullopt);
  // Of the two actions checked, only deletion counts as destructive.
  EXPECT_TRUE(developerActionIsDestructive("delete-database"));
  EXPECT_FALSE(developerActionIsDestructive("user-defaults"));
}

}  // namespace
