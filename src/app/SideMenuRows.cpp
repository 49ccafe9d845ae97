/*
 * Describes the side menu's rows as names in order and resolves each name through three name-keyed
 * maps (titles, thin glyphs, full glyphs) filled from one static table. load must run before entry
 * finds any glyph, and localize before it finds any title; until then entries read "?" with no
 * glyph. tap moves the stored highlight that entry(row) compares against.
 */
#include "app/SideMenuRows.h"

#include <algorithm>

#include "ui/IconFont.h"

namespace {

struct RowInfo {
  const char* name;
  const char* titleKey;
  const char* thinGlyph;
  const char* fullGlyph;
};

// Destinations with their title keys and icon glyphs (thin, full) of the icon font.
constexpr RowInfo kRowInfos[] = {
    {"browse", "sidemenu_search", IconFont::search, IconFont::searchFull},
    {"map", "sidemenu_map", IconFont::map, IconFont::mapFull},
    {"myplaces", "sidemenu_myplaces", IconFont::myPlaces, IconFont::myPlacesFull},
    {"notifications", "sidemenu_notifications", IconFont::notifications,
     IconFont::notificationsFull},
    {"info", "sidemenu_info", IconFont::info, IconFont::infoFull},
    {"settings", "sidemenu_settings", IconFont::settings, IconFont::settingsFull},
};

}  // namespace

// Only five names map; "notifications" and "logo" give nothing, so a tap on them reaches no
// destination.
std::optional<SideMenuDestination> sideMenuDestination(const std::string& rowName) {
  if (rowName == "browse") return SideMenuDestination::search;
  if (rowName == "map") return SideMenuDestination::map;
  if (rowName == "myplaces") return SideMenuDestination::myPlaces;
  if (rowName == "info") return SideMenuDestination::info;
  if (rowName == "settings") return SideMenuDestination::settings;
  return std::nullopt;
}

SideMenuRows::SideMenuRows() : rows_{"logo", "browse", "map", "myplaces", "info", "settings"} {}

void SideMenuRows::load(bool showNotifications) {
  if (showNotifications)
    rows_.insert(rows_.begin() + std::min<std::size_t>(4, rows_.size()), "notifications");
  for (const RowInfo& info : kRowInfos) {
    rowThinIcons_[info.name] = info.thinGlyph;
    rowFullIcons_[info.name] = info.fullGlyph;
  }
}

void SideMenuRows::localize(const std::function<std::string(const std::string& key)>& localized) {
  for (const RowInfo& info : kRowInfos) rowText_[info.name] = localized(info.titleKey);
}

SideMenuRows::Entry SideMenuRows::entry(std::size_t row, bool highlighted) const {
  const std::string& name = rows_.at(row);
  Entry out;
  auto title = rowText_.find(name);
  out.title = title == rowText_.end() ? "?" : title->second;
  // Highlighted rows take the full glyph map, others the thin one; a name missing from the chosen
  // map leaves glyph empty.
  const auto& icons = highlighted ? rowFullIcons_ : rowThinIcons_;
  if (auto glyph = icons.find(name); glyph != icons.end()) out.glyph = glyph->second;
  out.highlighted = highlighted;
  out.badgeShown = name == "notifications";
  return out;
}

SideMenuRows::Tap SideMenuRows::tap(std::size_t row) {
  Tap out;
  if (isLogo(row)) {
    out.logo = true;
    return out;
  }
  // previous is set for every destination tap, even when the same row is tapped twice.
  out.previous = selectedRow_;
  selectedRow_ = row;
  out.rowName = rows_.at(row);
  return out;
}
