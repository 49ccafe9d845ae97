#include "card/MyPlacesViewController.h"

#include <algorithm>

#include "app/AppDelegate.h"
#include "app/AppKeys.h"
#include "app/SideMenuViewController.h"
#include "card/MyPlacesLists.h"
#include "database/Restaurants.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/services/SideMenuContainer.h"
#include "ui/MenuButton.h"

namespace {

constexpr const char* kListTitles[] = {"save_myplaces_favorite", "save_myplaces_visited",
                                       "save_myplaces_tovisit"};

}  // namespace

MyPlacesViewController::~MyPlacesViewController() {
  if (auto table = tableView.lock(); table && table->dataSource() == this)
    table->setDataSource(nullptr);
}

void MyPlacesViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  dressMenuButton(*this, &MyPlacesViewController::showMenu);
  if (auto table = tableView.lock()) table->setDataSource(this);
}

void MyPlacesViewController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  auto restaurants = Restaurants::shared();
  auto& defaults = platform::NSUserDefaults::standardUserDefaults();
  for (size_t i = 0; i < kMyPlacesLists.size(); ++i) {
    names_[i].clear();
    for (int64_t rid : readMyPlacesList(defaults, kMyPlacesLists[i])) {
      auto brief = restaurants->brief(rid);
      if (brief && !brief->name.empty()) names_[i].push_back(brief->name);
    }
    std::sort(names_[i].begin(), names_[i].end());
  }
  if (auto table = tableView.lock()) table->reloadData();
}

void MyPlacesViewController::showMenu() {
  if (auto delegate = appDelegate()) delegate->showSideMenu(true);
}

void MyPlacesViewController::exploreButtonTouched() {
  platform::NSNotificationCenter::defaultCenter().post(appkeys::kMyPlacesExploreNotification);
  auto delegate = appDelegate();
  if (!delegate || !delegate->drawer()) return;
  if (auto menu = std::dynamic_pointer_cast<SideMenuViewController>(
          delegate->drawer()->menuViewController()))
    menu->goToDiscover();
}

int MyPlacesViewController::numberOfSectionsInTableView(platform::UITableView&) {
  return int(names_.size());
}

int MyPlacesViewController::numberOfRowsInSection(platform::UITableView&, int section) {
  return int(names_[size_t(section)].size());
}

std::shared_ptr<platform::UITableViewCell> MyPlacesViewController::cellForRowAtIndexPath(
    platform::UITableView& table, const platform::NSIndexPath& indexPath) {
  auto cell = table.dequeueReusableCellWithIdentifier("my-place-cell", indexPath);
  cell->textLabel().setText(names_[size_t(indexPath.section)][size_t(indexPath.row)]);
  return cell;
}

std::optional<std::string> MyPlacesViewController::titleForHeaderInSection(platform::UITableView&,
                                                                           int section) {
  if (names_[size_t(section)].empty()) return std::nullopt;
  return platform::Localization::shared().localized(kListTitles[section]);
}
