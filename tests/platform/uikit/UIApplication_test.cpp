/*
 * Tests the shared application's launch sequence and its handling of opened URLs. Launch builds a
 * window whose root comes from the storyboard scene registered as initial and hands that window to
 * the delegate. It then calls didFinishLaunching, shows the window and marks the app active. Both
 * tests use the one instance returned by sharedApplication.
 */
#include "platform/uikit/UIApplication.h"

#include <gtest/gtest.h>

#include "platform/foundation/Log.h"
#include "platform/uikit/UIStoryboard.h"
#include "support/UIKitTesting.h"

namespace platform {
namespace {

using testing_support::CallLog;
using testing_support::RecordingViewController;

// The delegate logs each callback into the shared CallLog. Launch stores the window through
// setWindow, and the test reads it back through window().
class ApplicationDelegate : public UIResponder, public UIApplicationDelegate {
 public:
  explicit ApplicationDelegate(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
  std::shared_ptr<UIWindow> window() const override { return window_; }
  void setWindow(std::shared_ptr<UIWindow> window) override { window_ = std::move(window); }
  bool applicationDidFinishLaunchingWithOptions(UIApplication& app,
                                                const UIApplicationLaunchOptions&) override {
    // The window is dereferenced here, so launch must call setWindow before this callback. The
    // root read here is the controller built from the initial scene.
    log_->add("didFinishLaunching root " + window_->rootViewController()->debugDescription());
    // The root is replaced before the window is shown, so only Shell, and not First, gets
    // viewWillAppear and viewDidAppear in the expected log.
    window_->setRootViewController(std::make_shared<RecordingViewController>("Shell", log_));
    app.setStatusBarStyle(UIStatusBarStyle::lightContent);
    return true;
  }
  void applicationDidBecomeActive(UIApplication&) override { log_->add("didBecomeActive"); }

 private:
  std::shared_ptr<CallLog> log_;
  std::shared_ptr<UIWindow> window_;
};

TEST(UIApplicationTest, LaunchGivesTheDelegateAWindowWithTheInitialSceneThenShowsIt) {
  auto log = std::make_shared<CallLog>();
  registerStoryboardScene(
      "Main", "first",
      [log](const auto&) { return std::make_shared<RecordingViewController>("First", log); }, true);
  auto& app = UIApplication::sharedApplication();
  auto delegate = std::make_shared<ApplicationDelegate>(log);
  app.launch(delegate);
  // In the expected order, the initial scene loads while the window is built, then the delegate
  // runs, then the new root appears, and becoming active comes last.
  EXPECT_EQ(log->take(),
            "First viewDidLoad; didFinishLaunching root <RecordingViewController \"First\">; "
            "Shell viewDidLoad; Shell viewWillAppear; Shell viewDidAppear; didBecomeActive");
  EXPECT_EQ(app.keyWindow(), delegate->window().get());
  EXPECT_EQ(app.statusBarStyle(), UIStatusBarStyle::lightContent);
  // The application hands what it does not handle on to the delegate as its next responder.
  EXPECT_EQ(app.nextResponder(), delegate.get());
  EXPECT_EQ(app.applicationState(), UIApplicationState::active);
}

TEST(UIApplicationTest, OpenedURLsAreRecordedAndAnsweredByScheme) {
  auto& app = UIApplication::sharedApplication();
  // With no opener set, the tel: scheme is answered yes and the unknown scheme no. Both URLs are
  // still recorded in openedURLs.
  EXPECT_TRUE(app.openURL(*NSURL::URLWithString("tel:/912345678")));
  EXPECT_FALSE(app.openURL(*NSURL::URLWithString("zarbuto-unknown:x")));
  EXPECT_EQ(app.openedURLs(), (std::vector<std::string>{"tel:/912345678", "zarbuto-unknown:x"}));
  // A custom opener replaces the scheme rule, and this one refuses even an https URL.
  app.setURLOpener([](const NSURL&) { return false; });
  EXPECT_FALSE(app.canOpenURL(*NSURL::URLWithString("https://example.com")));
}

}  // namespace
}  // namespace platform
