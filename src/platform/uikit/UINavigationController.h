// A navigation controller: a stack of controllers with a navigation bar.
//
// Models the platform's UINavigationController: push, pop, pop to a controller or the root,
// and replacing the stack, animated or not. The stack (viewControllers) changes at once; the
// top controller's view replaces the previous one's inside the navigation controller's view.
// While the navigation controller is on screen, the leaving and the arriving top controller
// get the appearance callbacks: both "will" calls at once, both "did" calls once the 0.35 s
// push/pop animation has passed on the manual clock (at once without animation). A popped
// controller keeps its navigationController() until its viewDidDisappear has run
// (isMovingFromParentViewController is true meanwhile). Starting a new operation while one is
// animating first finishes the running one. Pushing a navigation controller or a controller
// already in the stack raises NSInvalidArgumentException, as on the platform.
// The delegate hears willShow/didShow. The bar shows the stack's navigation items.
// Ownership: the stack owns its controllers; the delegate is not owned and must outlive the
// navigation controller or be cleared.
// Not modelled: toolbars, the interactive pop gesture, bar hiding on swipe or scroll,
// custom push animators.
// Thread contract: main thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIViewController.h"

namespace platform {

class UINavigationController;

class UINavigationControllerDelegate {
 public:
  virtual ~UINavigationControllerDelegate() = default;
  virtual void willShowViewController(UINavigationController& nav, UIViewController& controller,
                                      bool animated) {
    (void)nav;
    (void)controller;
    (void)animated;
  }
  virtual void didShowViewController(UINavigationController& nav, UIViewController& controller,
                                     bool animated) {
    (void)nav;
    (void)controller;
    (void)animated;
  }
};

// The duration of the push and pop animations.
inline constexpr double kNavigationTransitionDuration = 0.35;

class UINavigationController : public UIViewController {
 public:
  UINavigationController();
  explicit UINavigationController(std::shared_ptr<UIViewController> root);
  ~UINavigationController() override;

  const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const {
    return childViewControllers();
  }
  void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers,
                          bool animated);
  std::shared_ptr<UIViewController> topViewController() const;
  // The presented controller of the top controller, if any, else the top controller.
  std::shared_ptr<UIViewController> visibleViewController() const;

  void pushViewController(std::shared_ptr<UIViewController> controller, bool animated);
  // The popped controller, or nullptr when only the root is left.
  std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);
  std::vector<std::shared_ptr<UIViewController>> popToRootViewControllerAnimated(bool animated);
  // REQUIRES: controller is in the stack (otherwise nothing is popped and nothing is returned).
  std::vector<std::shared_ptr<UIViewController>> popToViewController(
      const UIViewController* controller, bool animated);

  UINavigationBar& navigationBar() { return *bar_; }
  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated);
  void setNavigationBarHidden(bool hidden) { setNavigationBarHidden(hidden, false); }
  // Whether a tap on the content hides and shows the bars. State only: the stand-in never
  // hides the bars on a tap.
  bool hidesBarsOnTap() const { return hidesBarsOnTap_; }
  void setHidesBarsOnTap(bool hides) { hidesBarsOnTap_ = hides; }

  UINavigationControllerDelegate* delegate() const { return delegate_; }
  void setDelegate(UINavigationControllerDelegate* delegate) { delegate_ = delegate; }

  // Test inspection: whether a push or pop animation is running.
  bool isTransitioning() const { return static_cast<bool>(pendingFinish_); }

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  bool shouldAutomaticallyForwardAppearanceMethods() const override { return false; }
  std::vector<std::shared_ptr<UIViewController>> childViewControllersForAppearance() const override;
  UIStatusBarStyle preferredStatusBarStyle() const override;
  UIInterfaceOrientationMask supportedInterfaceOrientations() const override;

 private:
  // One change of the stack: the tops before and after, the controllers that join and leave it,
  // and how it shows.
  struct StackChange {
    std::shared_ptr<UIViewController> from, to;
    std::vector<std::shared_ptr<UIViewController>> added, removed;
    bool push = false;        // the new top comes in from the trailing edge
    bool changesTop = false;  // from != to
    bool visible = false;     // this controller's view is on screen or appearing
    bool animate = false;     // animated, visible and changing the top
  };

  // Replaces the stack with `stack` and shows its top instead of `from`.
  void transition(std::vector<std::shared_ptr<UIViewController>> stack, bool animated, bool push);
  // Tells the joining and leaving controllers that they move, and takes `stack` as the stack.
  StackChange takeStack(std::vector<std::shared_ptr<UIViewController>> stack, bool animated,
                        bool push);
  // Puts the new top's view in this controller's view, sized to it.
  void showTopView(const StackChange& change);
  // Slides the tops; the change finishes when the slide ends or the next transition starts.
  void animateChange(const StackChange& change);
  // The end of a change: the old top's view leaves, appearance and parent moves end, and the
  // delegate hears the new top is shown.
  void finishChange(const StackChange& change);
  void finishPendingTransition();
  void installTopView();
  void updateBarItems();

  std::shared_ptr<UINavigationBar> bar_;
  bool barHidden_ = false;
  UINavigationControllerDelegate* delegate_ = nullptr;
  // The end of the running animated operation (runs once).
  std::function<void()> pendingFinish_;
  bool hidesBarsOnTap_ = false;
  uint64_t transitionSerial_ = 0;
};

}  // namespace platform
