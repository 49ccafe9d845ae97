#include "updates/InfoTableViewController.h"

void InfoTableViewController::viewDidLoad() {
  UITableViewController::viewDidLoad();
  reloadObserver_ = platform::NSNotificationCenter::defaultCenter().addObserver(
      "ZarbutoReloadInfoScreen", nullptr, [this](const platform::NSNotification&) { reload(); });
}

void InfoTableViewController::reload() {
  ++reloads_;
  tableView().reloadData();
}
