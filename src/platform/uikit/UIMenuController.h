// The edit menu: the callout with Copy and custom items.
//
// UIMenuController models the platform's shared menu controller: its items (title and action),
// target rectangle and view, and whether it shows. Showing needs a first responder, as on the
// platform (without one the menu stays hidden). A user's tap on an item
// (UserInput::tapMenuItem) hides the menu and runs the item's action.
// Ownership: the menu controller is process-wide (reset after each test); items are values.
// Not modelled: arrow directions, menu layout.
// Thread contract: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIView.h"

namespace platform {

struct UIMenuItem {
  std::string title;
  std::function<void()> action;
};

class UIMenuController final {
 public:
  static UIMenuController& sharedMenuController();

  const std::vector<UIMenuItem>& menuItems() const { return items_; }
  void setMenuItems(std::vector<UIMenuItem> items) { items_ = std::move(items); }
  // The rectangle (in the view's coordinates) the menu points at; the view is not owned.
  void setTargetRect(CGRect rect, UIView* view);
  CGRect targetRect() const { return targetRect_; }
  // Shows or hides the menu; showing needs a first responder in the key window.
  void setMenuVisible(bool visible, bool animated);
  bool isMenuVisible() const { return visible_; }

  // A user's tap on the item with the title (false when there is none or the menu is hidden).
  bool userTapItem(const std::string& title);

  UIMenuController(const UIMenuController&) = delete;
  UIMenuController& operator=(const UIMenuController&) = delete;

 private:
  UIMenuController() = default;
  void reset();
  std::vector<UIMenuItem> items_;
  CGRect targetRect_;
  std::weak_ptr<UIResponder> targetView_;
  bool visible_ = false;
};

}  // namespace platform
