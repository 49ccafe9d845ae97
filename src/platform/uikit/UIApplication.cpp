/*
 * Implements the process-wide application object: a lazily created singleton that owns the
 * delegate, drives the launch and the background/foreground callbacks, answers URL queries and
 * tracks the interface orientation. Windows add and remove raw pointers to themselves through
 * registerWindow and unregisterWindow. The orientation code reads that list and the key window,
 * asks the delegate which orientations are allowed and, on a change between portrait and
 * landscape, swaps the screen's size and each window's size. launch must run once between resets
 * and on the main thread; reset, hooked into the test reset hooks, returns every field except the
 * window list to its default.
 */
#include "platform/uikit/UIApplication.h"

#include <algorithm>
#include <mutex>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStoryboard.h"

namespace platform {

// Default for delegates that do not override it: the same mask the application uses when it has no
// delegate at all.
UIInterfaceOrientationMask UIApplicationDelegate::supportedInterfaceOrientationsForWindow(
    UIApplication& app, UIWindow* window) {
  (void)app;
  (void)window;
  return UIInterfaceOrientationMask::allButUpsideDown;
}

UIApplication& UIApplication::sharedApplication() {
  static UIApplication app;
  static std::once_flag once;
  // call_once registers the reset hook only on the first call, so resets clear this single
  // instance without a hook being added on every call.
  std::call_once(once, [] { addResetHook([] { app.reset(); }); });
  return app;
}

UIApplication::~UIApplication() {
  // The delegate owns the main window, whose destructor unregisters it here: release it while
  // the window list still exists.
  auto delegate = std::move(delegate_);
  delegate.reset();
}

// Clears everything but windows_, which windows leave themselves; releasing the delegate can
// destroy its window and so unregister it. After a reset, launch may run again.
void UIApplication::reset() {
  delegate_.reset();
  launched_ = false;
  state_ = UIApplicationState::inactive;
  keyWindow_ = nullptr;
  statusBarStyle_ = UIStatusBarStyle::defaultStyle;
  statusBarHidden_ = false;
  networkActivity_ = false;
  badge_ = 0;
  openedURLs_.clear();
  canOpen_ = nullptr;
  interfaceOrientation_ = UIInterfaceOrientation::portrait;
  deviceOrientation_ = UIInterfaceOrientation::portrait;
  rotationAttempts_ = 0;
}

void UIApplication::launch(std::shared_ptr<UIApplicationDelegate> delegate,
                           const UIApplicationMainOptions& options) {
  requireMainThread("UIApplication::launch");
  // A second launch without a reset in between raises. launched_ stays set even for a null
  // delegate, which returns early and leaves the state inactive.
  if (launched_) {
    raiseException(kNSInternalInconsistencyException, "the application is already launched");
  }
  launched_ = true;
  delegate_ = std::move(delegate);
  if (!delegate_) return;
  delegate_->applicationWillFinishLaunchingWithOptions(*this, options.launchOptions);
  // A window is made only for a named storyboard. It gets the storyboard's initial controller only
  // if the delegate kept it (window() returns the same pointer); an unknown storyboard name leaves
  // the window without a root.
  if (!options.mainStoryboard.empty()) {
    const CGRect bounds = UIScreen::mainScreen().bounds();
    auto window =
        options.makeWindow ? options.makeWindow(bounds) : std::make_shared<UIWindow>(bounds);
    delegate_->setWindow(window);
    if (delegate_->window() == window) {
      if (auto storyboard = UIStoryboard::storyboardWithName(options.mainStoryboard)) {
        window->setRootViewController(storyboard->instantiateInitialViewController());
      }
    }
  }
  delegate_->applicationDidFinishLaunchingWithOptions(*this, options.launchOptions);
  // Whatever window the delegate holds now, its own or the storyboard's, becomes key and visible
  // before the app reports active.
  if (auto window = delegate_->window()) window->makeKeyAndVisible();
  state_ = UIApplicationState::active;
  delegate_->applicationDidBecomeActive(*this);
  // Pending background-session events are delivered only after the app is active, each with a
  // completion that does nothing.
  for (const std::string& identifier : options.backgroundSessionEvents) {
    // The system's completion: it would take its snapshot of the app now; nothing to do here.
    delegate_->handleEventsForBackgroundURLSession(*this, identifier, [] {});
  }
}

void UIApplication::enterBackground() {
  // Repeated calls are ignored; from inactive, the delegate still hears willResignActive before
  // didEnterBackground.
  if (state_ == UIApplicationState::background) return;
  if (delegate_) delegate_->applicationWillResignActive(*this);
  state_ = UIApplicationState::background;
  if (delegate_) delegate_->applicationDidEnterBackground(*this);
}

void UIApplication::enterForeground() {
  // Only a backgrounded app comes back; calls made while active or inactive do nothing.
  if (state_ != UIApplicationState::background) return;
  if (delegate_) delegate_->applicationWillEnterForeground(*this);
  state_ = UIApplicationState::active;
  if (delegate_) delegate_->applicationDidBecomeActive(*this);
}

void UIApplication::setStatusBarStyle(UIStatusBarStyle style, bool animated) {
  (void)animated;
  statusBarStyle_ = style;
}

bool UIApplication::canOpenURL(const NSURL& url) const {
  if (canOpen_) return canOpen_(url);
  static const char* const kSchemes[] = {"http",      "https", "mailto",   "tel",
                                         "telprompt", "sms",   "itms-apps"};
  const std::string scheme = url.scheme();
  return std::any_of(std::begin(kSchemes), std::end(kSchemes),
                     [&](const char* s) { return scheme == s; });
}

bool UIApplication::openURL(const NSURL& url) {
  requireMainThread("UIApplication::openURL");
  // Every URL is recorded, including those that cannot be opened.
  openedURLs_.push_back(url.absoluteString());
  return canOpenURL(url);
}

UIInterfaceOrientationMask UIApplication::supportedInterfaceOrientationsForWindow(
    UIWindow* window) {
  if (!delegate_) return UIInterfaceOrientationMask::allButUpsideDown;
  return delegate_->supportedInterfaceOrientationsForWindow(*this, window);
}

void UIApplication::setDeviceOrientation(UIInterfaceOrientation orientation) {
  deviceOrientation_ = orientation;
  attemptRotationToDeviceOrientation();
  // attemptRotationToDeviceOrientation counted one attempt; this decrement leaves the count
  // unchanged for device turns.
  --rotationAttempts_;  // the device turning is not an attempt by the app
}

void UIApplication::attemptRotationToDeviceOrientation() {
  ++rotationAttempts_;
  // Each orientation is one bit of the delegate's mask for the key window, at the position given
  // by its enum value.
  const unsigned mask = static_cast<unsigned>(supportedInterfaceOrientationsForWindow(keyWindow_));
  const auto allowed = [&](UIInterfaceOrientation o) {
    return (mask & (1u << static_cast<int>(o))) != 0;
  };
  const UIInterfaceOrientation before = interfaceOrientation_;
  // The interface follows a known device orientation that the mask allows. Otherwise it falls back
  // to portrait, but only when its current orientation is no longer allowed and portrait is.
  // Example: interface portrait, device landscapeLeft and allowed, so the interface becomes
  // landscapeLeft; portrait was not landscape, so the windows turn.
  if (deviceOrientation_ != UIInterfaceOrientation::unknown && allowed(deviceOrientation_)) {
    interfaceOrientation_ = deviceOrientation_;
  } else if (!allowed(interfaceOrientation_) && allowed(UIInterfaceOrientation::portrait)) {
    interfaceOrientation_ = UIInterfaceOrientation::portrait;
  }
  const auto landscape = [](UIInterfaceOrientation o) {
    return o == UIInterfaceOrientation::landscapeLeft ||
           o == UIInterfaceOrientation::landscapeRight;
  };
  // A change that stays on one side of the portrait/landscape split keeps width and height, so
  // nothing is resized.
  if (landscape(before) != landscape(interfaceOrientation_)) turnWindows();
}

void UIApplication::turnWindows() {
  UIScreen& screen = UIScreen::mainScreen();
  const CGRect bounds = screen.bounds();
  screen.setBounds(CGRect::make(bounds.origin.x, bounds.origin.y, bounds.height(), bounds.width()));
  // Copied before any callback runs, so a window registered by a callback does not change the
  // loops.
  const std::vector<UIWindow*> windows = windows_;
  // The controllers hear of the new size first, while their views still have the old one.
  for (UIWindow* window : windows) {
    // The new size is the window's bounds with width and height swapped: 320×480 becomes 480×320.
    const CGSize size{window->bounds().height(), window->bounds().width()};
    for (auto c = window->rootViewController(); c; c = c->presentedViewController()) {
      c->viewWillTransitionToSize(size, nullptr);
    }
  }
  // Only now do frames change. Each window swaps its frame, its loaded root view fills the
  // window's new bounds, and each loaded presented view takes the frame its presentation
  // controller gives; views that are not loaded are skipped.
  for (UIWindow* window : windows) {
    const CGRect f = window->frame();
    window->setFrame(CGRect::make(f.origin.x, f.origin.y, f.height(), f.width()));
    auto root = window->rootViewController();
    if (!root) continue;
    if (root->isViewLoaded()) root->view()->setFrame(window->bounds());
    for (auto c = root->presentedViewController(); c; c = c->presentedViewController()) {
      if (auto* presentation = c->presentationController(); presentation && c->isViewLoaded())
        c->view()->setFrame(presentation->frameOfPresentedViewInContainerView());
    }
    window->layoutIfNeeded();
  }
}

void UIApplication::sendMotionEvent(UIEventSubtype motion, bool began) {
  requireMainThread("UIApplication::sendMotionEvent");
  // The event starts at the key window's first responder, else at the key window, else at the
  // application itself; only that starting responder is called here.
  UIResponder* first = keyWindow_ ? keyWindow_->firstResponder() : nullptr;
  UIResponder* start = first ? first : static_cast<UIResponder*>(keyWindow_);
  if (!start) start = this;
  UIEvent event{UIEventType::motion, motion, now()};
  if (began) {
    start->motionBegan(motion, event);
  } else {
    start->motionEnded(motion, event);
  }
}

UIResponder* UIApplication::nextResponder() const {
  // Null when there is no delegate or the delegate is not a UIResponder, which ends the chain at
  // the application.
  return dynamic_cast<UIResponder*>(delegate_.get());
}

void UIApplication::registerWindow(UIWindow* window) {
  windows_.push_back(window);
}

void UIApplication::unregisterWindow(UIWindow* window) {
  // Removes every occurrence and clears the key window if it was this one, so no stale pointer
  // stays behind.
  std::erase(windows_, window);
  if (keyWindow_ == window) keyWindow_ = nullptr;
}

int UIApplicationMain(int argc, char** argv,
                      const std::function<std::shared_ptr<UIApplicationDelegate>()>& makeDelegate,
                      const UIApplicationMainOptions& options) {
  (void)argc;
  (void)argv;
  // argc and argv are ignored; the delegate factory runs once, and launch completes before the
  // main loop starts.
  UIApplication::sharedApplication().launch(makeDelegate(), options);
  runMainLoop();
  return 0;
}

}  // namespace platform
