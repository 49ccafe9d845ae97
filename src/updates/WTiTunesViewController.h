// The walkthrough's copy-in screen: four instructions for putting the guide file into the app's
// Documents through file sharing, a spinner while the app waits for it, a status line, and a
// cancel button; once the database object has opened a copied-in guide, a checkmark and the
// start button.
//
// Each appearance starts a new attempt loop (LoadRestaurantsOperation.h) and listens for its
// "RestaurantsLoaded" only. The status line says what the latest attempt saw: the file still
// arriving, or why the file in Documents is not taken (it does not read with the guide key, or
// it is incomplete or damaged); it is empty while no file is there and once a guide is open.
// Cancel tells the first page, stops the spinner and cancels the loop.
// Thread contract: main thread only.
// Ownership: the walkthrough delegate (the first page, which owns this screen) is held weakly;
// the current operation is shared with its queue; outlets are weak references into the view.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewController.h"
#include "text/RichString.h"
#include "updates/CopyInWatch.h"
#include "updates/LoadRestaurantsOperation.h"
#include "updates/WalkthroughDelegate.h"

class WTiTunesViewController : public platform::UIViewController {
 public:
  WTiTunesViewController();
  ~WTiTunesViewController() override;

  // Outlets.
  std::weak_ptr<platform::UIActivityIndicatorView> activityIndicator;
  std::weak_ptr<platform::UILabel> checkmark;
  std::weak_ptr<platform::UIButton> startButton;
  std::weak_ptr<platform::UIButton> cancelButton;
  std::weak_ptr<platform::UILabel> step1;
  std::weak_ptr<platform::UILabel> step2;
  std::weak_ptr<platform::UILabel> step3;
  std::weak_ptr<platform::UILabel> step4;
  std::weak_ptr<platform::UILabel> statusLabel;

  std::shared_ptr<WalkthroughDelegate> walkthroughDelegate() const { return delegate_.lock(); }
  void setWalkthroughDelegate(const std::shared_ptr<WalkthroughDelegate>& d) { delegate_ = d; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  virtual void localize();
  void restaurantsLoaded();
  // Shows what an attempt saw in the status line.
  void showAttempt(const CopyInWatch::Outcome& outcome);

  // The buttons.
  void startButtonTouched();
  void cancelTouched();

  const std::shared_ptr<LoadRestaurantsOperation>& loadOperation() const { return operation_; }

 private:
  void notificationReceived(const void* operation);

  const std::shared_ptr<const RichString> R_;
  std::weak_ptr<WalkthroughDelegate> delegate_;
  std::shared_ptr<LoadRestaurantsOperation> operation_;
  CopyInWatch::Outcome lastOutcome_;
  platform::ObserverToken languageObserver_;
  platform::ObserverToken loadedObserver_;
};
