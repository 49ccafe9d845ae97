// The edit menu: the callout with Copy and custom items.
//
// UIMenuController models the platform's shared menu controller: its items (title and action),
// target rectangle and view, and whether it shows. Showing needs a first responder, as on the
// platform (without one the menu stays hidden), and shows the items whose action the first
// responder can perform (UIResponder::canPerformAction; an item given as a handler alone, with
// no action name, always shows); with none of them the menu stays hidden. A user's tap on a
// shown item (UserInput::tapMenuItem) hides the menu and runs the item's handler.
// Ownership: the menu controller is process-wide (reset after each test); items are values.
// Not modelled: arrow directions, menu layout, the platform's standard edit items (Cut, Copy,
// Paste, …), which no responder of the app performs.
// Thread contract: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIView.h"

namespace platform {

struct UIMenuItem {
  UIMenuItem(std::string title, std::function<void()> action, std::string actionName = {})
      : title(std::move(title)), action(std::move(action)), actionName(std::move(actionName)) {}

  std::string title;
  std::function<void()> action;
  // The action's selector name ("copyPhone:"), asked of the first responder; empty: none.
  std::string actionName;
};

class UIMenuController final {
 public:
  static UIMenuController& sharedMenuController();

  const std::vector<UIMenuItem>& menuItems() const { return items_; }
  void setMenuItems(std::vector<UIMenuItem> items) { items_ = std::move(items); }
  // The rectangle (in the view's coordinates) the menu points at; the view is not owned.
  void setTargetRect(CGRect rect, UIView* view);
  CGRect targetRect() const { return targetRect_; }
  // Shows or hides the menu; showing needs a first responder in the key window that can
  // perform one of the items.
  void setMenuVisible(bool visible, bool animated);
  bool isMenuVisible() const { return visible_; }
  // The items shown since the menu last became visible.
  const std::vector<UIMenuItem>& shownItems() const { return shown_; }

  // A user's tap on the item with the title (false when there is none or the menu is hidden).
  bool userTapItem(const std::string& title);

  UIMenuController(const UIMenuController&) = delete;
  UIMenuController& operator=(const UIMenuController&) = delete;

 private:
  UIMenuController() = default;
  void reset();
  std::vector<UIMenuItem> items_;
  std::vector<UIMenuItem> shown_;
  CGRect targetRect_;
  std::weak_ptr<UIResponder> targetView_;
  bool visible_ = false;
};

}  // namespace platform
