#include "browse/DescubreTableViewController.h"

int DescubreTableViewController::numberOfRowsInSection(platform::UITableView&, int) {
  return 0;
}
