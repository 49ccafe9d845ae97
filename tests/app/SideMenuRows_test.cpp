/*
 * Tests the side menu's row model: which rows load with or without notifications, how titles,
 * glyphs and the badge are drawn, how a tap moves the highlight, and how row names map to
 * destinations. Titles show as "?" until localize() supplies them. The highlight is kept in the
 * model, so localizing again leaves it where it was.
 */
#include "app/SideMenuRows.h"

#include <gtest/gtest.h>

namespace {

std::string keyShown(const std::string& key) {
  return "<" + key + ">";
}

// Each row as the table draws it: "b:title:glyph" (highlighted) or "r:title:glyph", the badge
// as "+badge"; the logo as "logo".
std::string drawn(const SideMenuRows& rows) {
  // Produces one token per row, joined by single spaces, with the logo row as a bare word.
  std::string out;
  for (std::size_t i = 0; i < rows.count(); ++i) {
    if (!out.empty()) out += " ";
    if (rows.isLogo(i)) {
      out += "logo";
      continue;
    }
    SideMenuRows::Entry e = rows.entry(i);
    out += (e.highlighted ? "b:" : "r:") + e.title + ":" + e.glyph.value_or("") +
           (e.badgeShown ? "+badge" : "");
  }
  return out;
}

TEST(SideMenuRows, RowsWithAndWithoutTheNotificationsEntry) {
  SideMenuRows plain;
  plain.load(false);
  EXPECT_EQ(plain.rows(),
            (std::vector<std::string>{"logo", "browse", "map", "myplaces", "info", "settings"}));
  SideMenuRows withNotifications;
  withNotifications.load(true);
  EXPECT_EQ(withNotifications.rows(),
            (std::vector<std::string>{"logo", "browse", "map", "myplaces", "notifications", "info",
                                      "settings"}));
}

TEST(SideMenuRows, StartsWithBrowseHighlightedAndTitlesFromTheTable) {
  SideMenuRows rows;
  rows.load(true);
  // Browse starts highlighted, and only the notifications row carries the badge.
  EXPECT_EQ(drawn(rows), "logo b:?:8 r:?:E r:?:A r:?:B+badge r:?:D r:?:C");
  rows.localize(keyShown);
  EXPECT_EQ(drawn(rows),
            "logo b:<sidemenu_search>:8 r:<sidemenu_map>:E r:<sidemenu_myplaces>:A "
            "r:<sidemenu_notifications>:B+badge r:<sidemenu_info>:D r:<sidemenu_settings>:C");
}

TEST(SideMenuRows, TapMovesTheHighlightAndNamesTheRow) {
  SideMenuRows rows;
  rows.load(false);
  // The tap reports which row was highlighted before and names the tapped row. The glyphs of both
  // rows switch to their other form, as the "H" and "n" show.
  SideMenuRows::Tap tap = rows.tap(2);
  EXPECT_FALSE(tap.logo);
  EXPECT_EQ(tap.previous, 1u);
  EXPECT_EQ(tap.rowName, "map");
  EXPECT_EQ(drawn(rows), "logo r:?:H b:?:n r:?:A r:?:D r:?:C");

  // Tapping the highlighted row still reports it, so the caller can navigate again.
  tap = rows.tap(2);  // the highlighted row again: dispatched again
  EXPECT_EQ(tap.previous, 2u);
  EXPECT_EQ(tap.rowName, "map");

  // The logo is reported as the logo, and the highlight stays on map.
  tap = rows.tap(0);  // the logo: highlight stays
  EXPECT_TRUE(tap.logo);
  EXPECT_EQ(rows.selectedRow(), 2u);
}

TEST(SideMenuRows, LanguageChangeKeepsTheHighlight) {
  SideMenuRows rows;
  rows.load(false);
  rows.localize(keyShown);
  rows.tap(5);
  // Dropping the first nine characters turns "sidemenu_settings" into "settings", and settings
  // stays highlighted across the change.
  rows.localize([](const std::string& key) { return key.substr(9); });
  EXPECT_EQ(drawn(rows), "logo r:search:H r:map:E r:myplaces:A r:info:D b:settings:3");
}

TEST(SideMenuRows, MissingTitlesAndGlyphsAndDestinations) {
  SideMenuRows rows;
  rows.setRows({"logo", "browse", "mystery"});
  rows.load(false);
  // An unknown row name gets a "?" title and no glyph.
  EXPECT_EQ(drawn(rows), "logo b:?:8 r:?:");
  EXPECT_EQ(sideMenuDestination("browse"), SideMenuDestination::search);
  EXPECT_EQ(sideMenuDestination("map"), SideMenuDestination::map);
  EXPECT_EQ(sideMenuDestination("myplaces"), SideMenuDestination::myPlaces);
  EXPECT_EQ(sideMenuDestination("info"), SideMenuDestination::info);
  EXPECT_EQ(sideMenuDestination("settings"), SideMenuDestination::settings);
  // The notifications row and the logo map to no destination.
  EXPECT_EQ(sideMenuDestination("notifications"), std::nullopt);
  EXPECT_EQ(sideMenuDestination("logo"), std::nullopt);
}

}  // namespace
