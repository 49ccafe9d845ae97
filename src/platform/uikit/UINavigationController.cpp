/*
 * Funnels push, pop, pop-to and setViewControllers into transition, which builds a StackChange by
 * comparing the old stack with the new one. takeStack replaces the child list at once and sends
 * the will-move calls, and showTopView inserts the new top's view. Then either finishChange runs
 * at once, or animateChange slides the views and keeps the finishing step in pendingFinish_. A new
 * transition, viewWillAppear and viewWillDisappear all run that pending step first, so only one
 * animated change is pending at a time. The bar's items are rebuilt from the stack on every
 * change, and appearance calls are forwarded by hand to the top controller alone.
 */
#include "platform/uikit/UINavigationController.h"

#include <algorithm>

#include "platform/uikit/UIKitInternal.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIView.h"

namespace platform {

namespace {

// Compares raw pointers, so it asks whether this exact instance is in the list, not an equal one;
// an empty list gives false.
bool contains(const std::vector<std::shared_ptr<UIViewController>>& list,
              const UIViewController* c) {
  return std::any_of(list.begin(), list.end(), [&](const auto& x) { return x.get() == c; });
}

}  // namespace

// The bar exists from construction, so items can be set on it before the view loads; loadView
// places it in the view later.
UINavigationController::UINavigationController() : bar_(std::make_shared<UINavigationBar>()) {}

UINavigationController::UINavigationController(std::shared_ptr<UIViewController> root)
    : UINavigationController() {
  // A null root is skipped and leaves the stack empty, while pushViewController itself raises on
  // null. This push runs while the object is still being constructed, which is why transition
  // accepts an empty weak_from_this.
  if (root) pushViewController(std::move(root), false);
}

UINavigationController::~UINavigationController() = default;

std::shared_ptr<UIViewController> UINavigationController::topViewController() const {
  const auto& stack = childViewControllers();
  return stack.empty() ? nullptr : stack.back();
}

std::shared_ptr<UIViewController> UINavigationController::visibleViewController() const {
  auto top = topViewController();
  // A presented controller comes before the stack's top; with neither, the result is null.
  if (auto presented = presentedViewController()) return presented;
  return top;
}

void UINavigationController::pushViewController(std::shared_ptr<UIViewController> controller,
                                                bool animated) {
  requireMainThread("UINavigationController::pushViewController");
  // All checks come before any state changes, so a rejected push leaves the stack and parents as
  // they were.
  if (!controller) {
    raiseException(
        kNSInvalidArgumentException,
        "Application tried to push a nil view controller on target " + debugDescription() + ".");
  }
  // dynamic_cast also rejects any subclass of UINavigationController.
  if (dynamic_cast<UINavigationController*>(controller.get())) {
    raiseException(kNSInvalidArgumentException, "Pushing a navigation controller is not supported");
  }
  if (contains(viewControllers(), controller.get())) {
    raiseException(kNSInvalidArgumentException,
                   "Pushing the same view controller instance more than once is not supported (" +
                       controller->debugDescription() + ")");
  }
  // A controller whose parent is still this one passes this check even when it is not in the
  // stack, for example one popped by an animation that has not finished.
  if (controller->parentViewController() && controller->parentViewController() != this) {
    raiseException(
        kNSInvalidArgumentException,
        "child view controller:" + controller->debugDescription() +
            " should have parent view controller:" + debugDescription() +
            " but actual parent is:" + controller->parentViewController()->debugDescription());
  }
  // The stack is copied so takeStack can compare the old and new stacks; passing true makes this a
  // push, so the new top slides in from the trailing edge.
  auto stack = viewControllers();
  stack.push_back(std::move(controller));
  transition(std::move(stack), animated, true);
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated) {
  requireMainThread("UINavigationController::popViewControllerAnimated");
  auto stack = viewControllers();
  // With zero or one controller nothing is popped and null is returned, so the root is never
  // removed here.
  if (stack.size() < 2) return nullptr;
  auto popped = stack.back();
  stack.pop_back();
  transition(std::move(stack), animated, false);
  return popped;
}

std::vector<std::shared_ptr<UIViewController>>
UINavigationController::popToRootViewControllerAnimated(bool animated) {
  auto stack = viewControllers();
  // Pops everything above the first controller and returns it bottom first: stack [A,B,C] returns
  // {B,C}.
  if (stack.size() < 2) return {};
  return popToViewController(stack.front().get(), animated);
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToViewController(
    const UIViewController* controller, bool animated) {
  requireMainThread("UINavigationController::popToViewController");
  auto stack = viewControllers();
  auto it = std::find_if(stack.begin(), stack.end(),
                         [&](const auto& c) { return c.get() == controller; });
  // Nothing happens when the controller is absent or already on top. Stack [A,B,C,D] with
  // controller B returns {C,D} and leaves [A,B].
  if (it == stack.end() || it + 1 == stack.end()) return {};
  std::vector<std::shared_ptr<UIViewController>> popped(it + 1, stack.end());
  stack.erase(it + 1, stack.end());
  transition(std::move(stack), animated, false);
  return popped;
}

void UINavigationController::setViewControllers(
    std::vector<std::shared_ptr<UIViewController>> controllers, bool animated) {
  requireMainThread("UINavigationController::setViewControllers");
  for (size_t i = 0; i < controllers.size(); ++i) {
    if (!controllers[i] || dynamic_cast<UINavigationController*>(controllers[i].get())) {
      raiseException(kNSInvalidArgumentException,
                     "setViewControllers: a controller is null or a navigation controller");
    }
    // Duplicates are found by comparing each entry with every earlier one.
    for (size_t j = 0; j < i; ++j) {
      if (controllers[j] == controllers[i]) {
        raiseException(kNSInvalidArgumentException,
                       "All view controllers in a navigation controller must be distinct");
      }
    }
  }
  // A push only when the new top is not in the current stack: [A] to [A,B] is a push, [A,B,C] to
  // [A,B] is not, and an empty list never is.
  const bool push = !controllers.empty() && !contains(viewControllers(), controllers.back().get());
  transition(std::move(controllers), animated, push);
}

void UINavigationController::finishPendingTransition() {
  if (!pendingFinish_) return;
  // The step is moved out and the member cleared before it runs, so a re-entrant call from inside
  // it, or a late animation completion, finds nothing pending.
  auto finish = std::move(pendingFinish_);
  pendingFinish_ = nullptr;
  finish();
}

void UINavigationController::transition(std::vector<std::shared_ptr<UIViewController>> stack,
                                        bool animated, bool push) {
  // A running animated change completes first, so its did-appear and did-move calls come before
  // this change's will calls.
  finishPendingTransition();
  // A strong reference for the whole call keeps this object alive if a callback drops its last
  // owner.
  auto keepAlive = weak_from_this().lock();  // empty while constructing
  // From here on viewControllers() returns the new stack, even while an animation is still
  // running.
  const StackChange change = takeStack(std::move(stack), animated, push);
  // The view is inserted only when this view is loaded; otherwise loadView installs the top
  // through installTopView.
  if (change.changesTop && isViewLoaded() && change.to) showTopView(change);
  if (change.changesTop && change.to && delegate_)
    delegate_->willShowViewController(*this, *change.to, change.animate);
  // Appearance calls go out only when the top changes and this view is on screen or appearing; the
  // old top hears "will" before the new one.
  if (change.changesTop && change.visible) {
    if (change.from) change.from->beginAppearanceTransition(false, change.animate);
    if (change.to) change.to->beginAppearanceTransition(true, change.animate);
  }
  // change.animate is false unless the change is animated, visible and changes the top, so
  // off-screen changes and changes that keep the same top finish synchronously.
  if (change.animate) {
    animateChange(change);
  } else {
    finishChange(change);
  }
}

UINavigationController::StackChange UINavigationController::takeStack(
    std::vector<std::shared_ptr<UIViewController>> stack, bool animated, bool push) {
  StackChange change;
  // A copy taken before children_ is replaced, so from, added and removed are measured against the
  // previous stack.
  const auto oldStack = viewControllers();
  change.from = oldStack.empty() ? nullptr : oldStack.back();
  change.to = stack.empty() ? nullptr : stack.back();
  // Membership is by pointer, so a controller in both stacks, even at another position, is neither
  // added nor removed: [A,B,C] to [A,D] adds D and removes B and C.
  for (auto& c : stack) {
    if (!contains(oldStack, c.get())) change.added.push_back(c);
  }
  for (auto& c : oldStack) {
    if (!contains(stack, c.get())) change.removed.push_back(c);
  }
  for (auto& c : change.added) {
    c->willMoveToParentViewController(this);
    // parent_ is set now, but a removed controller's parent is cleared only in finishChange, so a
    // popped controller keeps it until the change ends.
    c->parent_ = this;
    c->movingToParent_ = true;
  }
  for (auto& c : change.removed) {
    c->willMoveToParentViewController(nullptr);
    c->movingFromParent_ = true;
  }
  children_ = std::move(stack);
  // The bar's items follow the new stack before any delegate or appearance call.
  updateBarItems();
  change.push = push;
  // Pointer comparison: a new stack with the same top swaps no views and sends no appearance or
  // delegate calls.
  change.changesTop = change.from != change.to;
  change.visible =
      isViewLoaded() && (isAppeared() || appearanceState() == AppearanceState::appearing);
  change.animate = animated && change.visible && change.changesTop;
  return change;
}

void UINavigationController::showTopView(const StackChange& change) {
  auto& toView = change.to->view();
  // The frame is reset to the container's bounds even when the view is already inside it; the
  // flexible mask makes it follow later resizes.
  toView->setFrame(viewIfLoaded()->bounds());
  toView->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                              UIViewAutoresizing::flexibleHeight);
  if (toView->superview() == viewIfLoaded()) return;
  // A pop uncovers the new top from below the old one; a push lays it below the bar.
  UIView* fromView = change.from ? change.from->viewIfLoaded() : nullptr;
  // On a pop the new top goes under the old view, which is still in place, so the old one can
  // slide off over it. Otherwise, or when the old view is not in the container, the new top goes
  // directly under the bar so the bar stays in front.
  const bool belowFrom = !change.push && fromView && fromView->superview() == viewIfLoaded();
  viewIfLoaded()->insertSubviewBelowSubview(toView, belowFrom ? fromView : bar_.get());
}

void UINavigationController::animateChange(const StackChange& change) {
  // Events are ignored until pendingFinish_ runs, whether the slide ends or a new transition
  // forces it; that step ends the ignoring.
  uikit_internal::beginIgnoringInteractionEvents();
  // The step holds this and a copy of the change, including strong references to the two tops and
  // to the added and removed controllers.
  pendingFinish_ = [this, change] {
    uikit_internal::endIgnoringInteractionEvents();
    finishChange(change);
  };
  // Each animation gets a serial; a completion whose serial is old, because a later transition has
  // already finished this change, does nothing.
  const uint64_t serial = ++transitionSerial_;
  std::weak_ptr<UIResponder> weakSelf = weak_from_this();
  const CGFloat width = viewIfLoaded()->bounds().width();
  const bool push = change.push;
  auto fromView = change.from ? change.from->viewIfLoaded() : nullptr;
  auto toView = change.to ? change.to->viewIfLoaded() : nullptr;
  // A push starts the new top one width to the right: with width 320 it starts at x=320 and slides
  // to 0, while the old top moves to x=-320/3, about -106.7.
  if (push && toView) toView->setFrame(viewIfLoaded()->bounds().offsetBy(width, 0));
  UIView::animateWithDuration(
      kNavigationTransitionDuration, 0, UIViewAnimationOptions::none,
      [&] {
        if (push) {
          if (toView) toView->setFrame(viewIfLoaded()->bounds());
          if (fromView) fromView->setFrame(viewIfLoaded()->bounds().offsetBy(-width / 3, 0));
        } else {
          // A pop slides the old top off to x=width; the new top is already at the bounds after
          // showTopView.
          if (fromView) fromView->setFrame(viewIfLoaded()->bounds().offsetBy(width, 0));
          if (toView) toView->setFrame(viewIfLoaded()->bounds());
        }
      },
      [weakSelf, serial](bool) {
        // The cast holds because weakSelf came from this navigation controller; if that object is
        // gone, lock gives null and nothing runs.
        auto self = std::static_pointer_cast<UINavigationController>(weakSelf.lock());
        if (self && self->transitionSerial_ == serial) self->finishPendingTransition();
      });
}

void UINavigationController::finishChange(const StackChange& change) {
  const auto& from = change.from;
  const auto& to = change.to;
  // The old top's view is removed only while it is still in this view and the old top is not the
  // current top.
  if (change.changesTop && from && from->viewIfLoaded() &&
      from->viewIfLoaded()->superview() == viewIfLoaded() && from != topViewController()) {
    from->viewIfLoaded()->removeFromSuperview();
  }
  if (change.changesTop && change.visible) {
    if (from) from->endAppearanceTransition();
    if (to) to->endAppearanceTransition();
  }
  for (auto& c : change.removed) {
    c->movingFromParent_ = false;
    // The parent is cleared only while it still points here and the controller is not in the
    // current stack.
    if (c->parent_ == this && !contains(viewControllers(), c.get())) c->parent_ = nullptr;
    c->didMoveToParentViewController(nullptr);
  }
  for (auto& c : change.added) {
    c->movingToParent_ = false;
    // did-move comes after the appearance calls have ended, for added and removed controllers
    // alike.
    c->didMoveToParentViewController(this);
  }
  // The delegate hears didShow last, after every appearance and parent callback of this change.
  if (change.changesTop && to && delegate_)
    delegate_->didShowViewController(*this, *to, change.animate);
}

void UINavigationController::updateBarItems() {
  std::vector<std::shared_ptr<UINavigationItem>> items;
  // Bottom-first order matches the stack, so the bar's top item is the top controller's navigation
  // item; the bar gets a fresh list each time.
  for (auto& c : viewControllers()) items.push_back(c->navigationItemPointer());
  bar_->setItems(std::move(items));
}

void UINavigationController::installTopView() {
  auto top = topViewController();
  // With an empty stack the view holds only the bar.
  if (!top) return;
  auto& topView = top->view();
  topView->setFrame(viewIfLoaded()->bounds());
  topView->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                               UIViewAutoresizing::flexibleHeight);
  viewIfLoaded()->insertSubviewBelowSubview(topView, bar_.get());
}

void UINavigationController::loadView() {
  const CGRect bounds = UIScreen::mainScreen().bounds();
  auto view = std::make_shared<UIView>(bounds);
  // The bar is 44 high, 20 from the top and as wide as the screen: a 320-wide screen gives
  // (0,20,320,44).
  bar_->setFrame(CGRect::make(0, 20, bounds.width(), 44));
  bar_->setAutoresizingMask(UIViewAutoresizing::flexibleWidth);
  // barHidden_ may have been set before the view loaded, so it is applied here.
  bar_->setHidden(barHidden_);
  view->addSubview(bar_);
  setView(view);
  installTopView();
}

void UINavigationController::setNavigationBarHidden(bool hidden, bool animated) {
  // The flag changes at once even when animated; the bar's hidden state is changed inside a 0.2 s
  // animation block.
  barHidden_ = hidden;
  if (animated) {
    UIView::animateWithDuration(0.2, [&] { bar_->setHidden(hidden); });
  } else {
    bar_->setHidden(hidden);
  }
}

std::vector<std::shared_ptr<UIViewController>>
UINavigationController::childViewControllersForAppearance() const {
  // Only the top controller, or nothing when the stack is empty, gets appearance calls forwarded
  // by the system.
  auto top = topViewController();
  if (!top) return {};
  return {top};
}

void UINavigationController::viewWillAppear(bool animated) {
  // A running push or pop finishes first, so the top's earlier appearance calls end before this
  // one begins.
  finishPendingTransition();
  if (auto top = topViewController()) top->beginAppearanceTransition(true, animated);
}

void UINavigationController::viewDidAppear(bool animated) {
  (void)animated;
  // The did-calls only close the transition that the matching will-call opened on the top
  // controller.
  if (auto top = topViewController()) top->endAppearanceTransition();
}

void UINavigationController::viewWillDisappear(bool animated) {
  finishPendingTransition();
  if (auto top = topViewController()) top->beginAppearanceTransition(false, animated);
}

void UINavigationController::viewDidDisappear(bool animated) {
  (void)animated;
  if (auto top = topViewController()) top->endAppearanceTransition();
}

UIStatusBarStyle UINavigationController::preferredStatusBarStyle() const {
  auto top = topViewController();
  // With an empty stack the default status bar style and all orientations but upside down are
  // used.
  return top ? top->preferredStatusBarStyle() : UIStatusBarStyle::defaultStyle;
}

UIInterfaceOrientationMask UINavigationController::supportedInterfaceOrientations() const {
  auto top = topViewController();
  return top ? top->supportedInterfaceOrientations() : UIInterfaceOrientationMask::allButUpsideDown;
}

}  // namespace platform
