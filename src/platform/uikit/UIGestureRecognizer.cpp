/*
 * Implements the recognisers' shared reporting and each subclass's match test. UserInput asks
 * recognizes() whether an input fits, sets the window location, then calls deliver(). deliver()
 * steps through states with setStateAndNotify; only began, changed, ended and cancelled reach the
 * targets. Each deliver leaves the state at possible.
 */
#include "platform/uikit/UIGestureRecognizer.h"

#include "platform/uikit/UIView.h"

namespace platform {

std::string UIGestureRecognizer::className() const {
  return classNameOf(typeid(*this));
}

void UIGestureRecognizer::requireGestureRecognizerToFail(
    const std::shared_ptr<UIGestureRecognizer>& other) {
  // A null recogniser is ignored; adding the same one twice keeps both entries.
  if (other) requiredToFail_.push_back(other);
}

std::vector<std::shared_ptr<UIGestureRecognizer>> UIGestureRecognizer::requiredToFail() const {
  std::vector<std::shared_ptr<UIGestureRecognizer>> out;
  for (auto& w : requiredToFail_) {
    // Recognisers that have since been destroyed are skipped.
    if (auto g = w.lock()) out.push_back(std::move(g));
  }
  return out;
}

void UIGestureRecognizer::setStateAndNotify(UIGestureRecognizerState state) {
  requireMainThread("UIGestureRecognizer");
  state_ = state;
  if (state == UIGestureRecognizerState::possible || state == UIGestureRecognizerState::failed) {
    return;
  }
  // Keeps this recogniser alive while the actions run, in case an action drops the last owner.
  auto keepAlive = weak_from_this().lock();
  // Event bit 1 is the one every add call on this class registers under.
  actions_.send(*this, 1);
}

CGPoint UIGestureRecognizer::locationInView(const UIView* view) const {
  if (!view) return location_;
  // Converts from window coordinates, which the nullptr source view stands for.
  return view->convertPointFromView(location_, nullptr);
}

void UIGestureRecognizer::deliver(const UIGestureInput& input) {
  (void)input;
  setStateAndNotify(UIGestureRecognizerState::ended);
  // Set directly rather than through setStateAndNotify, so no action is sent for the return to
  // possible.
  state_ = UIGestureRecognizerState::possible;
}

bool UITapGestureRecognizer::recognizes(const UIGestureInput& input) const {
  // Counts must match exactly, so a double-tap recogniser ignores a single tap, and the reverse.
  return input.kind == UIGestureInput::Kind::tap && input.taps == taps_ &&
         input.touches == touches_;
}

bool UISwipeGestureRecognizer::recognizes(const UIGestureInput& input) const {
  // hasAny lets a recogniser set to left | right take a swipe either way.
  return input.kind == UIGestureInput::Kind::swipe && hasAny(direction_, input.direction) &&
         input.touches == touches_;
}

bool UILongPressGestureRecognizer::recognizes(const UIGestureInput& input) const {
  // The touch count is not checked, and holding for exactly the minimum (0.5 s by default) counts.
  return input.kind == UIGestureInput::Kind::longPress && input.duration >= minimumPressDuration_;
}

void UILongPressGestureRecognizer::deliver(const UIGestureInput& input) {
  (void)input;
  setStateAndNotify(UIGestureRecognizerState::began);
  setStateAndNotify(UIGestureRecognizerState::ended);
  setStateAndNotify(UIGestureRecognizerState::possible);
}

bool UIPanGestureRecognizer::recognizes(const UIGestureInput& input) const {
  return input.kind == UIGestureInput::Kind::pan || input.kind == UIGestureInput::Kind::swipe;
}

void UIPanGestureRecognizer::deliver(const UIGestureInput& input) {
  CGPoint end = input.translation;
  if (input.kind == UIGestureInput::Kind::swipe) {
    // A swipe drags about 100 points in its direction.
    using D = UISwipeGestureRecognizerDirection;
    // Right wins over left, then up; a direction with none of those drags down.
    end = hasAny(input.direction, D::right)  ? CGPoint{100, 0}
          : hasAny(input.direction, D::left) ? CGPoint{-100, 0}
          : hasAny(input.direction, D::up)   ? CGPoint{0, -100}
                                             : CGPoint{0, 100};
  }
  // Targets read zero at began and the full translation at changed and ended. It is zeroed again
  // before possible.
  translation_ = {};
  setStateAndNotify(UIGestureRecognizerState::began);
  translation_ = end;
  setStateAndNotify(UIGestureRecognizerState::changed);
  setStateAndNotify(UIGestureRecognizerState::ended);
  translation_ = {};
  setStateAndNotify(UIGestureRecognizerState::possible);
}

}  // namespace platform
