/*
 * A process-wide edit menu whose reset hook, registered on first access, clears its items, shown
 * items, target and visibility. setMenuVisible(true) recomputes the shown items from the key
 * window's first responder. userTapItem searches only those items, so a change to the items takes
 * effect at the next show.
 */
#include "platform/uikit/UIMenuController.h"

#include <mutex>

#include "platform/foundation/TestHooks.h"
#include "platform/uikit/UIApplication.h"

namespace platform {

UIMenuController& UIMenuController::sharedMenuController() {
  static UIMenuController menu;
  static std::once_flag once;
  std::call_once(once, [] { addResetHook([] { menu.reset(); }); });
  return menu;
}

void UIMenuController::reset() {
  items_.clear();
  shown_.clear();
  targetRect_ = {};
  targetView_.reset();
  visible_ = false;
}

void UIMenuController::setTargetRect(CGRect rect, UIView* view) {
  targetRect_ = rect;
  targetView_ = view ? view->weak_from_this() : std::weak_ptr<UIResponder>{};
}

void UIMenuController::setMenuVisible(bool visible, bool animated) {
  (void)animated;
  requireMainThread("UIMenuController::setMenuVisible");
  if (!visible) {
    visible_ = false;
    return;
  }
  UIWindow* key = UIApplication::sharedApplication().keyWindow();
  UIResponder* responder = key ? key->firstResponder() : nullptr;
  // The shown items are cleared before the responder check, so with no first responder the list
  // stays empty and the menu stays hidden.
  shown_.clear();
  if (responder) {
    for (const UIMenuItem& item : items_) {
      if (item.actionName.empty() || responder->canPerformAction(item.actionName, this))
        shown_.push_back(item);
    }
  }
  visible_ = !shown_.empty();
}

bool UIMenuController::userTapItem(const std::string& title) {
  if (!visible_) return false;
  for (auto& item : shown_) {
    if (item.title != title) continue;
    // The menu is hidden before the handler runs, so the handler may show it again.
    visible_ = false;
    // The handler is copied because it may call setMenuVisible, which clears shown_ and would
    // destroy the item while its function runs.
    auto action = item.action;
    // An item without a handler still counts as a tap and returns true.
    if (action) action();
    return true;
  }
  return false;
}

}  // namespace platform
