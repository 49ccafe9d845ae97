// The walkthrough's second page (page 2 of the paging shell, xWalkthroughPageViewController.h):
// a start button that takes the person back to the first screen of the navigation controller
// holding the page (animated); outside a navigation controller the button does nothing.
// Nothing in the app shows it; the storyboard "Walkthrough" holds it as "walkthrough-page2".
// Thread contract: main thread only.
// Ownership: the outlet is a weak reference into the page's view.
#pragma once

#include <memory>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIViewController.h"
#include "updates/PagedViewController.h"

class xWTPage2ViewController : public platform::UIViewController, public PagedViewController {
 public:
  // Outlet.
  std::weak_ptr<platform::UIButton> startButton;

  int pageno() const override { return 2; }
  void startButtonTouched();
};
