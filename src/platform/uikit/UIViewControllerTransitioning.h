// Custom presentations: transitioning delegates, presentation controllers, animated transitions,
// transition contexts and coordinators.
//
// Models the platform's UIViewControllerTransitioningDelegate, UIPresentationController,
// UIViewControllerAnimatedTransitioning, UIViewControllerContextTransitioning,
// UIViewControllerTransitionCoordinator and UIPercentDrivenInteractiveTransition, driven by one
// presentation engine (UIViewController::presentViewController / dismissViewControllerAnimated,
// PresentationEngine.cpp). For each presentation the engine: asks the presented controller's
// transitioning delegate for a presentation controller (custom style only) and, when animated,
// for an animation controller; adds a container view to the window; calls
// presentationTransitionWillBegin (alongside animations may be registered with the
// coordinator, which exists only for animated transitions); runs the animator's
// animateTransition, or the default animation (0.3 s cover vertical or cross dissolve), or
// nothing when not animated; and on completeTransition calls presentationTransitionDidEnd, the
// appearance callbacks and the completion. Dismissal mirrors it and removes the container.
// The from-view (presenting) and to-view (dismissing) of the presenting controller are given
// only when the presentation controller removes the presenter's view (full screen), as on the
// platform.
// Ownership: the presented controller owns its presentation controller (for the presentation's
// life); a presentation controller holds both controllers weakly. The transition context owns
// nothing but the container view reference; animators and delegates are shared_ptr objects the
// app owns (the engine keeps the animator alive until the transition completes). A controller
// holds its transitioning delegate weakly.
// Not modelled: interactive (percent-driven) progress beyond recording, adaptivity, popovers.
// Thread contract: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIView.h"

namespace platform {

class UIViewController;
enum class UIModalPresentationStyle : int;

enum class UITransitionContextKey { from, to };

// The context an animator works in; also the coordinator of an animated transition.
class UIViewControllerContextTransitioning {
 public:
  virtual ~UIViewControllerContextTransitioning() = default;
  virtual UIView* containerView() const = 0;
  virtual std::shared_ptr<UIViewController> viewControllerForKey(
      UITransitionContextKey key) const = 0;
  // The view of that controller when the animator should handle it, else nullptr.
  virtual std::shared_ptr<UIView> viewForKey(UITransitionContextKey key) const = 0;
  virtual CGRect initialFrameForViewController(const UIViewController* controller) const = 0;
  virtual CGRect finalFrameForViewController(const UIViewController* controller) const = 0;
  virtual bool isAnimated() const = 0;
  virtual bool isInteractive() const = 0;
  virtual bool transitionWasCancelled() const = 0;
  virtual UIModalPresentationStyle presentationStyle() const = 0;
  // Tells the engine the animation is over. Must be called exactly once; a second call is a
  // programming error (NSInternalInconsistencyException).
  virtual void completeTransition(bool didComplete) = 0;
  // Interactive transitions.
  virtual void updateInteractiveTransition(CGFloat percentComplete) = 0;
  virtual void finishInteractiveTransition() = 0;
  virtual void cancelInteractiveTransition() = 0;
};

class UIViewControllerTransitionCoordinator {
 public:
  using Block = std::function<void(UIViewControllerContextTransitioning&)>;
  virtual ~UIViewControllerTransitionCoordinator() = default;
  // Runs `animation` inside the transition's animation block (recorded with the transition's
  // duration) and `completion` when the transition completes. Returns true.
  virtual bool animateAlongsideTransition(Block animation, Block completion) = 0;
  virtual bool isAnimated() const = 0;
  virtual bool isCancelled() const = 0;
  virtual double transitionDuration() const = 0;
  virtual UIView* containerView() const = 0;
};

class UIViewControllerAnimatedTransitioning {
 public:
  virtual ~UIViewControllerAnimatedTransitioning() = default;
  virtual double transitionDuration(UIViewControllerContextTransitioning* context) = 0;
  virtual void animateTransition(UIViewControllerContextTransitioning& context) = 0;
  virtual void animationEnded(bool transitionCompleted) { (void)transitionCompleted; }
};

class UIViewControllerInteractiveTransitioning {
 public:
  virtual ~UIViewControllerInteractiveTransitioning() = default;
  virtual void startInteractiveTransition(UIViewControllerContextTransitioning& context) = 0;
};

// A percent-driven interactive transition. Offered by no transitioning delegate of the app, so
// the engine never starts one; it keeps the context it is given and the progress it is told.
class UIPercentDrivenInteractiveTransition : public UIViewControllerInteractiveTransitioning {
 public:
  void startInteractiveTransition(UIViewControllerContextTransitioning& context) override {
    context_ = &context;
  }
  virtual void updateInteractiveTransition(CGFloat percent);
  virtual void cancelInteractiveTransition();
  virtual void finishInteractiveTransition();
  CGFloat percentComplete() const { return percent_; }

 private:
  UIViewControllerContextTransitioning* context_ = nullptr;  // valid during the transition
  CGFloat percent_ = 0;
};

class UIPresentationController : public std::enable_shared_from_this<UIPresentationController> {
 public:
  UIPresentationController(const std::shared_ptr<UIViewController>& presented,
                           const std::shared_ptr<UIViewController>& presenting);
  virtual ~UIPresentationController();
  UIPresentationController(const UIPresentationController&) = delete;
  UIPresentationController& operator=(const UIPresentationController&) = delete;

  std::shared_ptr<UIViewController> presentedViewController() const { return presented_.lock(); }
  std::shared_ptr<UIViewController> presentingViewController() const { return presenting_.lock(); }
  // The view the transition happens in; nullptr before the presentation begins and after the
  // dismissal ends.
  UIView* containerView() const { return container_.get(); }
  // The presented controller's view.
  virtual std::shared_ptr<UIView> presentedView() const;
  // The default is the container's bounds (zero without a container).
  virtual CGRect frameOfPresentedViewInContainerView() const;
  virtual void presentationTransitionWillBegin() {}
  virtual void presentationTransitionDidEnd(bool completed) { (void)completed; }
  virtual void dismissalTransitionWillBegin() {}
  virtual void dismissalTransitionDidEnd(bool completed) { (void)completed; }
  virtual void containerViewWillLayoutSubviews() {}
  virtual void containerViewDidLayoutSubviews() {}
  // Whether the presenter's view leaves the window once the presentation has ended. The
  // default: true for the full-screen-like styles, false for custom and over-full-screen.
  virtual bool shouldRemovePresentersView() const;
  virtual bool shouldPresentInFullscreen() const { return true; }
  // The presented controller's style (custom for a presentation controller a delegate made).
  virtual UIModalPresentationStyle presentationStyle() const;

  // Engine state (PresentationEngine.cpp).
  struct EngineState;
  EngineState& engineState() { return *engine_; }
  void setContainerView(std::shared_ptr<UIView> container) { container_ = std::move(container); }

 private:
  std::weak_ptr<UIViewController> presented_;
  std::weak_ptr<UIViewController> presenting_;
  std::shared_ptr<UIView> container_;
  std::unique_ptr<EngineState> engine_;
};

class UIViewControllerTransitioningDelegate {
 public:
  virtual ~UIViewControllerTransitioningDelegate() = default;
  virtual std::shared_ptr<UIViewControllerAnimatedTransitioning>
  animationControllerForPresentedController(const std::shared_ptr<UIViewController>& presented,
                                            const std::shared_ptr<UIViewController>& presenting,
                                            UIViewController* source) {
    (void)presented;
    (void)presenting;
    (void)source;
    return nullptr;
  }
  virtual std::shared_ptr<UIViewControllerAnimatedTransitioning>
  animationControllerForDismissedController(const std::shared_ptr<UIViewController>& dismissed) {
    (void)dismissed;
    return nullptr;
  }
  virtual std::shared_ptr<UIViewControllerInteractiveTransitioning>
  interactionControllerForPresentation(UIViewControllerAnimatedTransitioning& animator) {
    (void)animator;
    return nullptr;
  }
  virtual std::shared_ptr<UIViewControllerInteractiveTransitioning>
  interactionControllerForDismissal(UIViewControllerAnimatedTransitioning& animator) {
    (void)animator;
    return nullptr;
  }
  virtual std::shared_ptr<UIPresentationController>
  presentationControllerForPresentedViewController(
      const std::shared_ptr<UIViewController>& presented,
      const std::shared_ptr<UIViewController>& presenting, UIViewController* source) {
    (void)presented;
    (void)presenting;
    (void)source;
    return nullptr;
  }
};

// The duration of the default modal transition animation.
inline constexpr double kDefaultModalTransitionDuration = 0.3;

}  // namespace platform
