// The rows of the side menu: which entries it lists, their titles and icons, which one is
// highlighted, and what a tap on a row means.
//
// Rows start as "logo", "browse", "map", "myplaces", "info", "settings" with "browse" (row 1)
// highlighted; "notifications" joins at row 4 when the developer switch for it was on when the
// menu loaded. The highlighted destination is drawn bold with the full form of its icon, the
// others light with the thin form.
// Thread contract: main thread only (a plain value owned by the side menu table).
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

enum class SideMenuDestination { search, map, myPlaces, info, settings };

// The destination of a row name; nothing for "logo", "notifications" and unknown names.
std::optional<SideMenuDestination> sideMenuDestination(const std::string& rowName);

class SideMenuRows {
 public:
  // What one destination row shows.
  struct Entry {
    std::string title;                 // the localised title, "?" when there is none
    std::optional<std::string> glyph;  // the icon glyph, nothing when the row has none
    bool highlighted = false;
    bool badgeShown = false;  // only the notifications row shows its badge
  };

  // The outcome of a tap.
  struct Tap {
    bool logo = false;                    // the logo row: explore, highlight unchanged
    std::optional<std::size_t> previous;  // destination rows: the row highlighted before
    std::string rowName;                  // destination rows: handed over after the tap
  };

  static constexpr const char* kBadgeText = "16";
  static constexpr double kBadgeCornerRadius = 10.0;

  SideMenuRows();

  // Once, when the menu's view loads: adds "notifications" when asked and fills the icon maps.
  void load(bool showNotifications);
  // Fills the titles of all six destinations (whether or not notifications is listed).
  void localize(const std::function<std::string(const std::string& key)>& localized);

  std::size_t count() const { return rows_.size(); }
  const std::vector<std::string>& rows() const { return rows_; }
  void setRows(std::vector<std::string> rows) { rows_ = std::move(rows); }
  const std::map<std::string, std::string>& rowText() const { return rowText_; }
  void setRowText(std::map<std::string, std::string> text) { rowText_ = std::move(text); }
  const std::map<std::string, std::string>& rowThinIcons() const { return rowThinIcons_; }
  void setRowThinIcons(std::map<std::string, std::string> icons) {
    rowThinIcons_ = std::move(icons);
  }
  const std::map<std::string, std::string>& rowFullIcons() const { return rowFullIcons_; }
  void setRowFullIcons(std::map<std::string, std::string> icons) {
    rowFullIcons_ = std::move(icons);
  }
  std::size_t selectedRow() const { return selectedRow_; }
  void setSelectedRow(std::size_t row) { selectedRow_ = row; }

  bool isLogo(std::size_t row) const { return row == 0; }
  // REQUIRES: row < count(). The row drawn highlighted or plain.
  Entry entry(std::size_t row, bool highlighted) const;
  // REQUIRES: row < count(). The row as the table draws it now.
  Entry entry(std::size_t row) const { return entry(row, row == selectedRow_); }

  // REQUIRES: row < count(). A tap: on a destination row the highlight moves to it.
  Tap tap(std::size_t row);

 private:
  std::vector<std::string> rows_;
  std::map<std::string, std::string> rowText_;
  std::map<std::string, std::string> rowThinIcons_;
  std::map<std::string, std::string> rowFullIcons_;
  std::size_t selectedRow_ = 1;
};
