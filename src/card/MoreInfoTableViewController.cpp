#include "card/MoreInfoTableViewController.h"

#include "platform/foundation/Localization.h"

void MoreInfoTableViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  setTitle(platform::Localization::shared().localized("lugar_moreinfo"));
}
