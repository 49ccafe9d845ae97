// The decisions of the settings screen: its row list, what each cell shows, what a tap or a
// switch means, and the ten-tap rule that turns developer mode on and off.
//
// The screen keeps one model for its life. The list is rebuilt by populateCells (at load, on a
// language change, after developer mode flips); cells are filled from the list and from the
// current state (language, subscription, user defaults). Switches write their boolean user
// default at once. Ten consecutive taps on the row of the language already in use flip
// "developer-mode-enabled"; a tap on the other language restarts the count; other rows do not
// touch it. The count is not stored.
// Thread contract: main thread only. The user defaults object outlives the model.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/SettingsRow.h"
#include "platform/foundation/NSUserDefaults.h"

// What one cell of the settings table shows.
struct SettingsCell {
  // Text colours the code sets (the prototype's colour is kept where it says `prototype`).
  enum class Colour { prototype, chosen, notChosen, subscribedYes, subscribedNo, darkText, red };

  std::string identifier;  // the cell prototype
  std::string label1;      // the view with tag 1
  Colour label1Colour = Colour::prototype;
  std::optional<std::string> label2;  // the label with tag 2, when the row has one
  Colour label2Colour = Colour::prototype;
  std::optional<std::string> switchKey;  // toggles: the key the switch edits
  bool switchOn = false;
  // Language rows: the "shadow-leading-constraint" constants become 0 (English) or go back to
  // the prototype's value (any other language), so a reused cell is right.
  std::optional<bool> shadowLeadingZero;
};

class SettingsModel {
 public:
  static constexpr int kDeveloperTaps = 10;

  enum class TapEffect {
    none,                   // headers, switches, the language in use before the tenth tap
    developerModeFlipped,   // stored; rebuild the list and reload
    changeLanguage,         // value: the code (the count restarted)
    openProvinceSelection,  // the subscription row
    performAction,          // value: the action name
  };
  struct Tap {
    TapEffect effect = TapEffect::none;
    std::string value;
  };

  enum class ToggleEffect {
    none,
    reloadRestaurants,  // post "ZarbutoReloadRestaurants"
    analytics,          // set the reporter's opt-out to !on
    reloadInfoScreen,   // post "ZarbutoReloadInfoScreen"
  };

  using Localizer = std::function<std::string(const std::string& key)>;

  explicit SettingsModel(platform::NSUserDefaults& defaults) : defaults_(defaults) {}
  SettingsModel(const SettingsModel&) = delete;
  SettingsModel& operator=(const SettingsModel&) = delete;

  // Rebuilds the list: developer mode is read from the user defaults now.
  void populateCells(bool canSubscribe, const Localizer& localized);
  const std::vector<SettingsRow>& rows() const { return rows_; }

  int devtaps() const { return devtaps_; }
  void setDevtaps(int devtaps) { devtaps_ = devtaps; }

  // REQUIRES: row < rows().size().
  SettingsCell cell(std::size_t row, const std::string& currentLanguage, bool isSubscribed,
                    const Localizer& localized) const;
  // REQUIRES: row < rows().size(). A tap on the row; on the tenth tap on the language in use
  // developer mode is flipped in the user defaults.
  Tap tap(std::size_t row, const std::string& currentLanguage);
  // Stores the switch's state under its key and says what else must happen.
  ToggleEffect toggleChanged(const std::string& key, bool on);
  // What became of the last setting the model stored (a switch, developer mode); the screen
  // tells the person when it is not `stored`.
  platform::NSUserDefaults::SetResult lastSave() const { return lastSave_; }

 private:
  platform::NSUserDefaults& defaults_;
  std::vector<SettingsRow> rows_;
  int devtaps_ = 0;
  platform::NSUserDefaults::SetResult lastSave_ = platform::NSUserDefaults::SetResult::stored;
};
