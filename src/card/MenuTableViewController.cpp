/*
 * Shows one place's menu as a table whose dish lists open and close. viewDidLoad reads the menu
 * once for rid, dresses the title label and back button, opens the first menu section and ties
 * localize to language changes. Table section 0 holds the description, and table section s holds
 * menu section s - 1. The section count, row count, cell and tap methods all read openSections, so
 * a tap changes that set before it inserts or deletes rows inside one update block.
 */
#include "card/MenuTableViewController.h"

#include "core/MainThreadObserver.h"
#include "database/Restaurants.h"
#include "database/SearchText.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UINavigationController.h"
#include "ui/Globals.h"
#include "ui/IconFont.h"
#include "ui/OpaqueNavigationBar.h"

using platform::NSIndexPath;
using platform::UITableView;

namespace {

// Gives text to the label with this tag in the cell; when no label answers to the tag, the cell is
// left as it was.
void setTaggedText(platform::UITableViewCell& cell, int tag, const std::string& text) {
  if (auto label = cell.viewWithTagAs<platform::UILabel>(tag)) label->setText(text);
}

}  // namespace

MenuTableViewController::MenuTableViewController()
    : titleLabel(std::make_shared<platform::UILabel>()) {}

MenuTableViewController::~MenuTableViewController() = default;

void MenuTableViewController::viewDidLoad() {
  UITableViewController::viewDidLoad();
  // menu_ may stay null, so every data-source method tests it before it reads sections.
  menu_ = Restaurants::shared()->menu(rid);
  // Two fixed decimals: a price of 7.5 is shown as "7.50".
  fmt_.setPositiveFormat("0.00");
  UITableView& table = tableView();
  table.setRowHeight(platform::UITableViewAutomaticDimension);
  table.setEstimatedRowHeight(kEstimatedRowHeight);

  titleLabel->setFont(Globals::lightFont());
  titleLabel->setTextAlignment(platform::NSTextAlignment::center);
  titleLabel->setTextColor(platform::UIColor::whiteColor());
  navigationItem().setTitleView(titleLabel);

  // The back button is dressed only when the scene supplies one: the back glyph plus three spaces,
  // drawn in the icon font, with close as its action.
  if (auto item = navigationItem().leftBarButtonItem()) {
    item->setTitle(std::string(IconFont::back) + "   ");
    platform::NSAttributes attributes;
    attributes.font = Globals::iconFont();
    item->setTitleTextAttributes(attributes, platform::UIControlState::normal);
    item->setTarget(this, &MenuTableViewController::close);
  }
  // Menu section 0, which is table section 1, starts open.
  openSections.insert(0);
  // The token keeps the observation alive as long as the controller; the direct call sets the
  // title before any language change arrives.
  languageObserver_ = observeOnMain(platform::Localization::kLanguageChangeNotification, *this,
                                    &MenuTableViewController::localize);
  localize();
}

void MenuTableViewController::localize() {
  titleLabel->setText(platform::Localization::shared().localized("menu_title"));
  titleLabel->sizeToFit();
}

void MenuTableViewController::viewWillAppear(bool animated) {
  UITableViewController::viewWillAppear(animated);
  showOpaqueNavigationBar(*this);
}

void MenuTableViewController::close() {
  if (platform::UINavigationController* nav = navigationController())
    nav->popViewControllerAnimated(true);
}

int MenuTableViewController::numberOfSectionsInTableView(UITableView&) {
  // One more section than the menu has, for the description: a menu of 3 sections gives 4 table
  // sections.
  return menu_ ? static_cast<int>(menu_->sections.size()) + 1 : 1;
}

int MenuTableViewController::numberOfRowsInSection(UITableView&, int section) {
  if (!menu_) return 0;
  if (section == 0) return 1;
  // Table section 3 maps to menu section 2.
  const auto index = static_cast<size_t>(section - 1);
  if (index >= menu_->sections.size()) return 0;
  // A closed section shows only its header; an open one shows the header plus one row per dish, so
  // 5 dishes give 6 rows.
  if (!openSections.contains(section - 1)) return 1;
  return 1 + static_cast<int>(menu_->sections[index]->entries.size());
}

std::shared_ptr<platform::UITableViewCell> MenuTableViewController::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
  // With no menu, a plain blank cell is returned.
  if (!menu_) return std::make_shared<platform::UITableViewCell>();
  if (indexPath.section == 0) {
    auto cell = table.dequeueReusableCellWithIdentifier("menu-desc-cell", indexPath);
    // An empty description leaves the label empty instead of showing a bare "* ".
    setTaggedText(*cell, 1, menu_->desc.empty() ? std::string() : "* " + menu_->desc);
    return cell;
  }
  const int index = indexPath.section - 1;
  const MenuSection& section = *menu_->sections[static_cast<size_t>(index)];
  if (indexPath.row == 0) {
    auto cell = table.dequeueReusableCellWithIdentifier("menu-header-cell", indexPath);
    setTaggedText(*cell, 1, search_text::uppercased(section.name));
    // The second label shows the collapse glyph while the section is open and the expand glyph
    // while it is closed.
    setTaggedText(*cell, 2, openSections.contains(index) ? IconFont::collapse : IconFont::expand);
    return cell;
  }
  // Row 0 is the header, so row r shows dish r - 1.
  const auto& [name, price] = section.entries[static_cast<size_t>(indexPath.row - 1)];
  auto cell = table.dequeueReusableCellWithIdentifier("menu-entry-cell", indexPath);
  setTaggedText(*cell, 1, name);
  // A price of 0 or less leaves the price label blank, and so does a price the formatter cannot
  // format.
  setTaggedText(*cell, 2, price > 0 ? fmt_.stringFromNumber(price).value_or("") : std::string());
  return cell;
}

void MenuTableViewController::didSelectRowAtIndexPath(UITableView& table,
                                                      const NSIndexPath& indexPath) {
  // Only the header rows of menu sections react; taps on the description or on a dish do nothing.
  if (!menu_ || indexPath.section < 1 || indexPath.row != 0) return;
  const int index = indexPath.section - 1;
  const auto count = menu_->sections[static_cast<size_t>(index)]->entries.size();
  table.beginUpdates();
  std::vector<NSIndexPath> rows;
  // Index paths of every dish row under this header: 3 dishes give rows 1, 2 and 3 of the tapped
  // section.
  for (size_t r = 1; r <= count; ++r) rows.push_back({indexPath.section, static_cast<int>(r)});
  if (!openSections.contains(index)) {
    // The set changes before the insert, so numberOfRowsInSection already returns the new count
    // when the table checks it at endUpdates.
    openSections.insert(index);
    table.insertRowsAtIndexPaths(rows, platform::UITableViewRowAnimation::top);
    // The delayed block holds the table only weakly and checks that the section still exists
    // before it scrolls.
    std::weak_ptr<UITableView> weakTable = tableViewPointer();
    const NSIndexPath header = indexPath;
    platform::mainQueue().asyncAfter(kScrollDelay, [weakTable, header] {
      auto tableNow = weakTable.lock();
      if (tableNow && header.section < tableNow->numberOfSections())
        tableNow->scrollToRowAtIndexPath(header, platform::UITableViewScrollPosition::top, true);
    });
  } else {
    openSections.erase(index);
    table.deleteRowsAtIndexPaths(rows, platform::UITableViewRowAnimation::top);
  }
  // The header is reloaded so that its glyph matches the new open or closed state.
  table.reloadRowsAtIndexPaths({indexPath}, platform::UITableViewRowAnimation::none);
  table.endUpdates();
}
