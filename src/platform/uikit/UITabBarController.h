// A tab bar controller: children shown one at a time, chosen in a tab bar.
//
// Models the platform's UITabBarController and UITabBar: the children (viewControllers) and
// their tab bar items, the selected child (its view fills the controller's view above the
// 49-point bar), the bar's items, selected item, hidden state and delegate. The controller is
// the delegate of its own bar: a user's tap on a tab (UserInput::tapTab) asks the controller's
// delegate shouldSelectViewController, selects the child (appearance callbacks for the leaving
// and arriving child when on screen), tells the delegate didSelectViewController, and then calls
// the bar delegate's didSelectItem. Selection by code (setSelectedIndex,
// setSelectedViewController) calls no delegate. Replacing the children keeps the selected child
// when it is still among them, else the selected index when still in range, else the first.
// Ownership: the controller owns its children; the delegates are not owned.
// Not modelled: the "More" tab, customising, tab bar appearance proxies.
// Thread contract: main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"

namespace platform {

class UITabBar;
class UITabBarController;

class UITabBarDelegate {
 public:
  virtual ~UITabBarDelegate() = default;
  virtual void didSelectItem(UITabBar& tabBar, UITabBarItem& item) {
    (void)tabBar;
    (void)item;
  }
};

class UITabBarControllerDelegate {
 public:
  virtual ~UITabBarControllerDelegate() = default;
  virtual bool shouldSelectViewController(UITabBarController& controller, UIViewController& child) {
    (void)controller;
    (void)child;
    return true;
  }
  virtual void didSelectViewController(UITabBarController& controller, UIViewController& child) {
    (void)controller;
    (void)child;
  }
};

class UITabBar : public UIView {
 public:
  explicit UITabBar(CGRect frame = CGRect::make(0, 519, 320, 49)) : UIView(frame) {}
  const std::vector<std::shared_ptr<UITabBarItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<UITabBarItem>> items) { items_ = std::move(items); }
  UITabBarItem* selectedItem() const { return selected_; }
  void setSelectedItem(UITabBarItem* item) { selected_ = item; }
  UITabBarDelegate* delegate() const { return delegate_; }
  void setDelegate(UITabBarDelegate* delegate) { delegate_ = delegate; }
  const std::optional<UIColor>& barTintColor() const { return barTint_; }
  void setBarTintColor(std::optional<UIColor> c) { barTint_ = std::move(c); }

 private:
  std::vector<std::shared_ptr<UITabBarItem>> items_;
  UITabBarItem* selected_ = nullptr;  // one of items_
  UITabBarDelegate* delegate_ = nullptr;
  std::optional<UIColor> barTint_;
};

class UITabBarController : public UIViewController, public UITabBarDelegate {
 public:
  UITabBarController();

  const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const {
    return childViewControllers();
  }
  void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers,
                          bool animated = false);
  // -1 when there are no children.
  int selectedIndex() const { return selectedIndex_; }
  void setSelectedIndex(int index);
  std::shared_ptr<UIViewController> selectedViewController() const;
  void setSelectedViewController(const UIViewController* controller);

  UITabBar& tabBar() { return *tabBar_; }
  UITabBarControllerDelegate* delegate() const { return delegate_; }
  void setDelegate(UITabBarControllerDelegate* delegate) { delegate_ = delegate; }

  // What a user's tap on the tab at `index` does (UserInput::tapTab checks it first).
  void userSelectTab(int index);

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  bool shouldAutomaticallyForwardAppearanceMethods() const override { return false; }
  std::vector<std::shared_ptr<UIViewController>> childViewControllersForAppearance() const override;

 private:
  void select(int index, bool fromUser);
  void updateBar();

  std::shared_ptr<UITabBar> tabBar_;
  int selectedIndex_ = -1;
  UITabBarControllerDelegate* delegate_ = nullptr;
};

}  // namespace platform
