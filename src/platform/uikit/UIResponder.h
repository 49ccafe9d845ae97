// The responder chain: objects that receive events and pass on what they do not handle.
//
// Models the platform's UIResponder as far as the app uses it: the next responder, the first
// responder of a window, and motion (shake) events, which start at the key window's first
// responder (the window itself when none) and travel along nextResponder() until a responder
// handles them. The default motion handlers pass the event on, and so does the question
// whether a responder can perform an action (canPerformAction). The chain is: view → its
// controller when it is that controller's root view, else its superview; controller → the
// superview of its view (or its presenting controller); window → application → application
// delegate (when that is a responder).
// Ownership: responders are owned by shared_ptr (views by their superview or controller,
// controllers by their parent, presenter or window); the chain holds no ownership.
// Not modelled: touches as events (inputs are simulated by UserInput.h), remote-control and
// press events, input views, undo managers, key commands.
// Thread contract: main thread only.
#pragma once

#include <memory>
#include <string_view>

namespace platform {

class UIWindow;

enum class UIEventType : int { touches = 0, motion = 1, remoteControl = 2, presses = 3 };
enum class UIEventSubtype : int { none = 0, motionShake = 1 };

// The event a motion handler receives.
struct UIEvent {
  UIEventType type = UIEventType::motion;
  UIEventSubtype subtype = UIEventSubtype::none;
  double timestamp = 0;  // seconds on the process clock
};

class UIResponder : public std::enable_shared_from_this<UIResponder> {
 public:
  UIResponder() = default;
  virtual ~UIResponder();
  UIResponder(const UIResponder&) = delete;
  UIResponder& operator=(const UIResponder&) = delete;

  virtual UIResponder* nextResponder() const { return nullptr; }

  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool canResignFirstResponder() const { return true; }
  // Makes this the first responder of its window; false when it cannot become one or is in no
  // window.
  virtual bool becomeFirstResponder();
  virtual bool resignFirstResponder();
  bool isFirstResponder() const;

  // Whether this responder performs the action (its selector's name, "copy:") for the sender;
  // the edit menu (UIMenuController.h) shows only the items the first responder can perform.
  // The stand-in cannot see which actions a class implements, so a responder answers for the
  // actions it performs; the default asks nextResponder() (no responder left: no).
  virtual bool canPerformAction(std::string_view action, const void* sender) const;

  // Motion events; the defaults pass the call to nextResponder().
  virtual void motionBegan(UIEventSubtype motion, const UIEvent& event);
  virtual void motionEnded(UIEventSubtype motion, const UIEvent& event);
  virtual void motionCancelled(UIEventSubtype motion, const UIEvent& event);

  // The window this responder belongs to, if any (a view's window, a controller's view's
  // window).
  virtual UIWindow* responderWindow() const { return nullptr; }
};

}  // namespace platform
