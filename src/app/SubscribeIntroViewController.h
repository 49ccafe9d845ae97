// The SMS-subscription invitation: explains the offer; the user declines ("not now") or goes on
// to the province selection (the storyboard segue "show-province-selection").
//
// Appearing marks the invitation as seen ("subscription-screen-seen"), so launch does not show
// it again by itself. The invitation passes the province selection's finish and cancel on to its
// own delegate unchanged and never dismisses itself: its delegate decides.
// Thread contract: main thread only.
// Ownership: the delegate is held weakly (it owns or outlives this screen: a strong reference
// would make a cycle); the outlets are weak references into the view.
#pragma once

#include <memory>
#include <set>

#include "app/SubscribeProvincesDelegate.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewController.h"

class SubscribeIntroViewController : public platform::UIViewController,
                                     public SubscribeProvincesDelegate {
 public:
  static constexpr const char* kProvinceSelectionSegue = "show-province-selection";

  // Outlets.
  std::weak_ptr<platform::UILabel> introLabel;
  std::weak_ptr<platform::UIButton> notNowButton;
  std::weak_ptr<platform::UIButton> yeahSureButton;

  std::shared_ptr<SubscribeProvincesDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<SubscribeProvincesDelegate>& delegate) {
    delegate_ = delegate;
  }

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void prepareForSegue(platform::UIStoryboardSegue& segue, const std::any& sender) override;
  void localize();

  // The not-now button.
  void cancelButtonTouched();

  void provinceSelectionDidFinish(const std::set<int64_t>& provinces) override;
  void provinceSelectionDidCancel() override;

  platform::UIStatusBarStyle preferredStatusBarStyle() const override {
    return platform::UIStatusBarStyle::lightContent;
  }

 private:
  std::weak_ptr<SubscribeProvincesDelegate> delegate_;
  platform::ObserverToken languageObserver_;
};
