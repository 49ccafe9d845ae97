#include "updates/InfoTableViewController.h"

#include "app/AppDelegate.h"
#include "ui/MenuButton.h"

void InfoTableViewController::viewDidLoad() {
  UITableViewController::viewDidLoad();
  dressMenuButton(*this, &InfoTableViewController::showMenu);
  reloadObserver_ = platform::NSNotificationCenter::defaultCenter().addObserver(
      "ZarbutoReloadInfoScreen", nullptr, [this](const platform::NSNotification&) { reload(); });
}

void InfoTableViewController::reload() {
  ++reloads_;
  tableView().reloadData();
}

void InfoTableViewController::showMenu() {
  if (auto delegate = appDelegate()) delegate->showSideMenu(true);
}
