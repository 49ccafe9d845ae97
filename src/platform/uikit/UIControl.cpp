/*
 * Keeps the control's three state flags and folds them into a UIControlState mask. Event masks go
 * to the action list, so a user tap becomes touch down, then touch up inside.
 */
#include "platform/uikit/UIControl.h"

namespace platform {

void UIControl::setEnabled(bool enabled) {
  enabled_ = enabled;
}

void UIControl::setSelected(bool selected) {
  selected_ = selected;
}

void UIControl::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
}

UIControlState UIControl::state() const {
  UIControlState s = UIControlState::normal;
  if (highlighted_) s |= UIControlState::highlighted;
  // Disabled is the inverse of enabled_, so a highlighted, disabled control gives 1 | 2 = 3.
  if (!enabled_) s |= UIControlState::disabled;
  if (selected_) s |= UIControlState::selected;
  return s;
}

void UIControl::sendActionsForControlEvents(UIControlEvents events) {
  requireMainThread("UIControl::sendActionsForControlEvents");
  // Holds an owner while the actions run, so an action that drops the last reference cannot
  // destroy the control mid-send. The lock is empty if no shared_ptr owns the control.
  auto keepAlive = weak_from_this().lock();
  actions_.send(*this, static_cast<unsigned>(events));
}

void UIControl::performUserTap() {
  setHighlighted(true);
  sendActionsForControlEvents(UIControlEvents::touchDown);
  // The highlight is cleared before touch up inside, so its actions see the control unhighlighted.
  setHighlighted(false);
  sendActionsForControlEvents(UIControlEvents::touchUpInside);
}

}  // namespace platform
