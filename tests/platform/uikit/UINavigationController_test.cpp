/*
 * Tests UINavigationController's stack operations and the order of the callbacks they fire.
 * RecordingViewController writes each callback into a CallLog, which take() returns and clears.
 * Animated operations fire the will-callbacks at once and the did-callbacks only after the run
 * loop is advanced by kNavigationTransitionDuration. Starting a new operation first completes the
 * running one. Each test keeps the window from showInWindow alive so the controllers' views stay
 * in a window.
 */
#include "platform/uikit/UINavigationController.h"

#include <gtest/gtest.h>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIKitErrors.h"
#include "platform/uikit/UserInput.h"
#include "support/UIKitTesting.h"

namespace platform {
namespace {

using testing_support::CallLog;
using testing_support::RecordingViewController;
using testing_support::showInWindow;

// Records what it saw of its navigation controller while disappearing.
class NavigationWatcher : public RecordingViewController {
 public:
  using RecordingViewController::RecordingViewController;
  // State is sampled after the base class logs the callback. It shows whether a pop still leaves
  // the controller linked to its navigation controller while it disappears.
  void viewWillDisappear(bool animated) override {
    RecordingViewController::viewWillDisappear(animated);
    hadNavigationWhileDisappearing = navigationController() != nullptr;
    wasMovingFromParent = isMovingFromParentViewController();
  }
  bool hadNavigationWhileDisappearing = false;
  bool wasMovingFromParent = false;
};

class UINavigationControllerTest : public ::testing::Test {
 protected:
  // All controllers in a test share one log, so their entries interleave in the order the calls
  // happen.
  std::shared_ptr<CallLog> log_ = std::make_shared<CallLog>();
  std::shared_ptr<RecordingViewController> make(const std::string& name) {
    return std::make_shared<RecordingViewController>(name, log_);
  }
};

TEST_F(UINavigationControllerTest, AnimatedPushCallsWillAtOnceAndDidAfterTheAnimation) {
  auto root = make("Root");
  auto nav = std::make_shared<UINavigationController>(root);
  auto window = showInWindow(nav);
  // Drops the entries from showing the root, so only the push is compared.
  log_->take();
  auto detail = make("Detail");
  nav->pushViewController(detail, true);
  EXPECT_EQ(nav->topViewController(), detail);
  EXPECT_EQ(detail->navigationController(), nav.get());
  // Detail loads its view before any appearance callback. Root's disappearance is logged before
  // Detail's appearance.
  EXPECT_EQ(log_->take(),
            "Detail viewDidLoad; Root viewWillDisappear animated; Detail viewWillAppear animated");
  EXPECT_TRUE(nav->isTransitioning());
  // Advancing the run loop by the transition duration ends the animation. The did-callbacks run,
  // the root's view leaves the hierarchy, and the bar shows Root as the back title.
  advance(kNavigationTransitionDuration);
  EXPECT_EQ(log_->take(),
            "Root viewDidDisappear animated; Detail viewDidAppear animated; Detail didMoveToParent "
            "parent");
  EXPECT_EQ(root->view()->superview(), nullptr);
  EXPECT_EQ(detail->view()->window(), window.get());
  EXPECT_EQ(nav->navigationBar().topItem()->title(), "Detail");
  EXPECT_EQ(nav->navigationBar().backButtonTitle(), "Root");
}

TEST_F(UINavigationControllerTest, PoppedControllerKeepsItsNavigationControllerUntilItDisappeared) {
  auto root = make("Root");
  auto nav = std::make_shared<UINavigationController>(root);
  auto window = showInWindow(nav);
  auto watcher = std::make_shared<NavigationWatcher>("Detail", log_);
  nav->pushViewController(watcher, false);
  log_->take();
  // The pop takes the controller off the stack at once. Its navigationController stays set until
  // didMoveToParent nil is logged after the animation.
  auto popped = nav->popViewControllerAnimated(true);
  EXPECT_EQ(popped, watcher);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_TRUE(watcher->hadNavigationWhileDisappearing);
  EXPECT_TRUE(watcher->wasMovingFromParent);
  EXPECT_EQ(log_->take(), "Detail viewWillDisappear animated; Root viewWillAppear animated");
  advance(kNavigationTransitionDuration);
  EXPECT_EQ(
      log_->take(),
      "Detail viewDidDisappear animated; Root viewDidAppear animated; Detail didMoveToParent nil");
  EXPECT_EQ(watcher->navigationController(), nullptr);
}

TEST_F(UINavigationControllerTest, PopToRootSkipsTheCallbacksOfIntermediateControllers) {
  auto root = make("Root");
  auto nav = std::make_shared<UINavigationController>(root);
  auto window = showInWindow(nav);
  nav->pushViewController(make("B"), false);
  nav->pushViewController(make("C"), false);
  log_->take();
  // Only the leaving top, C, and the new top, Root, get appearance callbacks. B was never visible
  // and gets only didMoveToParent nil, logged before C's.
  auto popped = nav->popToRootViewControllerAnimated(false);
  ASSERT_EQ(popped.size(), 2u);
  EXPECT_EQ(log_->take(),
            "C viewWillDisappear; Root viewWillAppear; C viewDidDisappear; Root viewDidAppear; "
            "B didMoveToParent nil; C didMoveToParent nil");
  EXPECT_EQ(nav->popViewControllerAnimated(false), nullptr);  // only the root is left
}

TEST_F(UINavigationControllerTest, ANewOperationFinishesTheRunningAnimationFirst) {
  auto nav = std::make_shared<UINavigationController>(make("Root"));
  auto window = showInWindow(nav);
  nav->pushViewController(make("B"), true);
  log_->take();
  // Pushing C while B's push is still animating first runs B's did-callbacks. C's push then starts
  // from B, so B gets viewWillDisappear.
  nav->pushViewController(make("C"), true);
  EXPECT_EQ(log_->take(),
            "Root viewDidDisappear animated; B viewDidAppear animated; B didMoveToParent parent; "
            "C viewDidLoad; B viewWillDisappear animated; C viewWillAppear animated");
}

TEST_F(UINavigationControllerTest, PushingTwiceOrPushingANavigationControllerRaises) {
  auto root = make("Root");
  auto nav = std::make_shared<UINavigationController>(root);
  LogCapture console;
  // Pushing a controller already on the stack, or pushing a navigation controller, raises
  // NSException. The stack keeps its one root.
  EXPECT_THROW(nav->pushViewController(root, false), NSException);
  EXPECT_THROW(nav->pushViewController(std::make_shared<UINavigationController>(), false),
               NSException);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(UINavigationControllerTest, ControllersPushedBeforeTheViewLoadsAppearWithTheNavigation) {
  auto nav = std::make_shared<UINavigationController>();
  // Before the navigation view exists, only the parent links are made. When the navigation
  // controller is shown, only the top controller, B, loads and appears.
  nav->setViewControllers({make("A"), make("B")}, false);
  EXPECT_EQ(log_->take(), "A didMoveToParent parent; B didMoveToParent parent");
  auto window = showInWindow(nav);
  EXPECT_EQ(log_->take(), "B viewDidLoad; B viewWillAppear; B viewDidAppear");
}

TEST_F(UINavigationControllerTest, TheBackButtonPopsAndIsRefusedAtTheRoot) {
  auto nav = std::make_shared<UINavigationController>(make("Root"));
  auto window = showInWindow(nav);
  // At the root there is nothing to pop, so the simulated tap throws InputRefused.
  EXPECT_THROW(UserInput::tapBackButton(*nav), InputRefused);
  nav->pushViewController(make("B"), false);
  UserInput::tapBackButton(*nav);
  advance(kNavigationTransitionDuration);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  nav->pushViewController(make("C"), false);
  // With the bar hidden, the tap is refused with a message naming the bar and the reason.
  nav->setNavigationBarHidden(true);
  try {
    UserInput::tapBackButton(*nav);
    FAIL() << "a hidden bar was tapped";
  } catch (const InputRefused& e) {
    EXPECT_EQ(std::string(e.what()),
              "tap on the back button refused: UINavigationBar is hidden (it is hidden)");
  }
}

}  // namespace
}  // namespace platform
