/*
 * Implements the window. Construction hides the window and registers it with the shared
 * application; destruction unregisters it. setRootViewController swaps the view tree in a fixed
 * order: dismiss the old tree's presentations, load the new view, begin both appearance
 * transitions, detach the old view, install the new view, then end both transitions. setHidden
 * sends the root's appear or disappear pair. Key status and the next responder come from the
 * application.
 */
#include "platform/uikit/UIWindow.h"

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"

namespace platform {

UIWindow::UIWindow(CGRect frame) : UIView(frame) {
  // The base setter is called so the window starts hidden without the override's root appearance
  // callbacks.
  UIView::setHidden(true);
  UIApplication::sharedApplication().registerWindow(this);
}

UIWindow::~UIWindow() {
  UIApplication::sharedApplication().unregisterWindow(this);
}

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller) {
  requireMainThread("UIWindow::setRootViewController");
  // Setting the current root again is a no-op, so no appearance callbacks repeat.
  if (controller == root_) return;
  auto old = root_;
  // Appearance callbacks go out only while the window is shown; a hidden window swaps roots
  // silently.
  const bool visible = !isHidden();
  if (old && old->presented_) old->dismissViewControllerAnimated(false);
  // The new view is loaded before its will-appear callback.
  if (controller) controller->view();
  if (visible && old) old->beginAppearanceTransition(false, false);
  if (visible && controller) controller->beginAppearanceTransition(true, false);
  // The old view is detached only while it is still a direct subview of this window.
  if (old && old->view_ && old->view_->superview() == this) old->view_->removeFromSuperview();
  root_ = std::move(controller);
  // The old first responder may belong to the departing tree.
  firstResponder_.reset();
  if (root_) {
    auto& view = root_->view();
    view->setFrame(bounds());
    view->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                              UIViewAutoresizing::flexibleHeight);
    // Index 0 keeps the root view beneath anything else already in the window.
    insertSubviewAtIndex(view, 0);
  }
  if (visible && old) old->endAppearanceTransition();
  if (visible && root_) root_->endAppearanceTransition();
}

UIScreen* UIWindow::screen() const {
  return &UIScreen::mainScreen();
}

void UIWindow::makeKeyAndVisible() {
  makeKeyWindow();
  setHidden(false);
}

void UIWindow::makeKeyWindow() {
  UIApplication::sharedApplication().setKeyWindow(this);
}

bool UIWindow::isKeyWindow() const {
  return UIApplication::sharedApplication().keyWindow() == this;
}

void UIWindow::setHidden(bool hidden) {
  // An unchanged value returns early, so the root never gets a duplicate appear or disappear pair.
  if (hidden == isHidden()) return;
  UIView::setHidden(hidden);
  if (!root_) return;
  root_->beginAppearanceTransition(!hidden, false);
  root_->endAppearanceTransition();
}

bool UIWindow::setFirstResponder(UIResponder* responder) {
  if (!responder) {
    firstResponder_.reset();
    return true;
  }
  // Only a responder owned by a shared_ptr has a live weak_from_this; any other is refused.
  auto weak = responder->weak_from_this();
  if (weak.expired()) return false;
  firstResponder_ = weak;
  return true;
}

UIResponder* UIWindow::nextResponder() const {
  return &UIApplication::sharedApplication();
}

std::shared_ptr<UIViewController> UIWindow::topmostViewController() const {
  auto c = root_;
  while (c && c->presentedViewController()) c = c->presentedViewController();
  return c;
}

}  // namespace platform
