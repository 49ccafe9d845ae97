// The list of entries of the side menu: a logo row, then one row per destination (search, map,
// my places, notifications while that developer switch was on when the menu loaded, info,
// settings).
//
// The decisions (rows, titles, icons, the highlight, what a tap means) live in SideMenuRows.
// The highlighted destination is drawn in semibold type with the full icon, the others in light
// type with the thin icon. A tap on a destination moves the highlight, flashes the row and, on
// the next turn of the main queue, tells the menu delegate where to go; a tap on the logo asks
// the search screen for its discover tab and goes back to it. Titles follow every language
// change and go into the markup escaped.
// Embedded by the side-menu screen as its first child ("Main", "side-menu-view-controller").
// Thread contract: main thread only.
// Ownership: the menu delegate is held weakly (it is the side-menu screen, which owns this table).
#pragma once

#include <memory>
#include <string>

#include "app/SideMenuDelegate.h"
#include "app/SideMenuRows.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UITableViewController.h"

class RichString;

namespace platform {
class NSUserDefaults;
}

class SideMenuTableViewController : public platform::UITableViewController {
 public:
  static constexpr double kFlashDuration = 0.4;
  static constexpr const char* kFlashAnimationName = "cell-bg";

  SideMenuTableViewController();
  ~SideMenuTableViewController() override;

  platform::NSUserDefaults& defaults() const { return defaults_; }
  std::shared_ptr<SideMenuDelegate> menuDelegate() const { return menuDelegate_.lock(); }
  void setMenuDelegate(const std::shared_ptr<SideMenuDelegate>& delegate) {
    menuDelegate_ = delegate;
  }
  const std::shared_ptr<const RichString>& R() const { return R_; }
  SideMenuRows& menuRows() { return rows_; }
  platform::NSIndexPath selectedRowIndexPath() const {
    return platform::NSIndexPath::indexPathForRow(static_cast<int>(rows_.selectedRow()), 0);
  }

  void viewDidLoad() override;
  void localize();

  int numberOfRowsInSection(platform::UITableView& table, int section) override;
  std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(
      platform::UITableView& table, const platform::NSIndexPath& indexPath) override;
  void didSelectRowAtIndexPath(platform::UITableView& table,
                               const platform::NSIndexPath& indexPath) override;

  void makeFull(platform::UITableViewCell& cell, const platform::NSIndexPath& indexPath);
  void makeThin(platform::UITableViewCell& cell, const platform::NSIndexPath& indexPath);
  void tellMenuToLoad(const std::string& rowName);
  void simulateTapOnSearch();

 private:
  void draw(platform::UITableViewCell& cell, const platform::NSIndexPath& indexPath,
            bool highlighted);

  platform::NSUserDefaults& defaults_;
  std::weak_ptr<SideMenuDelegate> menuDelegate_;
  const std::shared_ptr<const RichString> R_;
  SideMenuRows rows_;
  platform::ObserverToken languageObserver_;
};
