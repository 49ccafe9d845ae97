/*
 * Stores a switch's on state and whether the last change asked for animation, and turns a user's
 * tap into a state flip wrapped in control events.
 */
#include "platform/uikit/UISwitch.h"

namespace platform {

void UISwitch::setOn(bool on, bool animated) {
  on_ = on;
  lastAnimated_ = animated;
}

void UISwitch::performUserTap() {
  sendActionsForControlEvents(UIControlEvents::touchDown);
  // The state flips before value changed is sent, so handlers read the new value. A tap always
  // counts as animated.
  setOn(!on_, true);
  sendActionsForControlEvents(UIControlEvents::valueChanged);
  sendActionsForControlEvents(UIControlEvents::touchUpInside);
}

std::string UISwitch::debugDescription() const {
  return UIView::debugDescription() + (on_ ? " on" : " off") + (isEnabled() ? "" : " (disabled)");
}

}  // namespace platform
