/*
 * Drives the side menu's table from a SideMenuRows value: viewDidLoad loads the rows and titles,
 * cellForRowAtIndexPath draws each cell from rows_.entry, and didSelectRowAtIndexPath routes a tap
 * through rows_.tap. The highlight lives only in rows_, so the previous and tapped cells are
 * redrawn by hand to keep visible cells in step without a reload. The chosen destination reaches
 * the weakly held menu delegate through tellMenuToLoad on a later main-queue turn. Titles are
 * rendered as markup with the R_ styles "b" (semibold) and "r" (light).
 */
#include "app/SideMenuTableViewController.h"

#include "app/AppDelegate.h"
#include "app/AppKeys.h"
#include "app/SideMenuViewController.h"
#include "core/MainThreadObserver.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/SideMenuContainer.h"
#include "platform/uikit/UILabel.h"
#include "text/MarkupEscaping.h"
#include "text/RichString.h"
#include "text/StringParser.h"

using platform::NSIndexPath;
using platform::UIColor;

SideMenuTableViewController::SideMenuTableViewController()
    : defaults_(platform::NSUserDefaults::standardUserDefaults()),
      R_(RichString::make({"b { font-name: OpenSans-Semibold; font-size: 15; }",
                           "r { font-name: OpenSans-Light; font-size: 15; }"})) {}

SideMenuTableViewController::~SideMenuTableViewController() = default;

void SideMenuTableViewController::viewDidLoad() {
  UITableViewController::viewDidLoad();
  tableView().setRowHeight(platform::UITableViewAutomaticDimension);
  tableView().setEstimatedRowHeight(80);
  // The notifications switch is read only here, so changing it later does not change the rows of
  // this already loaded menu.
  rows_.load(defaults_.boolForKey(appkeys::kDevEnableNotifications));
  languageObserver_ = observeOnMain(platform::Localization::kLanguageChangeNotification, *this,
                                    &SideMenuTableViewController::localize);
  // Observing first and then localizing fills the titles now and again on each language change;
  // each pass reloads the whole table.
  localize();
}

void SideMenuTableViewController::localize() {
  rows_.localize(
      [](const std::string& key) { return platform::Localization::shared().localized(key); });
  tableView().reloadData();
}

int SideMenuTableViewController::numberOfRowsInSection(platform::UITableView&, int) {
  return static_cast<int>(rows_.count());
}

std::shared_ptr<platform::UITableViewCell> SideMenuTableViewController::cellForRowAtIndexPath(
    platform::UITableView& table, const NSIndexPath& indexPath) {
  if (rows_.isLogo(indexPath.row))
    return table.dequeueReusableCellWithIdentifier("Logo Cell", indexPath);
  auto cell = table.dequeueReusableCellWithIdentifier("Entry Cell", indexPath);
  cell->contentView().setBackgroundColor(UIColor::clearColor());
  const SideMenuRows::Entry entry = rows_.entry(indexPath.row);
  // The badge label (tag 3) is hidden first because cells are reused; only the notifications row
  // shows it again, with the fixed text and rounded corners.
  if (auto badge = cell->viewWithTagAs<platform::UILabel>(3)) {
    badge->setHidden(true);
    if (entry.badgeShown) {
      badge->layer().setCornerRadius(SideMenuRows::kBadgeCornerRadius);
      badge->setClipsToBounds(true);
      badge->setText(std::string(SideMenuRows::kBadgeText));
      badge->setHidden(false);
    }
  }
  draw(*cell, indexPath, entry.highlighted);
  return cell;
}

void SideMenuTableViewController::makeFull(platform::UITableViewCell& cell,
                                           const NSIndexPath& indexPath) {
  draw(cell, indexPath, true);
}

void SideMenuTableViewController::makeThin(platform::UITableViewCell& cell,
                                           const NSIndexPath& indexPath) {
  draw(cell, indexPath, false);
}

void SideMenuTableViewController::draw(platform::UITableViewCell& cell,
                                       const NSIndexPath& indexPath, bool highlighted) {
  const SideMenuRows::Entry entry = rows_.entry(indexPath.row, highlighted);
  const char* tag = highlighted ? "b" : "r";
  // The title is escaped so characters such as '<' in a translation cannot open a tag; e.g. a
  // highlighted title "Info" becomes <body><b>Info</b></body>.
  const std::string markup =
      std::string("<body><") + tag + ">" + escapeForMarkup(entry.title) + "</" + tag + "></body>";
  if (auto title = cell.viewWithTagAs<platform::UILabel>(1))
    title->setAttributedText(StringParser::render(markup, R_));
  if (auto icon = cell.viewWithTagAs<platform::UILabel>(2)) icon->setText(entry.glyph);
}

void SideMenuTableViewController::didSelectRowAtIndexPath(platform::UITableView& table,
                                                          const NSIndexPath& indexPath) {
  if (rows_.isLogo(indexPath.row)) {
    platform::NSNotificationCenter::defaultCenter().post(appkeys::kMyPlacesExploreNotification);
    auto delegate = appDelegate();
    if (delegate && delegate->drawer()) {
      if (auto menu = std::dynamic_pointer_cast<SideMenuViewController>(
              delegate->drawer()->menuViewController()))
        menu->goToSearch();
    }
    return;
  }
  auto tappedCell = table.cellForRowAtIndexPath(indexPath);
  // The previous cell is looked up before rows_.tap moves selectedRow_, since afterwards
  // selectedRowIndexPath would point at the tapped row. When either cell is not available, only
  // the stored highlight changes and the row takes its look when cellForRowAtIndexPath next draws
  // it.
  auto previousCell = table.cellForRowAtIndexPath(selectedRowIndexPath());
  const SideMenuRows::Tap tap = rows_.tap(indexPath.row);
  if (previousCell && tap.previous)
    makeThin(*previousCell, NSIndexPath::indexPathForRow(static_cast<int>(*tap.previous), 0));
  if (tappedCell) {
    makeFull(*tappedCell, indexPath);
    platform::UIView& background = tappedCell->contentView();
    background.setBackgroundColor(UIColor::whiteColor().colorWithAlphaComponent(0.2));
    // The tapped row's background starts at 20% white and animates to clear over kFlashDuration
    // (0.4 s), giving a short flash.
    platform::UIView::setAnimationsEnabled(true);
    platform::UIView::beginAnimations(kFlashAnimationName);
    platform::UIView::setAnimationDuration(kFlashDuration);
    background.setBackgroundColor(UIColor::whiteColor().colorWithAlphaComponent(0));
    platform::UIView::commitAnimations();
  }
  std::weak_ptr<UIResponder> weakSelf = weak_from_this();
  // The destination call waits a main-queue turn so the redraw and flash are set up first; the
  // weak pointer skips it if this table is gone by then, and the row name is copied into the
  // closure.
  platform::mainQueue().async([weakSelf, this, name = tap.rowName] {
    if (weakSelf.lock()) tellMenuToLoad(name);
  });
}

void SideMenuTableViewController::tellMenuToLoad(const std::string& rowName) {
  auto delegate = menuDelegate_.lock();
  auto destination = sideMenuDestination(rowName);
  // Nothing happens when the delegate is gone or the row names no destination, e.g.
  // "notifications".
  if (!delegate || !destination) return;
  switch (*destination) {
    case SideMenuDestination::search:
      delegate->goToSearch();
      break;
    case SideMenuDestination::map:
      delegate->goToMap();
      break;
    case SideMenuDestination::myPlaces:
      delegate->goToMyPlaces();
      break;
    case SideMenuDestination::info:
      delegate->goToInfo();
      break;
    case SideMenuDestination::settings:
      delegate->goToSettings();
      break;
  }
}

void SideMenuTableViewController::simulateTapOnSearch() {
  // Row 1 is "browse" in the default order, so this highlights search and, through the delegate,
  // goes to it.
  didSelectRowAtIndexPath(tableView(), NSIndexPath::indexPathForRow(1, 0));
}
