// The province chooser's navigation controller: it carries the chooser's delegate.
//
// The presenter sets provincesDelegate (held strongly, for as long as the chooser lives) and the
// transition before presenting; the chooser's table reaches the delegate through it.
// Thread contract: main thread only.
#pragma once

#include <memory>

#include "browse/ProvincesSelectorDelegate.h"
#include "platform/uikit/UINavigationController.h"

class ProvincesNavigationViewController : public platform::UINavigationController {
 public:
  using UINavigationController::UINavigationController;

  std::shared_ptr<ProvincesSelectorDelegate> provincesDelegate;

  platform::UIStatusBarStyle preferredStatusBarStyle() const override {
    return platform::UIStatusBarStyle::lightContent;
  }
};
