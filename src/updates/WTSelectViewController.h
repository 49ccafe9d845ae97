// The walkthrough's select screen: asks how to obtain the guide, by download or by copying it
// into the app's Documents through file sharing, and tells the first page.
// Thread contract: main thread only.
// Ownership: the walkthrough delegate (the first page, which owns this screen) is held weakly;
// the outlets are weak references into the view.
#pragma once

#include <memory>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewController.h"
#include "updates/WalkthroughDelegate.h"

class WTSelectViewController : public platform::UIViewController {
 public:
  // Outlets.
  std::weak_ptr<platform::UILabel> captionLabel;
  std::weak_ptr<platform::UILabel> downloadLabel;
  std::weak_ptr<platform::UILabel> itunesLabel;

  std::shared_ptr<WalkthroughDelegate> walkthroughDelegate() const { return delegate_.lock(); }
  void setWalkthroughDelegate(const std::shared_ptr<WalkthroughDelegate>& d) { delegate_ = d; }

  void viewDidLoad() override;
  virtual void localize();
  void downloadButtonTouched();
  void iTunesButtonTouched();

 private:
  std::weak_ptr<WalkthroughDelegate> delegate_;
  platform::ObserverToken languageObserver_;
};
