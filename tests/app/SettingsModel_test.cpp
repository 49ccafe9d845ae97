/*
 * Tests the settings model with no views involved. It builds rows from the standard user defaults,
 * turns each row into a described cell for a given language and subscription state, and interprets
 * taps and switch changes. populateCells must run before rows() or cell() reflect the current
 * defaults, so tests that change developer mode populate again before counting rows. Cells and
 * rows are compared through their test::describe text.
 */
#include "app/SettingsModel.h"

#include <gtest/gtest.h>

#include "app/AppKeys.h"
#include "platform/foundation/NSUserDefaults.h"
#include "support/ScopedContainer.h"
#include "support/SettingsDescriptions.h"

namespace {

using platform::NSUserDefaults;
using Effect = SettingsModel::TapEffect;
using Toggle = SettingsModel::ToggleEffect;

// Wrapping keys instead of translating them makes each title in the expected strings name the key
// it was looked up with.
std::string localized(const std::string& key) {
  return "<" + key + ">";
}

class SettingsModelTest : public testing::Test {
 protected:
  NSUserDefaults& defaults() { return NSUserDefaults::standardUserDefaults(); }

  // Every cell, described, for the language and subscription state given.
  std::vector<std::string> cells(const std::string& language, bool subscribed = false) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < model_.rows().size(); ++i)
      out.push_back(test::describe(model_.cell(i, language, subscribed, localized)));
    return out;
  }
  // When nothing matches, records a failure that does not stop the test and returns row 0, so a
  // wrong description surfaces as a failure rather than a crash.
  std::size_t rowOf(const std::string& described) {
    for (std::size_t i = 0; i < model_.rows().size(); ++i)
      if (test::describe(model_.rows()[i]) == described) return i;
    ADD_FAILURE() << "no row " << described;
    return 0;
  }

  test::ScopedContainer container_;
  SettingsModel model_{NSUserDefaults::standardUserDefaults()};
};

TEST_F(SettingsModelTest, CellsShowTheChosenLanguageAndTheStoredSwitches) {
  defaults().setBool(appkeys::kShowClosedPlaces, true);
  // Passing true adds the notifications header and the subscription row, which is why this list
  // has nine cells.
  model_.populateCells(true, localized);
  EXPECT_EQ(
      cells("en"),
      (std::vector<std::string>{
          "settings-header-cell|<settings_header_language>",
          "settings-language-cell|f:notChosen|Español:notChosen|leadPrototype",
          "settings-language-cell|e:chosen|English:chosen|lead0",
          "settings-header-cell|<settings_header_notifications>",
          "settings-subscribed-cell|<settings_receive_notifications>|<settings_subscribed_no>:"
          "subscribedNo",
          "settings-header-cell|<settings_header_places_out_of_service>",
          "settings-toggle-cell|<settings_show_closed_places>|switch show-closed-places on",
          "settings-header-cell|<settings_analytics>",
          "settings-toggle-cell|<settings_enable_analytics>|switch analytics-enabled off",
      }));
  // With Spanish in use the chosen mark moves to the Spanish row, and passing subscribed as true
  // shows the yes text on the subscription row.
  EXPECT_EQ(cells("es", true)[1], "settings-language-cell|e:chosen|Español:chosen|leadPrototype");
  EXPECT_EQ(cells("es", true)[2], "settings-language-cell|f:notChosen|English:notChosen|lead0");
  EXPECT_EQ(cells("es", true)[4],
            "settings-subscribed-cell|<settings_receive_notifications>|<settings_subscribed_yes>:"
            "subscribedYes");
  // A language that is neither marks no row.
  EXPECT_EQ(cells("fr")[2], "settings-language-cell|f:notChosen|English:notChosen|lead0");
}

TEST_F(SettingsModelTest, RegisteredDefaultsShowUntilSetAndUnknownKeysShowOff) {
  defaults().registerDefaults({{appkeys::kAnalyticsEnabled, true}});
  model_.populateCells(false, localized);
  // The registered default of true shows as on even though nothing was set. The show-closed switch
  // has no stored or registered value and shows as off; without the subscription rows it sits at
  // index 4.
  EXPECT_EQ(cells("en").back(),
            "settings-toggle-cell|<settings_enable_analytics>|switch analytics-enabled on");
  EXPECT_EQ(cells("en")[4],
            "settings-toggle-cell|<settings_show_closed_places>|switch show-closed-places off");
}

TEST_F(SettingsModelTest, DeveloperActionsAreDarkExceptDeleteInRed) {
  defaults().setBool(appkeys::kDeveloperModeEnabled, true);
  model_.populateCells(false, localized);
  std::vector<std::string> all = cells("en");
  // The seven base rows plus the developer header, five developer switches and four actions make
  // 17.
  ASSERT_EQ(all.size(), 17u);
  EXPECT_EQ(std::vector<std::string>(all.end() - 4, all.end()),
            (std::vector<std::string>{
                "settings-action-cell|User Defaults:darkText",
                "settings-action-cell|Build FTS Index:darkText",
                "settings-action-cell|Clear NSURL Cache:darkText",
                "settings-action-cell|Delete Database:red",
            }));
}

TEST_F(SettingsModelTest, TenTapsOnTheLanguageInUseFlipDeveloperMode) {
  model_.populateCells(false, localized);
  const std::size_t english = rowOf("language(English,en)");
  const std::size_t spanish = rowOf("language(Español,es)");
  const std::size_t toggle = rowOf("toggle(<settings_show_closed_places>,show-closed-places)");
  const std::size_t header = 0;

  // Nine taps, then the other language: the language changes and the count restarts.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(model_.tap(english, "en").effect, Effect::none);
  SettingsModel::Tap change = model_.tap(spanish, "en");
  EXPECT_EQ(change.effect, Effect::changeLanguage);
  EXPECT_EQ(change.value, "es");
  // Changing the language resets the counter, so the nine earlier taps on English do not count
  // toward the Spanish ones.
  EXPECT_EQ(model_.devtaps(), 0);

  // Ten taps on the new language, with taps on other rows between them, turn developer mode on.
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(model_.tap(spanish, "es").effect, Effect::none);
    // Taps on the header row and on a switch row between the language taps leave the count alone,
    // as the devtaps value of 9 shows.
    model_.tap(i % 2 ? toggle : header, "es");
  }
  EXPECT_EQ(model_.devtaps(), 9);
  EXPECT_FALSE(defaults().boolForKey(appkeys::kDeveloperModeEnabled));
  // The tenth tap flips developer mode in the defaults and resets the count, but the rows only
  // grow to 17 after populateCells runs again.
  EXPECT_EQ(model_.tap(spanish, "es").effect, Effect::developerModeFlipped);
  EXPECT_TRUE(defaults().boolForKey(appkeys::kDeveloperModeEnabled));
  EXPECT_EQ(model_.devtaps(), 0);
  model_.populateCells(false, localized);
  EXPECT_EQ(model_.rows().size(), 17u);

  // Ten more turn it off again.
  for (int i = 0; i < 9; ++i) model_.tap(spanish, "es");
  EXPECT_EQ(model_.tap(spanish, "es").effect, Effect::developerModeFlipped);
  EXPECT_FALSE(defaults().boolForKey(appkeys::kDeveloperModeEnabled));
  model_.populateCells(false, localized);
  // Ten more taps flip developer mode back. Populating again gives the seven base rows because
  // populateCells is told the phone cannot subscribe.
  EXPECT_EQ(model_.rows().size(), 7u);
}

TEST_F(SettingsModelTest, TapsOnTheSubscriptionRowAndTheActions) {
  defaults().setBool(appkeys::kDeveloperModeEnabled, true);
  model_.populateCells(true, localized);
  EXPECT_EQ(model_.tap(rowOf("subscribed"), "en").effect, Effect::openProvinceSelection);
  for (const char* action :
       {"user-defaults", "build-fts-index", "clear-nsurl-cache", "delete-database"}) {
    SettingsModel::Tap tap = model_.tap(rowOf(std::string("action(") + action + ")"), "en");
    EXPECT_EQ(tap.effect, Effect::performAction);
    EXPECT_EQ(tap.value, action);
  }
}

TEST_F(SettingsModelTest, SwitchesStoreTheirValueAndSayWhatFollows) {
  // Each key is written both on and off, and the returned effect depends only on the key, not on
  // the value.
  struct Case {
    std::string key;
    Toggle effect;
  } cases[] = {
      {"show-closed-places", Toggle::reloadRestaurants},
      {"analytics-enabled", Toggle::analytics},
      {"dev-update-always-enabled", Toggle::reloadInfoScreen},
      {"dev-enable-notifications", Toggle::none},
      {"dev-enable-opinions", Toggle::none},
      {"dev-keep-old-dbs", Toggle::none},
      {"dev-enable-subscribe", Toggle::none},
  };
  for (const Case& c : cases) {
    for (bool on : {true, false}) {
      EXPECT_EQ(model_.toggleChanged(c.key, on), c.effect) << c.key;
      // The stored value is compared as a plist boolean, so a value of any other type would fail
      // here.
      EXPECT_EQ(defaults().objectForKey(c.key), platform::PlistValue(on)) << c.key;
    }
  }
}

}  // namespace
