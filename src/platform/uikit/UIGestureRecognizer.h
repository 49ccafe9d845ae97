// Gesture recognisers: tap (single or multiple), swipe with directions, long press and pan.
//
// Models the platform's UIGestureRecognizer family as state and events: a recogniser belongs to
// one view (which owns it), has a state, is enabled or not, may require other recognisers to
// fail, asks its delegate whether it may begin, and sends its target-actions on each state it
// reports. Recognition of a simulated input (UserInput.h) is decided from the input's kind
// (taps, swipe direction, press duration, pan translation), not from touch coordinates:
// recognises() answers whether this recogniser would recognise it. The input's touch point
// (the middle of the touched view unless the input names one) is what locationInView answers
// while the recogniser reports, and afterwards until the next input. A discrete recogniser
// (tap, swipe) reports ended once; a continuous one (long press, pan) reports began, changed
// (pan), ended. After each input the state goes back to possible.
// Ownership: the view owns its recognisers; a recogniser points back at its view without
// owning it. Targets are not owned (TargetAction.h). requireGestureRecognizerToFail holds the
// other recogniser weakly. The delegate is not owned and must outlive the recogniser.
// Not modelled: hit areas (the touched view is named, not found from the point), velocity,
// simultaneous recognition beyond the delegate's answer, screen-edge and pinch/rotation
// recognisers. Thread contract: main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/TargetAction.h"
#include "platform/uikit/UIKitErrors.h"

namespace platform {

class UIView;
class UIGestureRecognizer;

enum class UIGestureRecognizerState : int {
  possible = 0,
  began = 1,
  changed = 2,
  ended = 3,
  recognized = 3,
  cancelled = 4,
  failed = 5,
};

enum class UISwipeGestureRecognizerDirection : unsigned {
  right = 1u << 0,
  left = 1u << 1,
  up = 1u << 2,
  down = 1u << 3,
};
template <>
struct EnableBitmask<UISwipeGestureRecognizerDirection> : std::true_type {};

// A simulated user gesture, as UserInput delivers it.
struct UIGestureInput {
  enum class Kind { tap, swipe, longPress, pan };
  Kind kind = Kind::tap;
  int taps = 1;
  int touches = 1;
  UISwipeGestureRecognizerDirection direction = UISwipeGestureRecognizerDirection::right;
  double duration = 0;  // long press: seconds held
  CGPoint translation;  // pan
  CGPoint location;     // where the touch is, in window coordinates
};

class UIGestureRecognizerDelegate {
 public:
  virtual ~UIGestureRecognizerDelegate() = default;
  virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
    (void)recognizer;
    return true;
  }
  virtual bool shouldRecognizeSimultaneouslyWithGestureRecognizer(UIGestureRecognizer& recognizer,
                                                                  UIGestureRecognizer& other) {
    (void)recognizer;
    (void)other;
    return false;
  }
};

class UIGestureRecognizer : public std::enable_shared_from_this<UIGestureRecognizer> {
 public:
  UIGestureRecognizer() = default;
  virtual ~UIGestureRecognizer() = default;
  UIGestureRecognizer(const UIGestureRecognizer&) = delete;
  UIGestureRecognizer& operator=(const UIGestureRecognizer&) = delete;

  // The action is a member function of the target taking nothing or the recogniser.
  template <typename T, typename A>
  void addTarget(T* target, A action) {
    actions_.add(target, action, 1);
  }
  template <typename T, typename A>
  void removeTarget(T* target, A action) {
    actions_.remove(target, action, 1);
  }
  int addAction(std::function<void(UIGestureRecognizer&)> action) {
    return actions_.addClosure(std::move(action), 1);
  }
  size_t actionCount() const { return actions_.count(1); }

  UIGestureRecognizerState state() const { return state_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
  UIView* view() const { return view_; }
  UIGestureRecognizerDelegate* delegate() const { return delegate_; }
  void setDelegate(UIGestureRecognizerDelegate* delegate) { delegate_ = delegate; }

  // This recogniser recognises only after `other` has failed.
  void requireGestureRecognizerToFail(const std::shared_ptr<UIGestureRecognizer>& other);
  std::vector<std::shared_ptr<UIGestureRecognizer>> requiredToFail() const;

  // Whether this recogniser, enabled, would recognise the input.
  virtual bool recognizes(const UIGestureInput& input) const = 0;
  // Reports the states of a recognised input to the targets (UserInput calls it).
  virtual void deliver(const UIGestureInput& input);
  // Moves to a state and, for began/changed/ended/cancelled, sends the actions.
  void setStateAndNotify(UIGestureRecognizerState state);
  // The touch point of the latest input in `view`'s coordinates (nullptr: the window's).
  CGPoint locationInView(const UIView* view) const;
  // Set by UserInput before it delivers an input (window coordinates).
  void setLocationInWindow(CGPoint location) { location_ = location; }

  // The class name without namespaces, e.g. "UITapGestureRecognizer".
  std::string className() const;

  // Set by UIView::addGestureRecognizer/removeGestureRecognizer.
  void setView(UIView* view) { view_ = view; }

 private:
  ActionList<UIGestureRecognizer> actions_;
  UIGestureRecognizerState state_ = UIGestureRecognizerState::possible;
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
  UIView* view_ = nullptr;
  UIGestureRecognizerDelegate* delegate_ = nullptr;
  std::vector<std::weak_ptr<UIGestureRecognizer>> requiredToFail_;
  CGPoint location_;  // window coordinates
};

class UITapGestureRecognizer : public UIGestureRecognizer {
 public:
  UITapGestureRecognizer() = default;
  template <typename T, typename A>
  UITapGestureRecognizer(T* target, A action) {
    addTarget(target, action);
  }
  int numberOfTapsRequired() const { return taps_; }
  void setNumberOfTapsRequired(int taps) { taps_ = taps; }
  int numberOfTouchesRequired() const { return touches_; }
  void setNumberOfTouchesRequired(int touches) { touches_ = touches; }
  bool recognizes(const UIGestureInput& input) const override;

 private:
  int taps_ = 1;
  int touches_ = 1;
};

class UISwipeGestureRecognizer : public UIGestureRecognizer {
 public:
  UISwipeGestureRecognizer() = default;
  template <typename T, typename A>
  UISwipeGestureRecognizer(T* target, A action) {
    addTarget(target, action);
  }
  // Right by default, as on the platform.
  UISwipeGestureRecognizerDirection direction() const { return direction_; }
  void setDirection(UISwipeGestureRecognizerDirection d) { direction_ = d; }
  int numberOfTouchesRequired() const { return touches_; }
  void setNumberOfTouchesRequired(int touches) { touches_ = touches; }
  bool recognizes(const UIGestureInput& input) const override;

 private:
  UISwipeGestureRecognizerDirection direction_ = UISwipeGestureRecognizerDirection::right;
  int touches_ = 1;
};

class UILongPressGestureRecognizer : public UIGestureRecognizer {
 public:
  UILongPressGestureRecognizer() = default;
  template <typename T, typename A>
  UILongPressGestureRecognizer(T* target, A action) {
    addTarget(target, action);
  }
  double minimumPressDuration() const { return minimumPressDuration_; }
  void setMinimumPressDuration(double seconds) { minimumPressDuration_ = seconds; }
  bool recognizes(const UIGestureInput& input) const override;
  void deliver(const UIGestureInput& input) override;

 private:
  double minimumPressDuration_ = 0.5;
};

class UIPanGestureRecognizer : public UIGestureRecognizer {
 public:
  UIPanGestureRecognizer() = default;
  template <typename T, typename A>
  UIPanGestureRecognizer(T* target, A action) {
    addTarget(target, action);
  }
  // The translation so far in the view's coordinates.
  CGPoint translationInView(const UIView* view) const {
    (void)view;
    return translation_;
  }
  void setTranslation(CGPoint translation, const UIView* view) {
    (void)view;
    translation_ = translation;
  }
  bool recognizes(const UIGestureInput& input) const override;
  void deliver(const UIGestureInput& input) override;

 private:
  CGPoint translation_;
};

}  // namespace platform
