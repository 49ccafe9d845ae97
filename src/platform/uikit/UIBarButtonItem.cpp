/*
 * Implements an item's title attributes per control state, the sending of its single action, and a
 * short text form for debugging.
 */
#include "platform/uikit/UIBarButtonItem.h"

namespace platform {

void UIBarButtonItem::setTitleTextAttributes(std::optional<NSAttributes> attributes,
                                             UIControlState state) {
  if (attributes) {
    titleTextAttributes_[static_cast<unsigned>(state)] = std::move(*attributes);
  } else {
    titleTextAttributes_.erase(static_cast<unsigned>(state));
  }
}

std::optional<NSAttributes> UIBarButtonItem::titleTextAttributesForState(
    UIControlState state) const {
  auto it = titleTextAttributes_.find(static_cast<unsigned>(state));
  // A state without its own entry falls back on the normal state's (key 0); when neither exists
  // the result is nullopt.
  if (it == titleTextAttributes_.end()) it = titleTextAttributes_.find(0);
  if (it == titleTextAttributes_.end()) return std::nullopt;
  return it->second;
}

void UIBarButtonItem::sendAction() {
  requireMainThread("UIBarButtonItem::sendAction");
  // When the item is shared-owned, this holds a strong reference so that an action dropping the
  // item's last owner cannot destroy it mid-send.
  auto keepAlive = weak_from_this().lock();
  actions_.send(*this, 1);
}

std::string UIBarButtonItem::debugDescription() const {
  if (title_) return *title_;
  if (image_) return "[image " + image_->name() + "]";
  if (systemItem_) return "[system item " + std::to_string(static_cast<int>(*systemItem_)) + "]";
  if (customView_) return "[" + customView_->debugDescription() + "]";
  return "[item]";
}

}  // namespace platform
