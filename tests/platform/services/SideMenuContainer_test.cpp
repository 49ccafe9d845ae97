/*
 * Tests a container controller that holds a content controller and a menu controller, through a
 * fixture that shows the container in a window and sums it up as a short state string. The
 * children log their appearance callbacks into a shared log, which the fixture clears after setup
 * so each expectation sees only what the step under test caused. Tests call present and hide,
 * animated or not, and move the test clock to let animated moves finish. They cover loading the
 * menu on its first show, overlapping animated moves, passing appearance on when the container
 * leaves its window, calls made before the container's view loads, and a container released while
 * its move is running.
 */
#include "platform/services/SideMenuContainer.h"

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIViewAnimation.h"
#include "support/UIKitTesting.h"

namespace platform {
namespace {

using testing_support::CallLog;
using testing_support::RecordingViewController;

// Members are built in declaration order, so the log exists before the two recording controllers
// that share it, and both children exist before the container that takes them.
struct ContainerFixture {
  std::shared_ptr<CallLog> log = std::make_shared<CallLog>();
  std::shared_ptr<RecordingViewController> content =
      std::make_shared<RecordingViewController>("content", log);
  std::shared_ptr<RecordingViewController> menu =
      std::make_shared<RecordingViewController>("menu", log);
  // A one-pixel image, used only to check by identity that the container's background view shows
  // the image it was given.
  std::shared_ptr<const UIImage> background = UIImage::imageWithPixels(1, 1, 1, {0, 0, 0, 255});
  std::shared_ptr<SideMenuContainer> container =
      std::make_shared<SideMenuContainer>(content, menu, background);
  std::shared_ptr<UIWindow> window;

  ContainerFixture() { log->lines.clear(); }  // the children's moves into the container

  // Running the loop until idle lets the content's appearance callbacks happen; clearing the log
  // afterwards keeps them out of every later expectation. The window is kept so tests can later
  // swap its root controller or release it.
  void show() {
    window = testing_support::showInWindow(container);
    runUntilIdle();
    log->lines.clear();
  }
  // "visible|hidden content-x menu:shown/hidden/unloaded".
  std::string state() const {
    std::string out = container->isMenuVisible() ? "visible" : "hidden";
    // The content's x origin, cut to an int: 0 while the menu is hidden, 260 while it is shown.
    out += " x=" + std::to_string(int(content->view()->frame().origin.x));
    // Checked before the menu's view is read, so the state can report a menu that has never been
    // loaded.
    if (!menu->isViewLoaded()) return out + " menu unloaded";
    return out + (menu->view()->isHidden() ? " menu hidden" : " menu shown");
  }
};

// Both children get the container as parent at construction, but showing the container loads only
// the content's view; the menu loads on the first present, and an unanimated present logs
// callbacks without the "animated" suffix.
TEST(SideMenuContainer, HoldsBothControllersAndLoadsTheMenuOnlyWhenFirstShown) {
  ContainerFixture f;
  EXPECT_EQ(f.container->contentViewController(), f.content);
  EXPECT_EQ(f.container->menuViewController(), f.menu);
  EXPECT_EQ(f.content->parentViewController(), f.container.get());
  EXPECT_EQ(f.menu->parentViewController(), f.container.get());
  f.show();
  EXPECT_FALSE(f.menu->isViewLoaded());
  EXPECT_EQ(f.container->backgroundView()->image(), f.background);

  f.container->presentMenuViewController(false);
  EXPECT_EQ(f.log->take(), "menu viewDidLoad; menu viewWillAppear; menu viewDidAppear");
  EXPECT_EQ(f.state(), "visible x=260 menu shown");
  // Beside the content: at the left edge, as wide as the content moved, behind it.
  EXPECT_EQ(f.menu->view()->frame(), CGRect::make(0, 0, 260, 568));
  // Subviews run back to front, so the content is drawn over the menu and the menu over the
  // background.
  const auto& order = f.container->view()->subviews();
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0], f.container->backgroundView());
  EXPECT_EQ(order[1], f.menu->view());
  EXPECT_EQ(order[2], f.content->view());
}

// Each step is a show or hide ("S" / "H", lower case animated, "." lets the animation time
// pass); the state and the menu's callbacks after each step.
TEST(SideMenuContainer, ShowAndHideSequences) {
  // One expected state per step, in step order; callbacks are all the menu's log lines joined with
  // "; ".
  struct Case {
    std::string steps;
    std::vector<std::string> states;
    std::string callbacks;  // of the menu, after the first show
  };
  const std::vector<Case> cases = {
      {"SH",
       {"visible x=260 menu shown", "hidden x=0 menu hidden"},
       "menu viewWillDisappear; menu viewDidDisappear"},
      {"Sh.",
       {"visible x=260 menu shown", "hidden x=0 menu shown", "hidden x=0 menu hidden"},
       "menu viewWillDisappear animated; menu viewDidDisappear animated"},
      {"Hs.",
       {"hidden x=0 menu unloaded", "visible x=260 menu shown", "visible x=260 menu shown"},
       "menu viewDidLoad; menu viewWillAppear animated; menu viewDidAppear animated"},
      // Hidden again before the show's move is over: the show's end changes nothing.
      {"Hsh.",
       {"hidden x=0 menu unloaded", "visible x=260 menu shown", "hidden x=0 menu shown",
        "hidden x=0 menu hidden"},
       "menu viewDidLoad; menu viewWillAppear animated; menu viewWillDisappear animated; "
       "menu viewDidDisappear animated"},
      // Shown again while hiding: the menu stays.
      {"Shs.",
       {"visible x=260 menu shown", "hidden x=0 menu shown", "visible x=260 menu shown",
        "visible x=260 menu shown"},
       "menu viewWillDisappear animated; menu viewWillAppear animated; "
       "menu viewDidAppear animated"},
      {"SS", {"visible x=260 menu shown", "visible x=260 menu shown"}, ""},
  };
  // A fresh fixture per case, so no state or log carries over between sequences.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    ContainerFixture f;
    f.show();
    std::vector<std::string> states;
    bool first = true;
    for (char step : c.steps) {
      // One unit of test time is enough for every move here to end, as the cases' last states
      // show. For "Sh.", the hide leaves the menu view shown (x already 0) until the clock moves,
      // and only then is it hidden.
      if (step == '.') {
        advance(1);
      } else if (step == 'S' || step == 's') {
        // A lower-case letter passes true, making the move animated.
        f.container->presentMenuViewController(step == 's');
      } else {
        f.container->hideMenuViewController(step == 'h');
      }
      states.push_back(f.state());
      // Only an unanimated show as the very first step is dropped; sequences that start with a
      // hide keep the menu's viewDidLoad in their expected callbacks.
      if (first && step == 'S') f.log->lines.clear();  // the first show's own callbacks
      first = false;
    }
    EXPECT_EQ(states, c.states);
    EXPECT_EQ(f.log->take(), c.callbacks);
  }
}

// The container keeps a history of every present and hide call with its animated flag, but only
// animated calls are recorded as animations.
TEST(SideMenuContainer, AnimatedMovesAreRecordedWithTheContentsFrame) {
  ContainerFixture f;
  f.show();
  clearRecordedAnimations();
  f.container->presentMenuViewController(true);
  f.container->hideMenuViewController(true);
  f.container->hideMenuViewController(false);
  EXPECT_EQ(f.container->menuHistory(),
            (std::vector<std::string>{"show animated", "hide animated", "hide"}));
  auto animations = recordedAnimations();
  ASSERT_EQ(animations.size(), 2u);
  for (const auto& animation : animations) {
    // Both recorded moves change one property, the content view's frame, over the container's
    // animation duration.
    EXPECT_EQ(animation.duration, SideMenuContainer::kAnimationDuration);
    ASSERT_EQ(animation.changes.size(), 1u);
    EXPECT_EQ(animation.changes[0].view.lock(), f.content->view());
    EXPECT_EQ(animation.changes[0].property, "frame");
  }
  // Shown, the content keeps its 320 by 568 size and starts at x 260; hidden, it goes back to x 0.
  EXPECT_EQ(animations[0].changes[0].to, CGRect::make(260, 0, 320, 568).toString());
  EXPECT_EQ(animations[1].changes[0].to, CGRect::make(0, 0, 320, 568).toString());
  // Once the clock has moved past the duration, no animation is still running.
  advance(1);
  EXPECT_EQ(runningAnimationCount(), 0u);
}

// When the window drops the container, the menu gets disappear callbacks only if it is shown at
// that moment.
TEST(SideMenuContainer, TheMenuFollowsTheContainersAppearanceOnlyWhileShown) {
  ContainerFixture f;
  f.show();
  f.container->presentMenuViewController(false);
  f.container->hideMenuViewController(false);
  f.log->lines.clear();
  // Leaving the window with the menu hidden: only the content disappears.
  f.window->setRootViewController(std::make_shared<UIViewController>());
  runUntilIdle();
  EXPECT_EQ(f.log->take(), "content viewWillDisappear; content viewDidDisappear");

  // A second fixture with the menu left open; its callbacks interleave, with both will-callbacks
  // before both did-callbacks.
  ContainerFixture g;
  g.show();
  g.container->presentMenuViewController(false);
  g.log->lines.clear();
  g.window->setRootViewController(std::make_shared<UIViewController>());
  runUntilIdle();
  EXPECT_EQ(g.log->take(),
            "content viewWillDisappear; menu viewWillDisappear; content viewDidDisappear; "
            "menu viewDidDisappear");
}

// The container is never put in a window here, so presenting only loads the views and no
// appearance callback is logged.
TEST(SideMenuContainer, ShowingOffScreenLoadsTheMenuWithoutAppearance) {
  ContainerFixture f;
  f.container->presentMenuViewController(true);
  EXPECT_EQ(f.log->take(), "content viewDidLoad; menu viewDidLoad");
  EXPECT_EQ(f.state(), "visible x=260 menu shown");
  advance(1);
  // On screen later with the menu open: both appear.
  f.window = testing_support::showInWindow(f.container);
  runUntilIdle();
  const std::string callbacks = f.log->take();
  EXPECT_NE(callbacks.find("menu viewDidAppear"), std::string::npos) << callbacks;
  EXPECT_NE(callbacks.find("content viewDidAppear"), std::string::npos) << callbacks;
}

// A hide made before the container's view exists is only added to the history; it loads nothing
// and logs no callback.
TEST(SideMenuContainer, HidingBeforeTheViewLoadsOnlyRecords) {
  ContainerFixture f;
  f.container->hideMenuViewController(true);
  EXPECT_FALSE(f.container->isViewLoaded());
  EXPECT_FALSE(f.container->isMenuVisible());
  EXPECT_EQ(f.container->menuHistory(), (std::vector<std::string>{"hide animated"}));
  EXPECT_EQ(f.log->take(), "");
}

// The window and the last reference to the container are released while the animated show is still
// running; moving the clock afterwards must end that animation without touching the released
// container.
TEST(SideMenuContainer, AContainerGoneBeforeItsMoveEndsIsHarmless) {
  ContainerFixture f;
  f.show();
  f.container->presentMenuViewController(true);
  f.window.reset();
  f.container.reset();
  advance(1);
  EXPECT_EQ(runningAnimationCount(), 0u);
}

}  // namespace
}  // namespace platform
