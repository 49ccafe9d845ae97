/*
 * Manages a tab bar controller's children, the selected index and the tab bar that sits at the
 * bottom of its view. setViewControllers and select both keep the bar's items and the installed
 * child view in step with selectedIndex_. They bracket a change of child with appearance
 * transitions when the controller is on screen. The four view*Appear overrides forward appearance
 * only to the selected child, because automatic forwarding is turned off. User taps go through
 * userSelectTab, which adds the delegate veto and notifications that code-driven selection skips.
 */
#include "platform/uikit/UITabBarController.h"

#include <algorithm>

#include "platform/uikit/UIScreen.h"

namespace platform {

UITabBarController::UITabBarController() : tabBar_(std::make_shared<UITabBar>()) {
  tabBar_->setDelegate(this);
}

std::shared_ptr<UIViewController> UITabBarController::selectedViewController() const {
  const auto& children = viewControllers();
  // Returns nullptr for -1 and for any index past the current children.
  if (selectedIndex_ < 0 || size_t(selectedIndex_) >= children.size()) return nullptr;
  return children[size_t(selectedIndex_)];
}

void UITabBarController::setViewControllers(
    std::vector<std::shared_ptr<UIViewController>> controllers, bool animated) {
  (void)animated;
  requireMainThread("UITabBarController::setViewControllers");
  // Holds a strong reference when one exists, so callbacks that drop the last outside owner cannot
  // destroy the controller mid-call.
  auto keepAlive = weak_from_this().lock();
  auto previous = selectedViewController();
  const bool onScreen = isAppeared();
  // The new selection: the selected child when it stays, else the index when in range, else 0.
  int next = controllers.empty() ? -1 : 0;
  // Example: old children are A, B, C with C selected. Passing C, D selects index 0; passing D, E,
  // F keeps index 2; passing D alone selects 0; passing an empty list gives -1.
  auto it = std::find(controllers.begin(), controllers.end(), previous);
  if (it != controllers.end()) {
    next = int(it - controllers.begin());
  } else if (selectedIndex_ >= 0 && size_t(selectedIndex_) < controllers.size()) {
    next = selectedIndex_;
  }
  auto arriving = next >= 0 ? controllers[size_t(next)] : nullptr;
  const bool changes = arriving != previous;
  // The leaving child begins disappearing before any parent links change, and ends only after the
  // new child's view is in place.
  if (onScreen && changes && previous) previous->beginAppearanceTransition(false, false);
  // Walks a copy of children_, so the loop's range stays fixed whatever the calls inside do to the
  // list. Only controllers absent from the new list are detached, and their views are removed only
  // if this controller's view holds them.
  for (auto& old : std::vector(children_)) {
    if (std::find(controllers.begin(), controllers.end(), old) == controllers.end()) {
      old->willMoveToParentViewController(nullptr);
      if (old->viewIfLoaded() && old->viewIfLoaded()->superview() == viewIfLoaded()) {
        old->viewIfLoaded()->removeFromSuperview();
      }
      old->removeFromParentViewController();
    }
  }
  children_.clear();
  for (auto& c : controllers) {
    // Children that stay keep their parent link without move callbacks. A controller taken from
    // another parent is first detached from it.
    if (c->parent_ != this) {
      if (c->parent_) c->removeFromParentViewController();
      c->willMoveToParentViewController(this);
      c->parent_ = this;
      children_.push_back(c);
      c->didMoveToParentViewController(this);
    } else {
      children_.push_back(c);
    }
  }
  selectedIndex_ = next;
  // The bar's items are rebuilt in child order, so the bar's item index matches the child index.
  updateBar();
  // When the view is not loaded, nothing is installed here, because loadView places the selected
  // child when the view is made.
  if (isViewLoaded() && changes) {
    if (previous && previous->viewIfLoaded() &&
        previous->viewIfLoaded()->superview() == viewIfLoaded()) {
      previous->viewIfLoaded()->removeFromSuperview();
    }
    if (arriving) {
      if (onScreen) arriving->beginAppearanceTransition(true, false);
      auto& view = arriving->view();
      view->setFrame(viewIfLoaded()->bounds());
      view->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                UIViewAutoresizing::flexibleHeight);
      // The child goes below the tab bar, so the bar stays on top of the child's full-size view.
      viewIfLoaded()->insertSubviewBelowSubview(view, tabBar_.get());
    }
  }
  if (onScreen && changes && previous) previous->endAppearanceTransition();
  if (onScreen && changes && arriving) arriving->endAppearanceTransition();
}

void UITabBarController::updateBar() {
  std::vector<std::shared_ptr<UITabBarItem>> items;
  for (auto& c : viewControllers()) items.push_back(c->tabBarItemPointer());
  tabBar_->setItems(items);
  // A selection of -1 leaves the bar with no selected item.
  tabBar_->setSelectedItem(selectedIndex_ >= 0 ? items[size_t(selectedIndex_)].get() : nullptr);
}

void UITabBarController::setSelectedIndex(int index) {
  requireMainThread("UITabBarController::setSelectedIndex");
  // An out-of-range index is ignored silently.
  if (index < 0 || size_t(index) >= viewControllers().size()) return;
  select(index, false);
}

void UITabBarController::setSelectedViewController(const UIViewController* controller) {
  const auto& children = viewControllers();
  auto it = std::find_if(children.begin(), children.end(),
                         [&](const auto& c) { return c.get() == controller; });
  // A controller that is not a child is ignored.
  if (it != children.end()) select(int(it - children.begin()), false);
}

void UITabBarController::select(int index, bool fromUser) {
  auto keepAlive = weak_from_this().lock();
  // index must be in range, which callers check, and the bar's items mirror the children through
  // updateBar.
  auto arriving = viewControllers()[size_t(index)];
  // Only a user's tap can be vetoed, and a veto leaves both the selection and the bar unchanged.
  if (fromUser && delegate_ && !delegate_->shouldSelectViewController(*this, *arriving)) return;
  auto previous = selectedViewController();
  if (arriving != previous) {
    const bool onScreen = isAppeared();
    // Loads the arriving view before appearance begins, so its viewWillAppear sees a loaded view.
    if (isViewLoaded()) arriving->view();
    if (onScreen && previous) previous->beginAppearanceTransition(false, false);
    if (onScreen) arriving->beginAppearanceTransition(true, false);
    selectedIndex_ = index;
    if (isViewLoaded()) {
      if (previous && previous->viewIfLoaded()) previous->viewIfLoaded()->removeFromSuperview();
      auto& view = arriving->view();
      view->setFrame(viewIfLoaded()->bounds());
      view->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                UIViewAutoresizing::flexibleHeight);
      viewIfLoaded()->insertSubviewBelowSubview(view, tabBar_.get());
    }
    if (onScreen && previous) previous->endAppearanceTransition();
    if (onScreen) arriving->endAppearanceTransition();
  }
  // Also covers reselecting the current child, where the block above is skipped but the bar item
  // and the user notifications still apply.
  selectedIndex_ = index;
  tabBar_->setSelectedItem(tabBar_->items()[size_t(index)].get());
  if (fromUser) {
    if (delegate_) delegate_->didSelectViewController(*this, *arriving);
    if (tabBar_->delegate())
      tabBar_->delegate()->didSelectItem(*tabBar_, *tabBar_->items()[size_t(index)]);
  }
}

void UITabBarController::userSelectTab(int index) {
  if (index < 0 || size_t(index) >= viewControllers().size()) return;
  select(index, true);
}

void UITabBarController::loadView() {
  const CGRect bounds = UIScreen::mainScreen().bounds();
  auto view = std::make_shared<UIView>(bounds);
  // The bar is 49 points high at the bottom: on a 320 by 568 screen it spans y 519 to 568. A
  // flexible top margin keeps it pinned to the bottom when the view resizes.
  tabBar_->setFrame(CGRect::make(0, bounds.height() - 49, bounds.width(), 49));
  tabBar_->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                               UIViewAutoresizing::flexibleTopMargin);
  view->addSubview(tabBar_);
  setView(view);
  if (auto selected = selectedViewController()) {
    auto& child = selected->view();
    // The child fills the whole bounds, including the area under the bar.
    child->setFrame(bounds);
    child->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                               UIViewAutoresizing::flexibleHeight);
    view->insertSubviewBelowSubview(child, tabBar_.get());
  }
}

std::vector<std::shared_ptr<UIViewController>>
UITabBarController::childViewControllersForAppearance() const {
  // Only the selected child takes part in appearance, so hidden tabs receive no appearance
  // callbacks.
  auto selected = selectedViewController();
  if (!selected) return {};
  return {selected};
}

void UITabBarController::viewWillAppear(bool animated) {
  if (auto c = selectedViewController()) c->beginAppearanceTransition(true, animated);
}
void UITabBarController::viewDidAppear(bool) {
  if (auto c = selectedViewController()) c->endAppearanceTransition();
}
void UITabBarController::viewWillDisappear(bool animated) {
  if (auto c = selectedViewController()) c->beginAppearanceTransition(false, animated);
}
void UITabBarController::viewDidDisappear(bool) {
  if (auto c = selectedViewController()) c->endAppearanceTransition();
}

}  // namespace platform
