// A window: the root of a view tree on the screen, with its root controller and first
// responder.
//
// Models the platform's UIWindow: a view whose root controller's view fills it; a window is
// hidden until makeKeyAndVisible (or setHidden(false)); the key window receives motion events.
// Changing the root controller of a visible window sends the appearance callbacks (old will
// disappear, new will appear, old did disappear, new did appear) and releases the old tree
// (its presented controllers are dismissed without animation first). The window's next
// responder is the application.
// Ownership: the window owns its root controller; the application keeps its windows weakly
// (the app delegate owns the main window, as on the platform).
// Not modelled: window levels beyond a number, multiple screens, the status bar window.
// Thread contract: main thread only.
#pragma once

#include <memory>

#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"

namespace platform {

class UIScreen;

class UIWindow : public UIView {
 public:
  explicit UIWindow(CGRect frame);
  ~UIWindow() override;

  const std::shared_ptr<UIViewController>& rootViewController() const { return root_; }
  virtual void setRootViewController(std::shared_ptr<UIViewController> controller);

  // Shows the window and makes it the key window.
  void makeKeyAndVisible();
  void makeKeyWindow();
  bool isKeyWindow() const;
  void setHidden(bool hidden) override;
  // The screen the window shows on (the main screen; the one screen modelled).
  UIScreen* screen() const;
  double windowLevel() const { return windowLevel_; }
  void setWindowLevel(double level) { windowLevel_ = level; }

  // The first responder, or nullptr (also once it has been destroyed).
  UIResponder* firstResponder() const { return firstResponder_.lock().get(); }
  // Used by UIResponder. Only responders owned by shared_ptr can be first responder; false
  // for others.
  bool setFirstResponder(UIResponder* responder);

  UIResponder* nextResponder() const override;

  // The top-most controller a user sees: following presented controllers from the root.
  std::shared_ptr<UIViewController> topmostViewController() const;

 private:
  std::shared_ptr<UIViewController> root_;
  std::weak_ptr<UIResponder> firstResponder_;
  double windowLevel_ = 0;
};

}  // namespace platform
