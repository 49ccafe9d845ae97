// The application: its delegate, windows, status bar, orientation and the URLs it is asked to
// open.
//
// Models the platform's UIApplication and UIApplicationMain:
// - launch(): creates the delegate, gives it a window holding the main storyboard's initial
//   controller (when the delegate keeps a window and the storyboard has an initial scene), calls
//   didFinishLaunching, shows the window (makeKeyAndVisible) and reports the application active.
//   UIApplicationMain launches and then runs the main loop.
// - openURL records every URL (test inspection: openedURLs()) and answers whether it could be
//   opened: by default URLs with the schemes http, https, mailto, tel, telprompt, sms and
//   itms-apps; tests and the device settings replace the rule.
// - The interface orientation follows the device orientation when the delegate's supported
//   orientations for the key window allow it; attemptRotationToDeviceOrientation re-evaluates it
//   and is counted. When the interface turns between portrait and landscape, the screen's
//   bounds swap width and height and so does every window: first each window's root controller
//   and the controllers presented over it hear viewWillTransitionToSize with the new size (a
//   controller tells its children), then the windows, their root views and presented views take
//   the new size. The turn is instant: no transition coordinator is given.
// - Motion events (UserInput::shake) start at the key window's first responder (the window when
//   none) and travel the responder chain: window → application → delegate (when the delegate is
//   a responder).
// Ownership: the application (a process-wide object) owns its delegate; windows belong to their
// owners (normally the delegate) and register themselves here weakly.
// Not modelled: background tasks, remote notifications, state restoration, shortcut items,
// scenes.
// Thread contract: main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSURL.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

namespace platform {

class UIApplication;

using UIApplicationLaunchOptions = std::map<std::string, std::string>;

enum class UIApplicationState : int { active = 0, inactive = 1, background = 2 };

class UIApplicationDelegate {
 public:
  virtual ~UIApplicationDelegate() = default;
  // The delegate's window; a delegate that keeps none gets no window from the main storyboard.
  virtual std::shared_ptr<UIWindow> window() const { return nullptr; }
  virtual void setWindow(std::shared_ptr<UIWindow> window) { (void)window; }

  virtual bool applicationWillFinishLaunchingWithOptions(
      UIApplication& app, const UIApplicationLaunchOptions& options) {
    (void)app;
    (void)options;
    return true;
  }
  virtual bool applicationDidFinishLaunchingWithOptions(UIApplication& app,
                                                        const UIApplicationLaunchOptions& options) {
    (void)app;
    (void)options;
    return true;
  }
  virtual void applicationWillResignActive(UIApplication& app) { (void)app; }
  virtual void applicationDidEnterBackground(UIApplication& app) { (void)app; }
  virtual void applicationWillEnterForeground(UIApplication& app) { (void)app; }
  virtual void applicationDidBecomeActive(UIApplication& app) { (void)app; }
  virtual void applicationWillTerminate(UIApplication& app) { (void)app; }
  virtual UIInterfaceOrientationMask supportedInterfaceOrientationsForWindow(UIApplication& app,
                                                                             UIWindow* window);
  // Background URL-session events; the delegate calls `completion` when it has handled them.
  virtual void handleEventsForBackgroundURLSession(UIApplication& app,
                                                   const std::string& identifier,
                                                   std::function<void()> completion) {
    (void)app;
    (void)identifier;
    (void)completion;
  }
};

struct UIApplicationMainOptions {
  // The storyboard whose initial scene becomes the window's root ("" for none).
  std::string mainStoryboard = "Main";
  // Makes the main window (the app may use its own window class); default: a UIWindow.
  std::function<std::shared_ptr<UIWindow>(CGRect)> makeWindow;
  UIApplicationLaunchOptions launchOptions;
  // Background URL sessions with events waiting: transfers the platform went on with while the
  // app was not running. The system starts the app for them and, once it has launched, hands
  // each session's events to the delegate (handleEventsForBackgroundURLSession).
  std::vector<std::string> backgroundSessionEvents;
};

class UIApplication final : public UIResponder {
 public:
  static UIApplication& sharedApplication();

  const std::shared_ptr<UIApplicationDelegate>& delegate() const { return delegate_; }
  void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  // The launch sequence (see the header comment). REQUIRES: not launched since the last reset.
  void launch(std::shared_ptr<UIApplicationDelegate> delegate,
              const UIApplicationMainOptions& options = {});
  UIApplicationState applicationState() const { return state_; }
  // Device lifecycle (the device stand-in and tests): resign active → background, and back.
  void enterBackground();
  void enterForeground();

  UIWindow* keyWindow() const { return keyWindow_; }
  std::vector<UIWindow*> windows() const { return windows_; }

  UIStatusBarStyle statusBarStyle() const { return statusBarStyle_; }
  void setStatusBarStyle(UIStatusBarStyle style, bool animated = false);
  bool isStatusBarHidden() const { return statusBarHidden_; }
  void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }
  bool isNetworkActivityIndicatorVisible() const { return networkActivity_; }
  void setNetworkActivityIndicatorVisible(bool visible) { networkActivity_ = visible; }
  long applicationIconBadgeNumber() const { return badge_; }
  void setApplicationIconBadgeNumber(long n) { badge_ = n; }

  // Records the URL and answers whether it could be opened.
  bool openURL(const NSURL& url);
  bool canOpenURL(const NSURL& url) const;
  const std::vector<std::string>& openedURLs() const { return openedURLs_; }
  // Replaces the rule that decides which URLs can be opened.
  void setURLOpener(std::function<bool(const NSURL&)> canOpen) { canOpen_ = std::move(canOpen); }

  // Orientation.
  UIInterfaceOrientation interfaceOrientation() const { return interfaceOrientation_; }
  UIInterfaceOrientation deviceOrientation() const { return deviceOrientation_; }
  // The user turns the device; the interface follows when allowed.
  void setDeviceOrientation(UIInterfaceOrientation orientation);
  void attemptRotationToDeviceOrientation();
  int rotationAttemptCount() const { return rotationAttempts_; }
  // The orientations the delegate allows for the window (all but upside down without one).
  UIInterfaceOrientationMask supportedInterfaceOrientationsForWindow(UIWindow* window);

  // Motion events from the device (UserInput::shake).
  void sendMotionEvent(UIEventSubtype motion, bool began);

  UIResponder* nextResponder() const override;

  // Used by UIWindow.
  void registerWindow(UIWindow* window);
  void unregisterWindow(UIWindow* window);
  void setKeyWindow(UIWindow* window) { keyWindow_ = window; }

  ~UIApplication() override;
  UIApplication(const UIApplication&) = delete;
  UIApplication& operator=(const UIApplication&) = delete;

 private:
  UIApplication() = default;
  void reset();
  // Swaps the screen's and the windows' width and height (see the header comment).
  void turnWindows();

  std::shared_ptr<UIApplicationDelegate> delegate_;
  bool launched_ = false;
  UIApplicationState state_ = UIApplicationState::inactive;
  std::vector<UIWindow*> windows_;  // non-owning; windows unregister when destroyed
  UIWindow* keyWindow_ = nullptr;
  UIStatusBarStyle statusBarStyle_ = UIStatusBarStyle::defaultStyle;
  bool statusBarHidden_ = false;
  bool networkActivity_ = false;
  long badge_ = 0;
  std::vector<std::string> openedURLs_;
  std::function<bool(const NSURL&)> canOpen_;
  UIInterfaceOrientation interfaceOrientation_ = UIInterfaceOrientation::portrait;
  UIInterfaceOrientation deviceOrientation_ = UIInterfaceOrientation::portrait;
  int rotationAttempts_ = 0;
};

// The process entry's hand-over: launches the application and runs the main loop until
// stopMainLoop(). Returns 0.
int UIApplicationMain(int argc, char** argv,
                      const std::function<std::shared_ptr<UIApplicationDelegate>()>& makeDelegate,
                      const UIApplicationMainOptions& options = {});

}  // namespace platform
