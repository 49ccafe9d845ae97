/*
 * Checks view loading, appearance callbacks, presentation, containment and the localised edit
 * button of view controllers. Each RecordingViewController writes its callbacks into the fixture's
 * shared CallLog. take() returns what was logged since the previous take, joined with "; ", so a
 * bare take() discards setup calls. showInWindow puts a controller on screen in the window it
 * returns, which presentation needs. Warnings are read back through LogCapture.
 */
#include "platform/uikit/UIViewController.h"

#include <gtest/gtest.h>

#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIWindow.h"
#include "support/UIKitTesting.h"

namespace platform {
namespace {

using testing_support::CallLog;
using testing_support::RecordingViewController;
using testing_support::showInWindow;

class UIViewControllerTest : public ::testing::Test {
 protected:
  std::shared_ptr<CallLog> log_ = std::make_shared<CallLog>();
  // All controllers share one log so the interleaving of their callbacks can be compared as one
  // string.
  std::shared_ptr<RecordingViewController> make(const std::string& name) {
    return std::make_shared<RecordingViewController>(name, log_);
  }
};

TEST_F(UIViewControllerTest, ViewLoadsLazilyAndViewDidLoadRunsOnce) {
  auto a = make("A");
  EXPECT_FALSE(a->isViewLoaded());
  EXPECT_EQ(log_->take(), "");
  // view() loads the view on first use. The second call below logs nothing more, so viewDidLoad
  // appears once.
  auto& view = a->view();
  EXPECT_TRUE(a->isViewLoaded());
  EXPECT_EQ(view->owningViewController(), a.get());
  a->view();
  EXPECT_EQ(log_->take(), "A viewDidLoad");
}

TEST_F(UIViewControllerTest, AWindowShowsItsRootWhenItBecomesVisible) {
  auto a = make("A");
  auto window = std::make_shared<UIWindow>(CGRect::make(0, 0, 320, 568));
  // Setting the root loads its view at once, but appearance waits until the window becomes
  // visible. The root view is then sized to the window's bounds.
  window->setRootViewController(a);
  EXPECT_EQ(log_->take(), "A viewDidLoad");
  window->makeKeyAndVisible();
  EXPECT_EQ(log_->take(), "A viewWillAppear; A viewDidAppear");
  EXPECT_EQ(a->view()->window(), window.get());
  EXPECT_EQ(a->view()->frame(), window->bounds());
}

TEST_F(UIViewControllerTest, ReplacingTheRootOfAVisibleWindowFollowsThePlatformsOrder) {
  auto a = make("A");
  auto window = showInWindow(a);
  log_->take();
  auto b = make("B");
  // Replacing a visible root interleaves the two controllers. The newcomer loads, both
  // will-callbacks run, then both did-callbacks, and the old view leaves the window.
  window->setRootViewController(b);
  EXPECT_EQ(log_->take(),
            "B viewDidLoad; A viewWillDisappear; B viewWillAppear; A viewDidDisappear; "
            "B viewDidAppear");
  EXPECT_EQ(a->view()->window(), nullptr);
}

TEST_F(UIViewControllerTest, AnimatedPresentationCompletesOnTheManualClock) {
  auto a = make("A");
  auto window = showInWindow(a);
  auto b = make("B");
  log_->take();
  bool completed = false;
  // The will-callbacks run at once, marked animated. The did-callbacks, the completion and the
  // view swap wait for kDefaultModalTransitionDuration on the manual clock, and the transition
  // coordinator exists only in between.
  a->presentViewController(b, true, [&] { completed = true; });
  // A full-screen presentation: the presenter disappears.
  EXPECT_EQ(log_->take(), "B viewDidLoad; B viewWillAppear animated; A viewWillDisappear animated");
  EXPECT_TRUE(b->isBeingPresented());
  EXPECT_NE(b->transitionCoordinator(), nullptr);
  EXPECT_EQ(a->presentedViewController(), b);
  EXPECT_EQ(b->presentingViewController(), a);
  runUntilIdle();
  EXPECT_FALSE(completed);
  advance(kDefaultModalTransitionDuration);
  EXPECT_TRUE(completed);
  EXPECT_EQ(log_->take(), "B viewDidAppear animated; A viewDidDisappear animated");
  EXPECT_EQ(a->view()->window(), nullptr);
  EXPECT_EQ(b->view()->window(), window.get());
  EXPECT_EQ(b->transitionCoordinator(), nullptr);

  // A non-animated dismissal runs all four callbacks synchronously and puts the presenter's view
  // back in the window.
  b->dismissViewControllerAnimated(false);
  EXPECT_EQ(log_->take(),
            "B viewWillDisappear; A viewWillAppear; B viewDidDisappear; A viewDidAppear");
  EXPECT_EQ(a->presentedViewController(), nullptr);
  EXPECT_EQ(a->view()->window(), window.get());
}

TEST_F(UIViewControllerTest, OverFullScreenPresentationLeavesThePresenterOnScreen) {
  auto a = make("A");
  auto window = showInWindow(a);
  auto b = make("B");
  b->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
  log_->take();
  // Over full screen, the presenter gets no disappearance callbacks and keeps its view in the
  // window.
  a->presentViewController(b, false);
  EXPECT_EQ(log_->take(), "B viewDidLoad; B viewWillAppear; B viewDidAppear");
  EXPECT_EQ(a->view()->window(), window.get());
}

TEST_F(UIViewControllerTest, PresentingTwiceWarnsAndPresentsNothing) {
  auto a = make("A");
  auto window = showInWindow(a);
  a->presentViewController(make("B"), false);
  LogCapture console;
  auto c = make("C");
  // A second presentation while B is shown only logs a warning and leaves C unattached.
  a->presentViewController(c, false);
  EXPECT_EQ(console.text(),
            "Warning: Attempt to present <RecordingViewController \"C\"> on "
            "<RecordingViewController \"A\"> which is already presenting "
            "<RecordingViewController \"B\">");
  EXPECT_EQ(c->presentingViewController(), nullptr);
}

TEST_F(UIViewControllerTest, PresentingFromAControllerOutsideTheWindowWarns) {
  auto a = make("A");
  LogCapture console;
  // A presenter whose view is not in a window only warns, even when asked to animate.
  a->presentViewController(make("B"), true);
  EXPECT_EQ(console.text(),
            "Warning: Attempt to present <RecordingViewController \"B\"> on "
            "<RecordingViewController \"A\"> whose view is not in the window hierarchy!");
  EXPECT_EQ(a->presentedViewController(), nullptr);
}

TEST_F(UIViewControllerTest, AChildPresentsThroughItsRootAncestorAndDismissesItself) {
  auto parent = make("P");
  auto child = make("C");
  parent->addChildViewController(child);
  parent->view()->addSubview(child->view());
  child->didMoveToParentViewController(parent.get());
  auto window = showInWindow(parent);
  auto sheet = make("S");
  // The child's request is carried out by its root ancestor: the parent becomes the presenter,
  // while the child still reports the sheet it asked for. The sheet can dismiss itself.
  child->presentViewController(sheet, false);
  EXPECT_EQ(parent->presentedViewController(), sheet);
  EXPECT_EQ(child->presentedViewController(), sheet);
  EXPECT_EQ(sheet->presentingViewController(), parent);
  sheet->dismissViewControllerAnimated(false);
  EXPECT_EQ(parent->presentedViewController(), nullptr);
}

TEST_F(UIViewControllerTest, ChildrenReceiveTheirParentsAppearanceAndTheirOwnWhenAddedLater) {
  auto parent = make("P");
  auto first = make("C1");
  parent->addChildViewController(first);
  parent->view()->addSubview(first->view());
  log_->take();
  auto window = showInWindow(parent);
  // A child already in place follows each of its parent's callbacks.
  EXPECT_EQ(log_->take(), "P viewWillAppear; C1 viewWillAppear; P viewDidAppear; C1 viewDidAppear");
  auto second = make("C2");
  parent->addChildViewController(second);
  parent->view()->addSubview(second->view());
  // A child added while the parent is on screen loads and appears as soon as its view joins. It
  // disappears when its view leaves.
  EXPECT_EQ(log_->take(), "C2 viewDidLoad; C2 viewWillAppear; C2 viewDidAppear");
  second->view()->removeFromSuperview();
  EXPECT_EQ(log_->take(), "C2 viewWillDisappear; C2 viewDidDisappear");
}

TEST_F(UIViewControllerTest, DismissingWhilePresentingWarns) {
  auto a = make("A");
  auto window = showInWindow(a);
  auto b = make("B");
  a->presentViewController(b, true);
  LogCapture console;
  // Dismissing while B's animated presentation is still running is refused with a warning, so B is
  // still presented after the clock moves on.
  a->dismissViewControllerAnimated(true);
  EXPECT_EQ(console.text(),
            "Warning: Attempt to dismiss from view controller <RecordingViewController \"A\"> "
            "while a presentation or dismiss is in progress!");
  advance(1);
  EXPECT_EQ(a->presentedViewController(), b);
}

TEST_F(UIViewControllerTest, PresentingANullOrActiveControllerRaises) {
  auto a = make("A");
  auto window = showInWindow(a);
  LogCapture console;
  // A null controller and the presenter itself are both rejected with an exception.
  EXPECT_THROW(a->presentViewController(nullptr, false), NSException);
  EXPECT_THROW(a->presentViewController(a, false), NSException);
}

TEST_F(UIViewControllerTest, TheEditButtonSpeaksTheDevicesLanguageNotTheAppsSetting) {
  // (device's preferred languages, the app's own language setting) -> the edit button's titles
  const struct {
    std::vector<std::string> device;
    const char* app;
    const char* edit;
    const char* done;
  } cases[] = {
      {{"en"}, "es", "Edit", "Done"},
      {{"es-ES"}, "en", "Editar", "OK"},
      {{"fr", "es"}, "en", "Editar", "OK"},
      {{"fr"}, "es", "Edit", "Done"},
  };
  // The cases share global language settings, so each one sets both the device list and the app's
  // language before building its controller. With "fr", "es" the Spanish titles are chosen, while
  // "fr" alone gives English even when the app is set to "es".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device.front());
    setPreferredLanguages(c.device);
    Localization::shared().setCurrentLanguage(c.app);
    auto screen = make("list");
    auto edit = screen->editButtonItem();
    EXPECT_EQ(edit->title(), c.edit);
    // Entering editing changes the same item's title to its done form.
    screen->setEditing(true, false);
    EXPECT_EQ(edit->title(), c.done);
  }
}

}  // namespace
}  // namespace platform
