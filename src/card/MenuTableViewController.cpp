#include "card/MenuTableViewController.h"

#include "platform/foundation/Localization.h"

void MenuTableViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  setTitle(platform::Localization::shared().localized("lugar_menu"));
}
