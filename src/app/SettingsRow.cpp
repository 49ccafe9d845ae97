/*
 * Builds the settings row list in a fixed order and maps developer action names to their titles
 * and colour. Localised texts are fetched once through inputs.localized while building, so the
 * list must be rebuilt before a language change shows. The developer rows are included only when
 * inputs.developerMode is set.
 */
#include "app/SettingsRow.h"

#include "app/AppKeys.h"

std::vector<SettingsRow> buildSettingsRows(const SettingsRowInputs& inputs) {
  const auto& localized = inputs.localized;
  std::vector<SettingsRow> rows;
  rows.push_back(SettingsRow::header(localized("settings_header_language")));
  // Language names are written in their own language and are not localised; the codes are what the
  // model compares with the current language.
  rows.push_back(SettingsRow::language("Español", "es"));
  rows.push_back(SettingsRow::language("English", "en"));
  // Without canSubscribe the notifications header and subscription row are left out, so every
  // later row index is two lower.
  if (inputs.canSubscribe) {
    rows.push_back(SettingsRow::header(localized("settings_header_notifications")));
    rows.push_back(SettingsRow::subscribed());
  }
  rows.push_back(SettingsRow::header(localized("settings_header_places_out_of_service")));
  rows.push_back(
      SettingsRow::toggle(localized("settings_show_closed_places"), appkeys::kShowClosedPlaces));
  rows.push_back(SettingsRow::header(localized("settings_analytics")));
  rows.push_back(
      SettingsRow::toggle(localized("settings_enable_analytics"), appkeys::kAnalyticsEnabled));
  // The developer section comes last, so turning it on or off never moves the rows before it.
  if (inputs.developerMode) {
    rows.push_back(SettingsRow::header("DEVELOPER TOOLS"));
    rows.push_back(SettingsRow::toggle("Notifications (WIP)", appkeys::kDevEnableNotifications));
    rows.push_back(SettingsRow::toggle("User opinions (WIP)", appkeys::kDevEnableOpinions));
    rows.push_back(
        SettingsRow::toggle("Always enable DB updates", appkeys::kDevUpdateAlwaysEnabled));
    rows.push_back(SettingsRow::toggle("Keep all DBs, even those which aren't the newest",
                                       appkeys::kDevKeepOldDbs));
    rows.push_back(SettingsRow::toggle("Force enable subscriptions", appkeys::kDevEnableSubscribe));
    // Action rows hold the action name as their text; developerActionTitle turns it into the shown
    // title.
    rows.push_back(SettingsRow::action(kActionUserDefaults));
    rows.push_back(SettingsRow::action(kActionBuildFtsIndex));
    rows.push_back(SettingsRow::action(kActionClearUrlCache));
    rows.push_back(SettingsRow::action(kActionDeleteDatabase));
  }
  return rows;
}

std::optional<std::string> developerActionTitle(const std::string& actionName) {
  if (actionName == kActionUserDefaults) return "User Defaults";
  if (actionName == kActionBuildFtsIndex) return "Build FTS Index";
  if (actionName == kActionClearUrlCache) return "Clear NSURL Cache";
  if (actionName == kActionDeleteDatabase) return "Delete Database";
  // The model then falls back to showing the action name itself.
  return std::nullopt;
}

bool developerActionIsDestructive(const std::string& actionName) {
  return actionName == kActionDeleteDatabase;
}
