// The presentation engine: modal presentation and dismissal of view controllers, with
// presentation controllers, animators, transition contexts and coordinators.
#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/uikit/UIKitInternal.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIViewControllerTransitioning.h"
#include "platform/uikit/UIWindow.h"

namespace platform {

namespace {

// The view that holds one presentation's views.
class UITransitionView final : public UIView {
 public:
  using UIView::UIView;
};

// Styles after which the presenter's view leaves the window once the presentation completes; every
// other style, custom included, leaves it under the presented view.
bool removesPresenterByStyle(UIModalPresentationStyle style) {
  switch (style) {
    case UIModalPresentationStyle::fullScreen:
    case UIModalPresentationStyle::pageSheet:
    case UIModalPresentationStyle::formSheet:
    case UIModalPresentationStyle::currentContext:
    case UIModalPresentationStyle::popover:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Per-presentation data the engine keeps on the presentation controller; present fills it and
// dismiss reads it, so both ends use the same decision even if the controller's style changes in
// between.
struct UIPresentationController::EngineState {
  bool removesPresenterView = false;
  // Where the presenter's view was when it left the window, to put it back on dismissal.
  std::weak_ptr<UIView> presenterSuperview;
  // Position among the superview's subviews, passed back to insertSubviewAtIndex.
  size_t presenterIndex = 0;
};

// engine_ is always created here, so engineState() has an object for the controller's whole life.
UIPresentationController::UIPresentationController(
    const std::shared_ptr<UIViewController>& presented,
    const std::shared_ptr<UIViewController>& presenting)
    : presented_(presented), presenting_(presenting), engine_(std::make_unique<EngineState>()) {}

UIPresentationController::~UIPresentationController() = default;

std::shared_ptr<UIView> UIPresentationController::presentedView() const {
  auto presented = presented_.lock();
  // Null once the presented controller is gone, since it is held weakly.
  return presented ? presented->view() : nullptr;
}

CGRect UIPresentationController::frameOfPresentedViewInContainerView() const {
  // The whole container; the zero rect before a container is set.
  return container_ ? container_->bounds() : CGRect{};
}

bool UIPresentationController::shouldRemovePresentersView() const {
  return removesPresenterByStyle(presentationStyle());
}

UIModalPresentationStyle UIPresentationController::presentationStyle() const {
  auto presented = presented_.lock();
  // Falls back to fullScreen when the presented controller no longer exists.
  return presented ? presented->modalPresentationStyle() : UIModalPresentationStyle::fullScreen;
}

void UIPercentDrivenInteractiveTransition::updateInteractiveTransition(CGFloat percent) {
  // The percent is kept even when no context is attached; the three calls forward to context_ only
  // if there is one.
  percent_ = percent;
  if (context_) context_->updateInteractiveTransition(percent);
}

void UIPercentDrivenInteractiveTransition::cancelInteractiveTransition() {
  if (context_) context_->cancelInteractiveTransition();
}

void UIPercentDrivenInteractiveTransition::finishInteractiveTransition() {
  if (context_) context_->finishInteractiveTransition();
}

// One transition: the animator's context and the coordinator of alongside animations.
class TransitionContext final : public UIViewControllerContextTransitioning,
                                public UIViewControllerTransitionCoordinator,
                                public std::enable_shared_from_this<TransitionContext> {
 public:
  // The presentation controller's container; null in a dismissal whose controller has none.
  std::shared_ptr<UIView> container;
  std::shared_ptr<UIViewController> fromController;
  std::shared_ptr<UIViewController> toController;
  std::shared_ptr<UIView> fromView;  // nullptr when the animator must not touch it
  std::shared_ptr<UIView> toView;
  // Frames that present or dismiss do not set stay the zero rect, such as toInitial.
  CGRect fromInitial, fromFinal, toInitial, toFinal;
  bool animated = false;
  // Set only by cancelInteractiveTransition; reported by transitionWasCancelled and isCancelled.
  bool cancelled = false;
  // Makes a second completeTransition raise, and lets the default animation's completion skip
  // completing when it already happened.
  bool completed = false;
  double duration = 0;
  UIModalPresentationStyle style = UIModalPresentationStyle::fullScreen;
  // Alongside animations waiting for the transition's animations to start.
  std::vector<Block> alongside;
  // Run in registration order inside completeTransition, before onComplete.
  std::vector<Block> alongsideCompletions;
  // Once set, a newly registered alongside animation runs at once in its own animation block of
  // the same duration.
  bool animationsStarted = false;
  // Set by present or dismiss; ends the transition for both controllers.
  std::function<void(bool)> onComplete;

  UIView* containerView() const override { return container.get(); }
  std::shared_ptr<UIViewController> viewControllerForKey(
      UITransitionContextKey key) const override {
    // Any key other than from yields the to side.
    return key == UITransitionContextKey::from ? fromController : toController;
  }
  std::shared_ptr<UIView> viewForKey(UITransitionContextKey key) const override {
    return key == UITransitionContextKey::from ? fromView : toView;
  }
  CGRect initialFrameForViewController(const UIViewController* c) const override {
    // A controller other than the two yields the zero rect.
    return c == fromController.get() ? fromInitial : c == toController.get() ? toInitial : CGRect{};
  }
  CGRect finalFrameForViewController(const UIViewController* c) const override {
    return c == fromController.get() ? fromFinal : c == toController.get() ? toFinal : CGRect{};
  }
  bool isAnimated() const override { return animated; }
  bool isInteractive() const override { return false; }
  bool transitionWasCancelled() const override { return cancelled; }
  UIModalPresentationStyle presentationStyle() const override { return style; }
  void completeTransition(bool didComplete) override {
    if (completed) {
      raiseException(kNSInternalInconsistencyException, "completeTransition called twice");
    }
    completed = true;
    // onComplete clears both controllers' coordinator_, which may be the last owners of this
    // context; the local owner keeps it alive until the method returns.
    auto keepAlive = shared_from_this();
    for (auto& block : alongsideCompletions) {
      if (block) block(*this);
    }
    if (onComplete) onComplete(didComplete);
  }
  void updateInteractiveTransition(CGFloat) override {}
  void finishInteractiveTransition() override {}
  void cancelInteractiveTransition() override { cancelled = true; }

  bool animateAlongsideTransition(Block animation, Block completion) override {
    // The completion is kept even when there is no animation; the call always reports success.
    if (completion) alongsideCompletions.push_back(std::move(completion));
    if (!animation) return true;
    if (animationsStarted) {
      UIView::animateWithDuration(duration, [&] { animation(*this); });
    } else {
      alongside.push_back(std::move(animation));
    }
    return true;
  }
  bool isCancelled() const override { return cancelled; }
  double transitionDuration() const override { return duration; }

  // Runs the alongside animations registered so far in one animation block.
  void startAlongside() {
    animationsStarted = true;
    if (alongside.empty()) return;
    // The list is moved out before running, so a block that registers another animation reaches
    // the immediate branch instead of this batch.
    auto blocks = std::move(alongside);
    UIView::animateWithDuration(duration, [&] {
      for (auto& b : blocks) b(*this);
    });
  }
};

// Only static members: all state lives in the controllers, their presentation controller and the
// transition context.
class PresentationEngine {
 public:
  static void present(UIViewController& presenter, std::shared_ptr<UIViewController> presented,
                      bool animated, std::function<void()> completion, UIViewController* source);
  static void dismiss(UIViewController& presenter, bool animated, std::function<void()> completion);

 private:
  using Animator = std::shared_ptr<UIViewControllerAnimatedTransitioning>;

  // The transitioning delegate's presentation controller for a custom presentation, else a
  // plain one.
  static std::shared_ptr<UIPresentationController> makePresentationController(
      const std::shared_ptr<UIViewController>& presented,
      const std::shared_ptr<UIViewController>& presenting, UIViewController* source,
      UIViewControllerTransitioningDelegate* delegate);
  // Adds the view that holds the presentation's views to the window, and gives it to `pc`.
  static std::shared_ptr<UIView> addContainer(UIWindow& window, UIPresentationController& pc);
  // Where the presenter's view lives, to put it back there when the dismissal ends (an animator
  // may move it into the container meanwhile).
  static void rememberPresenterPlace(UIViewController& presenting, UIPresentationController& pc);
  static void restorePresenterView(UIViewController& presenting, UIPresentationController& pc);
  // The transition's duration (the animator's, the default, or none) and, when it animates, the
  // coordinator of both controllers.
  static void setTiming(TransitionContext& ctx, const Animator& animator,
                        UIViewController& presenting, UIViewController& presented);
  // Runs the transition: at once, by the animator, or by the default slide or fade, which
  // `change` performs inside the animation block with the alongside animations.
  static void run(const std::shared_ptr<TransitionContext>& ctx, const Animator& animator,
                  const std::function<void()>& change);
  // What a presentation's or a dismissal's end does to both controllers, completed or not.
  static void presentationEnded(const std::shared_ptr<UIViewController>& presenting,
                                const std::shared_ptr<UIViewController>& presented,
                                const std::shared_ptr<UIPresentationController>& pc, bool removes,
                                bool didComplete);
  static void dismissalEnded(const std::shared_ptr<UIViewController>& presenting,
                             const std::shared_ptr<UIViewController>& presented,
                             const std::shared_ptr<UIPresentationController>& pc, bool removes,
                             bool didComplete);
};

// The delegate is asked only for the custom style; a null answer falls back to a plain controller.
std::shared_ptr<UIPresentationController> PresentationEngine::makePresentationController(
    const std::shared_ptr<UIViewController>& presented,
    const std::shared_ptr<UIViewController>& presenting, UIViewController* source,
    UIViewControllerTransitioningDelegate* delegate) {
  std::shared_ptr<UIPresentationController> pc;
  if (presented->modalPresentationStyle() == UIModalPresentationStyle::custom && delegate) {
    pc = delegate->presentationControllerForPresentedViewController(presented, presenting, source);
  }
  if (!pc) pc = std::make_shared<UIPresentationController>(presented, presenting);
  return pc;
}

std::shared_ptr<UIView> PresentationEngine::addContainer(UIWindow& window,
                                                         UIPresentationController& pc) {
  // Spans the window's bounds and resizes with it.
  auto container = std::make_shared<UITransitionView>(window.bounds());
  container->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                 UIViewAutoresizing::flexibleHeight);
  window.addSubview(container);
  pc.setContainerView(container);
  return container;
}

void PresentationEngine::rememberPresenterPlace(UIViewController& presenting,
                                                UIPresentationController& pc) {
  UIView* superview = presenting.view()->superview();
  // Without a superview nothing is remembered, and restorePresenterView later finds an empty weak
  // pointer and does nothing.
  if (!superview) return;
  const auto& subs = superview->subviews();
  auto it = std::find(subs.begin(), subs.end(), presenting.view_);
  pc.engineState().presenterSuperview = superview->sharedFromThis();
  pc.engineState().presenterIndex = size_t(it - subs.begin());
}

void PresentationEngine::restorePresenterView(UIViewController& presenting,
                                              UIPresentationController& pc) {
  auto superview = pc.engineState().presenterSuperview.lock();
  // Only when the remembered superview still exists and the view is somewhere else: removed after
  // a completed presentation or moved into the container by an animator.
  if (superview && presenting.view_ && presenting.view_->superview() != superview.get()) {
    superview->insertSubviewAtIndex(presenting.view_, pc.engineState().presenterIndex);
  }
}

void PresentationEngine::setTiming(TransitionContext& ctx, const Animator& animator,
                                   UIViewController& presenting, UIViewController& presented) {
  // Zero when not animated, else the animator's duration, else kDefaultModalTransitionDuration.
  ctx.duration = !ctx.animated ? 0
                 : animator    ? animator->transitionDuration(&ctx)
                               : kDefaultModalTransitionDuration;
  // Both controllers expose the context as coordinator only for animated transitions;
  // presentationEnded and dismissalEnded clear it. ctx must already be owned by a shared_ptr for
  // shared_from_this.
  if (ctx.animated) presented.coordinator_ = presenting.coordinator_ = ctx.shared_from_this();
}

void PresentationEngine::run(const std::shared_ptr<TransitionContext>& ctx,
                             const Animator& animator, const std::function<void()>& change) {
  // Completes at once, inside the calling present or dismiss; `change` is never run, so the caller
  // places the views itself.
  if (!ctx->animated) {
    ctx->completeTransition(true);
  } else if (animator) {
    // The animator must call completeTransition itself; alongside animations registered during
    // animateTransition start right after it in one block.
    animator->animateTransition(*ctx);
    ctx->startAlongside();
  } else {
    ctx->animationsStarted = true;
    auto blocks = std::move(ctx->alongside);
    UIView::animateWithDuration(
        ctx->duration,
        [&] {
          change();
          for (auto& b : blocks) b(*ctx);
        },
        [ctx](bool) {
          // Completes only if nothing did so during the animation.
          if (!ctx->completed) ctx->completeTransition(true);
        });
  }
}

void PresentationEngine::presentationEnded(const std::shared_ptr<UIViewController>& presenting,
                                           const std::shared_ptr<UIViewController>& presented,
                                           const std::shared_ptr<UIPresentationController>& pc,
                                           bool removes, bool didComplete) {
  // Flags and coordinators are cleared before the caller's completion runs, so new requests made
  // from it pass the in-progress checks.
  presented->beingPresented_ = false;
  presented->coordinator_.reset();
  presenting->coordinator_.reset();
  // pc may be null, as present's completion holds it weakly.
  if (pc) pc->presentationTransitionDidEnd(didComplete);
  if (didComplete) {
    // The presenter's view leaves the window only now, so it stays visible under the animation.
    if (removes && presenting->view_) presenting->view_->removeFromSuperview();
    presented->endAppearanceTransition();
    if (removes) presenting->endAppearanceTransition();
    return;
  }
  // Not completed: the presented view and the container go, the presented controller's appearance
  // turns into a disappearance, and the presenter reappears, then the links are undone.
  if (auto view = presented->viewIfLoaded()) view->removeFromSuperview();
  if (pc && pc->containerView()) pc->containerView()->removeFromSuperview();
  presented->beginAppearanceTransition(false, false);
  presented->endAppearanceTransition();
  if (removes) {
    presenting->beginAppearanceTransition(true, false);
    presenting->endAppearanceTransition();
  }
  presenting->presented_.reset();
  presented->presenting_.reset();
  presented->presentationController_.reset();
}

void PresentationEngine::dismissalEnded(const std::shared_ptr<UIViewController>& presenting,
                                        const std::shared_ptr<UIViewController>& presented,
                                        const std::shared_ptr<UIPresentationController>& pc,
                                        bool removes, bool didComplete) {
  presented->beingDismissed_ = false;
  presented->coordinator_.reset();
  presenting->coordinator_.reset();
  // pc is never null here: dismiss captures it strongly.
  pc->dismissalTransitionDidEnd(didComplete);
  // Not completed: the presented controller reappears and, for removing styles, the presenter's
  // view, put back when the dismissal began, leaves the window again.
  if (!didComplete) {
    presented->beginAppearanceTransition(true, false);
    presented->endAppearanceTransition();
    if (removes) {
      presenting->beginAppearanceTransition(false, false);
      presenting->endAppearanceTransition();
      if (presenting->view_) presenting->view_->removeFromSuperview();
    }
    return;
  }
  if (auto view = presented->viewIfLoaded()) view->removeFromSuperview();
  // Put back again before the container goes, since an animator may have moved the presenter's
  // view into it and removing the container would take that view along.
  if (removes) restorePresenterView(*presenting, *pc);
  if (pc->containerView()) pc->containerView()->removeFromSuperview();
  pc->setContainerView(nullptr);
  presented->endAppearanceTransition();
  if (removes) presenting->endAppearanceTransition();
  presenting->presented_.reset();
  presented->presenting_.reset();
  presented->presentationController_.reset();
}

// presentViewController has already checked the presenter's window, so window is non-null. Order:
// link controllers, build the presentation controller and container, build the context, then start
// appearance callbacks and run.
void PresentationEngine::present(UIViewController& presenterRef,
                                 std::shared_ptr<UIViewController> presented, bool animated,
                                 std::function<void()> completion, UIViewController* source) {
  auto presenting = presenterRef.sharedFromThis();
  UIWindow* window = presenting->view()->window();
  presenting->presented_ = presented;
  presented->presenting_ = presenting;
  // Stays true until presentationEnded; meanwhile presentViewController and
  // dismissViewControllerAnimated refuse new requests on this pair.
  presented->beingPresented_ = true;
  // Held for the whole presentation set-up, as the presented controller refers to it weakly.
  const auto delegate = presented->transitioningDelegate();
  auto pc = makePresentationController(presented, presenting, source, delegate.get());
  presented->presentationController_ = pc;
  auto container = addContainer(*window, *pc);
  // Decided once and stored, so the dismissal undoes exactly what the presentation did.
  const bool removes = pc->shouldRemovePresentersView();
  pc->engineState().removesPresenterView = removes;

  auto ctx = std::make_shared<TransitionContext>();
  ctx->container = container;
  ctx->fromController = presenting;
  ctx->toController = presented;
  // Null when the presenter's view stays in the window, so an animator leaves it alone.
  ctx->fromView = removes ? presenting->view() : nullptr;
  ctx->toView = presented->view();
  // The presenter's frame does not change over the transition.
  ctx->fromInitial = ctx->fromFinal = presenting->view()->frame();
  ctx->toFinal = pc->frameOfPresentedViewInContainerView();
  ctx->animated = animated;
  ctx->style = pc->presentationStyle();
  Animator animator;
  if (animated && delegate) {
    animator = delegate->animationControllerForPresentedController(presented, presenting, source);
  }
  setTiming(*ctx, animator, *presenting, *presented);

  // The closure keeps the presentation controller only weakly; the presented controller's
  // presentationController_ owns it.
  std::weak_ptr<UIPresentationController> weakPc = pc;
  // Balanced in onComplete, which runs whether the transition completes or not.
  if (animated) uikit_internal::beginIgnoringInteractionEvents();
  ctx->onComplete = [presenting, presented, weakPc, removes, animator, completion,
                     animated](bool didComplete) {
    if (animated) uikit_internal::endIgnoringInteractionEvents();
    presentationEnded(presenting, presented, weakPc.lock(), removes, didComplete);
    if (animator) animator->animationEnded(didComplete);
    if (didComplete && completion) completion();
  };

  // Recorded while the view is still in its own place, before an animator can move it.
  if (removes) rememberPresenterPlace(*presenting, *pc);
  pc->presentationTransitionWillBegin();
  presented->beginAppearanceTransition(true, animated);
  if (removes) presenting->beginAppearanceTransition(false, animated);

  // Without an animator the presented view slides up from below the container, or fades in.
  auto toView = ctx->toView;
  const CGRect final = ctx->toFinal;
  const bool dissolve = presented->modalTransitionStyle() == UIModalTransitionStyle::crossDissolve;
  // With an animator the engine adds nothing: the animator must put the view into the container.
  if (!animated) {
    toView->setFrame(final);
    container->addSubview(toView);
  } else if (!animator) {
    // Container height 800 and final {0, 0, 375, 800}: the view starts at y = 800, just below, and
    // slides to y = 0.
    toView->setFrame(dissolve ? final : final.offsetBy(0, container->bounds().height()));
    if (dissolve) toView->setAlpha(0);
    container->addSubview(toView);
  }
  run(ctx, animator, [&] {
    if (dissolve) {
      toView->setAlpha(1);
    } else {
      toView->setFrame(final);
    }
  });
}

void PresentationEngine::dismiss(UIViewController& presenterRef, bool animated,
                                 std::function<void()> completion) {
  auto presenting = presenterRef.sharedFromThis();
  // The controller this presenter shows; dismissViewControllerAnimated ensures there is one.
  auto presented = presenting->presented_;
  // Controllers presented above the one being dismissed go first, without animation.
  if (presented->presented_) dismiss(*presented, false, nullptr);
  auto pc = presented->presentationController_;
  // Without a presentation controller the call returns quietly and the completion is not called.
  if (!pc) return;
  const bool removes = pc->engineState().removesPresenterView;
  presented->beingDismissed_ = true;

  auto ctx = std::make_shared<TransitionContext>();
  // Without a container the view's final frame is its initial one, as the offset is 0.
  ctx->container = pc->containerView() ? pc->containerView()->sharedFromThis() : nullptr;
  ctx->fromController = presented;
  ctx->toController = presenting;
  ctx->fromView = presented->view();
  ctx->toView = removes ? presenting->view() : nullptr;
  ctx->fromInitial = presented->view()->frame();
  // Frame at y = 0 in a container 800 high ends at y = 800, just below it.
  ctx->fromFinal =
      ctx->fromInitial.offsetBy(0, ctx->container ? ctx->container->bounds().height() : 0);
  ctx->animated = animated;
  ctx->style = pc->presentationStyle();
  const auto delegate = presented->transitioningDelegate();
  Animator animator;
  if (animated && delegate)
    animator = delegate->animationControllerForDismissedController(presented);
  setTiming(*ctx, animator, *presenting, *presented);

  // The presenter's view returns to its old place before the animation, so it shows as the
  // presented view leaves.
  if (removes) restorePresenterView(*presenting, *pc);
  if (animated) uikit_internal::beginIgnoringInteractionEvents();
  // pc is held strongly here because dismissalEnded resets presentationController_ and still needs
  // it.
  ctx->onComplete = [presenting, presented, pc, removes, animator, completion,
                     animated](bool didComplete) {
    if (animated) uikit_internal::endIgnoringInteractionEvents();
    dismissalEnded(presenting, presented, pc, removes, didComplete);
    if (animator) animator->animationEnded(didComplete);
    if (didComplete && completion) completion();
  };

  pc->dismissalTransitionWillBegin();
  presented->beginAppearanceTransition(false, animated);
  if (removes) presenting->beginAppearanceTransition(true, animated);

  // Without an animator the presented view slides down out of the container, or fades out.
  auto fromView = ctx->fromView;
  const CGRect final = ctx->fromFinal;
  const bool dissolve = presented->modalTransitionStyle() == UIModalTransitionStyle::crossDissolve;
  // Not animated, `change` never runs and the view is not moved; dismissalEnded removes it.
  run(ctx, animator, [&] {
    if (dissolve) {
      fromView->setAlpha(0);
    } else {
      fromView->setFrame(final);
    }
  });
}

// --- The controller's entry points.

void UIViewController::presentViewController(std::shared_ptr<UIViewController> controller,
                                             bool animated, std::function<void()> completion) {
  requireMainThread("UIViewController::presentViewController");
  if (!controller) {
    raiseException(kNSInvalidArgumentException,
                   "Application tried to present a nil modal view controller on target " +
                       debugDescription() + ".");
  }
  // Refuses the controller itself, one already presented elsewhere, and a child of another
  // controller.
  if (controller.get() == this || controller->presenting_.lock() || controller->parent_) {
    raiseException(
        kNSInvalidArgumentException,
        "Application tried to present modally an active controller " + debugDescription() + ".");
  }
  // The presentation comes from the root ancestor, while `this` is passed on as the source.
  UIViewController* presenter = rootAncestor();
  const std::string what = "Attempt to present " + controller->debugDescription() + " on " +
                           presenter->debugDescription();
  // One presentation per presenter: a second is logged and dropped without calling its completion.
  if (presenter->presented_) {
    log("Warning: " + what + " which is already presenting " +
        presenter->presented_->debugDescription());
    return;
  }
  if (!presenter->view_ || !presenter->view_->window()) {
    log("Warning: " + what + " whose view is not in the window hierarchy!");
    return;
  }
  // No presentation starts while one on this presenter is still in flight.
  if (presenter->beingPresented_ || presenter->beingDismissed_) {
    log("Warning: " + what + " while a presentation is in progress!");
    return;
  }
  PresentationEngine::present(*presenter, std::move(controller), animated, std::move(completion),
                              this);
}

void UIViewController::dismissViewControllerAnimated(bool animated,
                                                     std::function<void()> completion) {
  requireMainThread("UIViewController::dismissViewControllerAnimated");
  UIViewController* presenter = rootAncestor();
  // Called on a presented controller B presented by A: B's root shows nothing, so A's root is
  // used, and B is dismissed.
  if (!presenter->presented_) {
    auto p = presentingViewController();
    if (!p) return;
    presenter = p->rootAncestor();
    if (!presenter->presented_) return;
  }
  auto target = presenter->presented_;
  // No dismissal while the target is still being presented or dismissed.
  if (target->beingPresented_ || target->beingDismissed_) {
    log("Warning: Attempt to dismiss from view controller " + presenter->debugDescription() +
        " while a presentation or dismiss is in progress!");
    return;
  }
  // Controllers presented above the target are dismissed first, without animation.
  PresentationEngine::dismiss(*presenter, animated, std::move(completion));
}

}  // namespace platform
