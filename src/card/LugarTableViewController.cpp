#include "card/LugarTableViewController.h"

void LugarTableViewController::viewDidLoad() {
  UITableViewController::viewDidLoad();
  if (restInfo) setTitle(restInfo->name);
}
