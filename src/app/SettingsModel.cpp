/*
 * Turns the row list into cell contents and turns taps and switch changes into effects for the
 * screen to carry out, writing user defaults along the way. populateCells must run before cell or
 * tap, since both index rows_ with at. The tap count and the last save result are the state kept
 * between calls; the screen reads lastSave after tap or toggleChanged.
 */
#include "app/SettingsModel.h"

#include "app/AppKeys.h"
#include "platform/foundation/NSUserDefaults.h"
#include "ui/IconFont.h"

// Developer mode is read again on each call, so a rebuild after a flip adds or drops the developer
// section.
void SettingsModel::populateCells(bool canSubscribe, const Localizer& localized) {
  rows_ = buildSettingsRows(
      {canSubscribe, defaults_.boolForKey(appkeys::kDeveloperModeEnabled), localized});
}

SettingsCell SettingsModel::cell(std::size_t row, const std::string& currentLanguage,
                                 bool isSubscribed, const Localizer& localized) const {
  // Using at means a row index past the end throws std::out_of_range instead of reading outside
  // the list.
  const SettingsRow& r = rows_.at(row);
  SettingsCell cell;
  switch (r.kind) {
    case SettingsRow::Kind::header:
      cell.identifier = "settings-header-cell";
      cell.label1 = r.text;
      break;
    case SettingsRow::Kind::language: {
      // Matched by code: with current language "es", the "es" row gets the chosen tick and colour
      // on both labels, and "en" gets the other ones.
      const bool chosen = currentLanguage == r.value;
      const auto colour = chosen ? SettingsCell::Colour::chosen : SettingsCell::Colour::notChosen;
      cell.identifier = "settings-language-cell";
      cell.label1 = chosen ? IconFont::ticked : IconFont::unticked;
      cell.label1Colour = colour;
      cell.label2 = r.text;
      cell.label2Colour = colour;
      // Set on every language row, true only for "en", so a reused cell is always moved one way or
      // the other.
      cell.shadowLeadingZero = r.value == "en";
      break;
    }
    case SettingsRow::Kind::toggle:
      cell.identifier = "settings-toggle-cell";
      cell.label1 = r.text;
      cell.switchKey = r.value;
      // The switch state comes from the stored default each time a cell is filled, not from the
      // earlier state on screen.
      cell.switchOn = defaults_.boolForKey(r.value);
      break;
    case SettingsRow::Kind::action:
      cell.identifier = "settings-action-cell";
      // An unknown action name is shown as its own title.
      cell.label1 = developerActionTitle(r.text).value_or(r.text);
      cell.label1Colour = developerActionIsDestructive(r.text) ? SettingsCell::Colour::red
                                                               : SettingsCell::Colour::darkText;
      break;
    case SettingsRow::Kind::subscribed:
      cell.identifier = "settings-subscribed-cell";
      cell.label1 = localized("settings_receive_notifications");
      cell.label2 = localized(isSubscribed ? "settings_subscribed_yes" : "settings_subscribed_no");
      cell.label2Colour =
          isSubscribed ? SettingsCell::Colour::subscribedYes : SettingsCell::Colour::subscribedNo;
      break;
  }
  return cell;
}

SettingsModel::Tap SettingsModel::tap(std::size_t row, const std::string& currentLanguage) {
  const SettingsRow& r = rows_.at(row);
  switch (r.kind) {
    case SettingsRow::Kind::language:
      // Worked: with devtaps_ at 9, this tap raises it to 10, which reaches kDeveloperTaps, resets
      // it to 0 and inverts the stored flag; the first nine taps return none.
      if (currentLanguage == r.value) {
        if (++devtaps_ < kDeveloperTaps) return {};
        devtaps_ = 0;
        lastSave_ = defaults_.setBool(appkeys::kDeveloperModeEnabled,
                                      !defaults_.boolForKey(appkeys::kDeveloperModeEnabled));
        return {TapEffect::developerModeFlipped, {}};
      }
      devtaps_ = 0;
      return {TapEffect::changeLanguage, r.value};
    case SettingsRow::Kind::subscribed:
      return {TapEffect::openProvinceSelection, {}};
    case SettingsRow::Kind::action:
      return {TapEffect::performAction, r.text};
    case SettingsRow::Kind::header:
    case SettingsRow::Kind::toggle:
      return {};
  }
  return {};
}

SettingsModel::ToggleEffect SettingsModel::toggleChanged(const std::string& key, bool on) {
  lastSave_ = defaults_.setBool(key, on);
  // Keys are checked in this order; any other key, such as most developer switches, gives none.
  if (key == appkeys::kShowClosedPlaces) return ToggleEffect::reloadRestaurants;
  if (key == appkeys::kAnalyticsEnabled) return ToggleEffect::analytics;
  if (key == appkeys::kDevUpdateAlwaysEnabled) return ToggleEffect::reloadInfoScreen;
  return ToggleEffect::none;
}
