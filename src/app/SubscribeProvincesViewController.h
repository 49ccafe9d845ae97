// The province selection of the SMS subscription: every province with a tick mark and, while the
// ticked set differs from the stored subscription, a finish button that composes the
// subscription message in the platform's SMS composer.
//
// The decisions (rows, ticks, the finish button, committing) live in ProvinceSelection; this
// screen shows them. Only a message the user actually sent changes the stored subscription,
// and only when it differs from it; then "ZarbutoUserSubscriptionChanged" is posted. The
// delegate is told of every finish and cancel, and removes the screen: it never dismisses
// itself. A guide without a subscription number opens no composer.
// Reached from the invitation ("show-province-selection") or pushed by the settings screen.
// Thread contract: main thread only.
// Ownership: the delegate is held weakly (it owns or outlives this screen); the database object
// is shared; outlets are weak references into the view.
#pragma once

#include <memory>
#include <set>

#include "app/ProvinceSelection.h"
#include "app/SubscribeProvincesDelegate.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/services/MFMessageComposeViewController.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

class Restaurants;
class RichString;

class SubscribeProvincesViewController : public platform::UIViewController,
                                         public platform::UITableViewDataSource,
                                         public platform::UITableViewDelegate,
                                         public platform::MFMessageComposeViewControllerDelegate {
 public:
  static constexpr double kFinishButtonAnimationDuration = 0.2;

  SubscribeProvincesViewController();
  ~SubscribeProvincesViewController() override;

  // Outlets.
  std::weak_ptr<platform::NSLayoutConstraint> headerHeightConstraint;
  std::weak_ptr<platform::UILabel> headerLabel;
  std::weak_ptr<platform::UILabel> selectAllLabel;
  std::weak_ptr<platform::UITableView> tableView;
  std::weak_ptr<platform::UIButton> finishButton;
  std::weak_ptr<platform::NSLayoutConstraint> finishButtonBottomConstraint;
  std::weak_ptr<platform::NSLayoutConstraint> finishButtonHeightConstraint;

  std::shared_ptr<SubscribeProvincesDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<SubscribeProvincesDelegate>& delegate) {
    delegate_ = delegate;
  }
  const std::shared_ptr<const RichString>& R() const { return R_; }
  const ProvinceSelection& selection() const { return selection_; }
  const std::set<int64_t>& currentSelection() const { return selection_.currentSelection(); }
  const std::set<int64_t>& pendingSelection() const { return selection_.pendingSelection(); }
  double originalHeaderHeight() const { return originalHeaderHeight_; }
  bool barWasHidden() const { return barWasHidden_; }

  // Lifecycle.
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void localize();

  // Table.
  int numberOfRowsInSection(platform::UITableView& table, int section) override;
  std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(
      platform::UITableView& table, const platform::NSIndexPath& indexPath) override;
  void didSelectRowAtIndexPath(platform::UITableView& table,
                               const platform::NSIndexPath& indexPath) override;

  // Actions.
  void selectAllTouched();
  void finishButtonTouched();
  void closeButtonTouched();

  void updateFinishButton();
  void subscribe(const std::set<int64_t>& provinces);
  // Stores the selection once the message is sent, and tells the delegate; what became of the
  // change (stored when nothing was to be stored).
  platform::NSUserDefaults::SetResult commitSubscription();

  // The composer's answer.
  void messageComposeViewControllerDidFinishWithResult(
      platform::MFMessageComposeViewController& composer,
      platform::MessageComposeResult result) override;

  platform::UIStatusBarStyle preferredStatusBarStyle() const override {
    return platform::UIStatusBarStyle::lightContent;
  }

 private:
  void moveFinishButton(bool show);

  std::weak_ptr<SubscribeProvincesDelegate> delegate_;
  const std::shared_ptr<const RichString> R_;
  const std::shared_ptr<Restaurants> restDB_;
  ProvinceSelection selection_;
  double originalHeaderHeight_ = 0;
  bool barWasHidden_ = false;
  platform::ObserverToken languageObserver_;
};
