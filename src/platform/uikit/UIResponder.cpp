/*
 * Implements the responder defaults: first-responder changes go through the responder's window,
 * which holds the current first responder, while action queries and motion events walk
 * nextResponder() until an override answers or the chain ends.
 */
#include "platform/uikit/UIResponder.h"

#include "platform/uikit/UIKitErrors.h"
#include "platform/uikit/UIWindow.h"

namespace platform {

UIResponder::~UIResponder() = default;

bool UIResponder::becomeFirstResponder() {
  requireMainThread("UIResponder::becomeFirstResponder");
  UIWindow* window = responderWindow();
  if (!window || !canBecomeFirstResponder()) return false;
  UIResponder* current = window->firstResponder();
  if (current == this) return true;
  // The current first responder must resign first; if it refuses, this one does not take over.
  if (current && !current->resignFirstResponder()) return false;
  return window->setFirstResponder(this);
}

bool UIResponder::resignFirstResponder() {
  UIWindow* window = responderWindow();
  // Succeeds even when this is not the first responder or is in no window; only
  // canResignFirstResponder can refuse.
  if (!canResignFirstResponder()) return false;
  if (window && window->firstResponder() == this) window->setFirstResponder(nullptr);
  return true;
}

bool UIResponder::isFirstResponder() const {
  UIWindow* window = responderWindow();
  return window && window->firstResponder() == this;
}

bool UIResponder::canPerformAction(std::string_view action, const void* sender) const {
  UIResponder* next = nextResponder();
  // Recurses along the chain; the end of the chain answers false.
  return next && next->canPerformAction(action, sender);
}

void UIResponder::motionBegan(UIEventSubtype motion, const UIEvent& event) {
  if (UIResponder* next = nextResponder()) next->motionBegan(motion, event);
}

void UIResponder::motionEnded(UIEventSubtype motion, const UIEvent& event) {
  if (UIResponder* next = nextResponder()) next->motionEnded(motion, event);
}

void UIResponder::motionCancelled(UIEventSubtype motion, const UIEvent& event) {
  if (UIResponder* next = nextResponder()) next->motionCancelled(motion, event);
}

}  // namespace platform
