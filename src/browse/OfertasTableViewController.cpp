#include "browse/OfertasTableViewController.h"

int OfertasTableViewController::numberOfRowsInSection(platform::UITableView&, int) {
  return 0;
}
