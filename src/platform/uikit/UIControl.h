// A control: a view that sends actions to targets when the user interacts with it.
//
// Models the platform's UIControl: enabled, selected and highlighted state, and target-action
// pairs per control event (TargetAction.h). sendActionsForControlEvents sends the actions as a
// user's interaction would; UserInput.h performs real taps (refusing hidden, disabled or
// off-window controls).
// Ownership: targets are not owned (see TargetAction.h).
// Not modelled: touch tracking (begin/continue/endTracking), context menus.
// Thread contract: main thread only.
#pragma once

#include "platform/uikit/TargetAction.h"
#include "platform/uikit/UIView.h"

namespace platform {

enum class UIControlEvents : unsigned {
  touchDown = 1u << 0,
  touchDownRepeat = 1u << 1,
  touchDragInside = 1u << 2,
  touchDragOutside = 1u << 3,
  touchDragEnter = 1u << 4,
  touchDragExit = 1u << 5,
  touchUpInside = 1u << 6,
  touchUpOutside = 1u << 7,
  touchCancel = 1u << 8,
  valueChanged = 1u << 12,
  primaryActionTriggered = 1u << 13,
  editingDidBegin = 1u << 16,
  editingChanged = 1u << 17,
  editingDidEnd = 1u << 18,
  editingDidEndOnExit = 1u << 19,
  allTouchEvents = 0x00000FFFu,
  allEditingEvents = 0x000F0000u,
  allEvents = 0xFFFFFFFFu,
};
template <>
struct EnableBitmask<UIControlEvents> : std::true_type {};

enum class UIControlState : unsigned {
  normal = 0,
  highlighted = 1u << 0,
  disabled = 1u << 1,
  selected = 1u << 2,
  focused = 1u << 3,
};
template <>
struct EnableBitmask<UIControlState> : std::true_type {};

enum class UIControlContentHorizontalAlignment : int { center = 0, left = 1, right = 2, fill = 3 };
enum class UIControlContentVerticalAlignment : int { center = 0, top = 1, bottom = 2, fill = 3 };

class UIControl : public UIView {
 public:
  explicit UIControl(CGRect frame = {}) : UIView(frame) {}

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  UIControlState state() const;

  UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
  void setContentHorizontalAlignment(UIControlContentHorizontalAlignment a) { hAlign_ = a; }
  UIControlContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
  void setContentVerticalAlignment(UIControlContentVerticalAlignment a) { vAlign_ = a; }

  // The action is a member function of the target taking nothing or the sender.
  template <typename T, typename A>
  void addTarget(T* target, A action, UIControlEvents events) {
    actions_.add(target, action, static_cast<unsigned>(events));
  }
  template <typename T, typename A>
  void removeTarget(T* target, A action, UIControlEvents events) {
    actions_.remove(target, action, static_cast<unsigned>(events));
  }
  // Removes every action of the target for the events.
  void removeTarget(const void* target, UIControlEvents events) {
    actions_.removeTarget(target, static_cast<unsigned>(events));
  }
  // A closure action (no de-duplication); returns a token for removeAction.
  int addAction(std::function<void(UIControl&)> action, UIControlEvents events) {
    return actions_.addClosure(std::move(action), static_cast<unsigned>(events));
  }
  void removeAction(int token) { actions_.removeClosure(token); }

  // Sends the actions of the events now, as the platform does (even when disabled).
  void sendActionsForControlEvents(UIControlEvents events);
  // Test inspection: the number of actions registered for any of the events.
  size_t actionCount(UIControlEvents events) const {
    return actions_.count(static_cast<unsigned>(events));
  }

  // What a user's tap does on this control once UserInput has checked it can be tapped: by
  // default touch down, then touch up inside. Subclasses change their value first (a switch
  // flips and sends value changed).
  virtual void performUserTap();

 private:
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  UIControlContentHorizontalAlignment hAlign_ = UIControlContentHorizontalAlignment::center;
  UIControlContentVerticalAlignment vAlign_ = UIControlContentVerticalAlignment::center;
  ActionList<UIControl> actions_;
};

}  // namespace platform
